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

/// Reads the environment and, where no backend was named, takes the software scene graph on a machine without
/// a GPU (`hasGpuDevice`); on one with a GPU it reads the OpenGL renderer of a throwaway context, and sets
/// the scene graph's graphics API by `chooseRenderer`. Call after the application object exists and before any
/// window is made. Returns the choice, for the log.
Renderer applyRendererChoice();

} // namespace tavrix::app
