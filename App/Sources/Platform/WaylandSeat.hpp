#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace tavrix::app::WaylandSeat {

/// The compositor's socket as a Wayland client finds it: $WAYLAND_DISPLAY ("wayland-0" when unset), a name
/// inside $XDG_RUNTIME_DIR unless it is a path; empty when a name has no runtime folder to be in.
std::string socketPath(const char* waylandDisplay, const char* runtimeDir);

/// Whether the compositor at `socket` offers a seat (keyboard, pointer, touch): asks its registry over the
/// wire, without a Wayland library, and waits at most `limit`. None when it cannot be asked.
std::optional<bool> offered(const std::string& socket, std::chrono::milliseconds limit);

/// Before the GUI application starts: on a compositor without a seat, Qt 6.4's Wayland text input reaches for
/// the seat's own and crashes in the first text it lays out, so the input method is turned off there (unless
/// the user named one that is not Wayland's). Returns whether it was.
bool avoidTextInputWithoutSeat();

} // namespace tavrix::app::WaylandSeat
