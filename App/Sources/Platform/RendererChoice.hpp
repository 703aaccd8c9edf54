#pragma once

#include <QString>

#include <filesystem>

namespace tavrix::app {

/// What the window's scene graph renders with, chosen once before the first window exists.
enum class Renderer { qtDefault, software };

/// The rule: when the user named a backend (`QT_QUICK_BACKEND`, `QSG_RHI_BACKEND`), Qt's own choice stands.
/// Otherwise an OpenGL that rasterises on the CPU (Mesa's llvmpipe, softpipe, swrast) costs far more than Qt
/// Quick's software scene graph for the same picture, so the software scene graph is used; a real GPU keeps
/// Qt's default. `glRenderer` is the GL_RENDERER string, empty when no context could be made.
Renderer chooseRenderer(const QString& quickBackend, const QString& rhiBackend, const QString& glRenderer);

/// Whether `dev` shows a GPU: a DRM render node ("dri/renderD128"), or NVIDIA's control device for its drivers
/// that make none. Without one, OpenGL can only rasterise on the CPU, and asking it would load the whole GL
/// stack into the process for nothing.
bool hasGpuDevice(const std::filesystem::path& dev = "/dev");

/// Asks Qt's X11 connection, made next, to send windows' pixels to the server through its socket rather than
/// through shared memory (`QT_XCB_NO_MITSHM`). Shared memory saves copying a whole window, but each frame then
/// waits for the server to finish reading the last one and brings a completion event back to Qt's event
/// thread; this program's frames are mostly a meter's or a figure's few pixels, several a second. Windows drawn
/// by a GPU have no such images, so the choice costs them nothing. A value the user set stands. Call before
/// the application object exists; returns whether it set the variable, for `forgetImageTransfer`.
bool sendImagesThroughSocket();

/// After the application object exists: takes back the variable `sendImagesThroughSocket` set (`set`), so
/// that programs started from this one inherit the environment as it was.
void forgetImageTransfer(bool set);

/// Reads the environment and, where no backend was named, takes the software scene graph on a machine without
/// a GPU (`hasGpuDevice`); on one with a GPU it reads the OpenGL renderer of a throwaway context, and sets
/// the scene graph's graphics API by `chooseRenderer`. Call after the application object exists and before any
/// window is made. Returns the choice, for the log.
Renderer applyRendererChoice();

} // namespace tavrix::app
