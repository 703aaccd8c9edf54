#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QSocketNotifier;
struct xcb_connection_t;

namespace tavrix::app {

/// The app-wide shortcut Alt+Super+M: a key grab on the X11 root window (also with NumLock and CapsLock on)
/// that runs one action on the main thread. Absent off X11 (Wayland has no grab for a client) and without an X
/// display. A grab that another
/// client holds fails silently; the shortcut then does nothing.
class X11GlobalHotKey : public QObject {
    Q_OBJECT

public:
    /// Stores the action (replacing any earlier one) and grabs the key once.
    static void registerHotKey(std::function<void()> action);
    /// Releases the grab; the action stays for a later registration.
    static void unregisterHotKey();
    static bool isRegistered();

    /// The X display to use ("" = $DISPLAY); takes effect at the next registration after an unregistration.
    /// Tests point it at a private server.
    static void setDisplay(std::string name);
    /// Closes the connection to the display (the grab goes with it).
    static void shutdown();

    ~X11GlobalHotKey() override;

private:
    X11GlobalHotKey() = default;
    static X11GlobalHotKey& shared();
    bool connect();
    void grab();
    void ungrab();
    void readEvents();

    std::string display_;
    xcb_connection_t* connection_ = nullptr;
    std::uint32_t root_ = 0;
    std::uint8_t keycode_ = 0;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void()> action_;
    bool registered_ = false;
};

} // namespace tavrix::app
