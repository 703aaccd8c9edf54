#pragma once

#include "TavrixKit/Platform/Linux/LinuxBusLink.hpp"
#include "TavrixKit/Platform/Notifications.hpp"

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

namespace sdbus {
class IConnection;
class IProxy;
class Signal;
} // namespace sdbus

namespace tavrix::platform {

/// org.freedesktop.Notifications on the session bus, on a connection of its own whose thread delivers every
/// answer. A notification carries the hint "sound-name" "message-new-instant"; actions only when the server
/// lists the capability "actions". ActionInvoked counts only when it comes from the unique name that owned the
/// service when that notification was sent, for a notification sent here. While the bus is gone every request
/// is answered at once with the reason; when it is back, requests go out again.
class LinuxNotifications final : public Notifications {
public:
    /// Null when there is no session bus.
    static std::unique_ptr<LinuxNotifications> create(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    ~LinuxNotifications() override;

    void checkServer(std::function<void(std::optional<std::string> error)> done) override;
    void notify(const Message& message, std::function<void(Sent)> done) override;
    void setActionHandler(std::function<void(std::uint32_t id, std::string action)> handler) override;

    /// How many sent notifications keep their sender for an action.
    static constexpr std::size_t remembered = 256;

private:
    LinuxNotifications(std::unique_ptr<sdbus::IConnection> connection, std::chrono::milliseconds timeout);
    void build(sdbus::IConnection& connection);
    void drop(const std::string& reason);
    void send(const Message& message, const std::string& owner, std::function<void(Sent)> done);
    void notifyWith(const Message& message, const std::string& owner, bool actions, std::function<void(Sent)> done);
    void actionInvoked(sdbus::Signal& signal);

    std::chrono::milliseconds timeout_;
    /// Guards the proxies and `lost_`. Calls share it, also from answers on the bus thread (which hold the
    /// connection's own lock); only the bus thread replaces them, and only while its loop is not running.
    std::shared_mutex proxyMutex_;
    std::unique_ptr<sdbus::IProxy> server_;
    std::unique_ptr<sdbus::IProxy> bus_;
    std::string lost_; ///< why the bus is gone, while it is
    std::unique_ptr<LinuxBusLink> link_;

    std::mutex mutex_;
    std::function<void(std::uint32_t, std::string)> handler_;
    std::map<std::uint32_t, std::string> owners_; ///< id → unique name of the server that took it
    std::vector<std::uint32_t> order_;
};

} // namespace tavrix::platform
