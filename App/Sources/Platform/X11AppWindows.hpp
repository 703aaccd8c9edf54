#pragma once

#include "TavrixKit/Platform/AppWindows.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavrix::app {

/// What asking one top-level X11 window to close needs to know of it.
struct TopWindow {
    std::uint32_t id = 0;
    std::optional<std::uint32_t> pid;   ///< _NET_WM_PID
    std::optional<std::string> machine; ///< WM_CLIENT_MACHINE
    bool deletable = false;             ///< WM_PROTOCOLS holds WM_DELETE_WINDOW
};

/// The windows among `windows` that belong to one of `pids` on this machine (`host`) and take a close request.
/// A window that does not take one is left alone: closing it would cut its connection, losing what the app
/// holds, so the app gets a signal it can handle instead.
std::vector<std::uint32_t> windowsToClose(const std::vector<TopWindow>& windows, const std::vector<std::int32_t>& pids,
                                          const std::string& host);

/// Asks an app's windows on an X server to close as the desktop's close button does: through the window manager
/// (_NET_CLOSE_WINDOW on the root window) when one is running and takes the request, else WM_DELETE_WINDOW sent
/// to the window. The windows are the window manager's clients (_NET_CLIENT_LIST) or, without one, the root
/// window's shown children. Each call opens its own short connection, so it runs on any thread; it blocks for a
/// few round trips: call it off the GUI thread.
class X11AppWindows final : public platform::AppWindows {
public:
    /// `display` empty: $DISPLAY, and only when the app itself is on X11 (on Wayland no window is asked, as
    /// XWayland holds no Wayland app's window). Made on the main thread.
    explicit X11AppWindows(std::string display = {});
    int askToClose(const std::vector<std::int32_t>& pids) override;
    /// The windows `askToClose` would ask now.
    int openWindows(const std::vector<std::int32_t>& pids) override;

private:
    /// The windows of `pids` that take a close request; each asked to close when `ask`.
    int closable(const std::vector<std::int32_t>& pids, bool ask);

    std::string display_;
    bool reachable_ = false;
};

} // namespace tavrix::app
