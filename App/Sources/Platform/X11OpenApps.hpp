#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct xcb_connection_t;

namespace tavrix::app {

/// What the count needs of one client window.
struct ClientWindow {
    std::optional<std::string> windowClass; ///< WM_CLASS's class part; absent when missing or malformed
    bool normal = true;                     ///< _NET_WM_WINDOW_TYPE absent or holding the normal type
    bool skipTaskbar = false;               ///< _NET_WM_STATE holds skip-taskbar
    std::optional<std::uint32_t> pid;       ///< _NET_WM_PID
};

/// The number of distinct classes among the normal windows shown in the taskbar, our own process left out.
std::int64_t countOpenApps(const std::vector<ClientWindow>& windows, std::uint32_t ownPid);

/// The class part of a WM_CLASS value ("instance\0class\0"); absent when it is not two strings.
std::optional<std::string> parseWindowClass(std::string_view value);

/// The open apps on X11: the window manager's client list (_NET_CLIENT_LIST on the root window), recounted
/// on the main thread whenever that property changes. Absent on Wayland, without an X server, or without a
/// window manager that keeps the list.
class X11OpenApps : public QObject {
    Q_OBJECT

public:
    static X11OpenApps& shared();

    /// Connects to `display` (empty: $DISPLAY, only when the app is on X11) and counts; false when there is no X
    /// server to ask.
    bool start(const std::string& display = {});
    void stop();
    std::optional<std::int64_t> count() const { return count_; }

signals:
    void countChanged();

private:
    X11OpenApps() = default;
    void readEvents();
    void recount();
    std::uint32_t atom(const char* name);

    xcb_connection_t* connection_ = nullptr;
    std::uint32_t root_ = 0;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::optional<std::int64_t> count_;
    std::uint32_t clientList_ = 0, windowType_ = 0, typeNormal_ = 0, state_ = 0, skipTaskbar_ = 0, pid_ = 0;
};

} // namespace tavrix::app
