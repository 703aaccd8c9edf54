#pragma once

#include <QStringView>

#include <string>

namespace tavrix::app::DisplayServer {

/// The display server the app's windows go to, as Qt's platform plugin names it.
enum class Kind {
    x11,       ///< "xcb"
    wayland,   ///< "wayland", "wayland-egl", "wayland-brcm"…
    offscreen, ///< "offscreen": no display at all (tests)
    other,     ///< anything else (eglfs, linuxfb, vnc…)
};

/// What the platform plugin `platformName` draws on.
Kind kindOf(QStringView platformName);
/// The running application's; `other` before the GUI application exists. Main thread.
Kind current();

/// The one test every X11-only part makes: it talks to an X server of its own accord (grabs, reads, polls,
/// asks other clients' windows) only when the app's own windows are on X11. On Wayland an X server, where
/// there is one, is XWayland: other apps' windows and the pointer are not there.
bool x11();

/// Whether a client knows and may choose where its windows go on screen: not on Wayland, where the compositor
/// places every window and tells no client its global position (nor the pointer's outside its windows).
bool globalCoordinates(Kind kind);

/// Whether the notch panel can be shown: it sits at a fixed place in front of every window and follows the
/// pointer anywhere on screen, which X11 allows (and the offscreen platform that tests drive it on).
bool notchPanel(Kind kind);

/// Why the app would find no display to open its windows on, from the environment before Qt starts (the values of
/// QT_QPA_PLATFORM, DISPLAY and WAYLAND_DISPLAY; null or empty: unset): "no display found: …", or empty when a
/// display is named, or the platform chosen needs none (offscreen).
std::string missingDisplay(const char* platform, const char* display, const char* waylandDisplay);
/// The same for the running process's environment.
std::string missingDisplay();

} // namespace tavrix::app::DisplayServer
