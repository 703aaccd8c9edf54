#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace sdbus {
class IConnection;
} // namespace sdbus

namespace tavrix::platform {

/// A bus connection whose messages are handled on a thread of its own that no exception leaves. When the bus
/// goes away (its daemon ends or restarts) the owner hears `lost` with the reason and drops what it built on
/// the connection; the link then tries again after 0.5 s, 1 s, 2 s … at most `longestPause` apart, and hands
/// every new connection to `connected`, on its thread, for the owner to build on again.
class LinuxBusLink {
public:
    enum class Bus { session, system };
    struct Handlers {
        /// Builds the owner's proxies on a new connection (never the first one, which the owner built on
        /// before handing it over). A throw counts as the bus still missing.
        std::function<void(sdbus::IConnection&)> connected;
        /// Drops whatever was built on the connection, which is closed right after.
        std::function<void(const std::string& reason)> lost;
    };

    /// Runs `first`, on which the owner has already built.
    LinuxBusLink(Bus bus, std::unique_ptr<sdbus::IConnection> first, Handlers handlers,
                 std::chrono::milliseconds longestPause = std::chrono::seconds(30));
    ~LinuxBusLink();
    LinuxBusLink(const LinuxBusLink&) = delete;
    LinuxBusLink& operator=(const LinuxBusLink&) = delete;

    /// Ends the thread; the connection stays open until the link goes away, so that the owner can drop its
    /// proxies first. Called by the destructor too.
    void stop();

    /// Makes a connection to `bus`; throws sdbus::Error when there is none.
    static std::unique_ptr<sdbus::IConnection> open(Bus bus);

private:
    void run();
    bool reconnect();

    Bus bus_;
    Handlers handlers_;
    std::chrono::milliseconds longestPause_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::unique_ptr<sdbus::IConnection> connection_;
    std::thread thread_;
};

} // namespace tavrix::platform
