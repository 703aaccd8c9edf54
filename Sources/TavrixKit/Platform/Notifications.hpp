#pragma once

// Desktop notifications. On Linux (Platform/Linux/LinuxNotifications.hpp) the session bus's
// org.freedesktop.Notifications: an action reaches the handler only when it comes from the bus name that owned
// the service when the notification was sent, and only for a notification this object sent.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tavrix::platform {

class Notifications {
public:
    /// One notification: the action "default" (a click) always; "quit", labelled "Quit", when asked for.
    struct Message {
        std::string summary;
        std::string body;
        bool quitAction = false;
    };
    /// The server's answer to a notification: its id, or the error text.
    struct Sent {
        std::optional<std::uint32_t> id;
        std::string error;
    };

    virtual ~Notifications() = default;

    /// Asks whether a notification server answers; `done` gets the error text, or absent when it answered.
    /// Called on the service's own thread.
    virtual void checkServer(std::function<void(std::optional<std::string> error)> done) = 0;
    /// Shows a notification; `done` runs on the service's own thread.
    virtual void notify(const Message& message, std::function<void(Sent)> done) = 0;
    /// Where the actions the user chose go (id of a notification sent here, action key), on the service's
    /// own thread. Set before the first notification.
    virtual void setActionHandler(std::function<void(std::uint32_t id, std::string action)> handler) = 0;
};

/// The session bus's notification server; null when there is no session bus.
std::unique_ptr<Notifications> makeNotifications();

} // namespace tavrix::platform
