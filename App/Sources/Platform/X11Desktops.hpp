#pragma once

#include <cstdint>
#include <optional>

struct xcb_connection_t;
class QWindow;

namespace tavrix::app {

/// The desktops (workspaces) of an X11 window manager that follows EWMH. Elsewhere (Wayland, no window
/// manager) every call does nothing.
namespace X11Desktops {

/// The desktop the user is on: the root window's _NET_CURRENT_DESKTOP; absent without one.
std::optional<std::uint32_t> current(xcb_connection_t* connection, std::uint32_t root);
/// The desktop a window is on: its _NET_WM_DESKTOP (0xFFFFFFFF: on every desktop); absent without one.
std::optional<std::uint32_t> of(xcb_connection_t* connection, std::uint32_t window);
/// Asks the window manager to move `window` to the current desktop, unless it is there already or on all of
/// them. Returns whether a request was sent.
bool moveToCurrent(xcb_connection_t* connection, std::uint32_t root, std::uint32_t window);
/// The same for a Qt window on the application's X11 connection.
bool moveToCurrent(QWindow* window);

} // namespace X11Desktops

} // namespace tavrix::app
