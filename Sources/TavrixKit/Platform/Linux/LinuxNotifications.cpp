#include "TavrixKit/Platform/Linux/LinuxNotifications.hpp"

#include <sdbus-c++/sdbus-c++.h>

#include <algorithm>
#include <exception>

namespace tavrix::platform {

namespace {

constexpr const char* kName = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";

std::string describe(const sdbus::Error* error) {
    if (!error) return "No answer";
    return error->getMessage().empty() ? error->getName() : error->getMessage();
}

} // namespace

std::unique_ptr<LinuxNotifications> LinuxNotifications::create(std::chrono::milliseconds timeout) {
    try {
        return std::unique_ptr<LinuxNotifications>(
            new LinuxNotifications(sdbus::createSessionBusConnection(), timeout));
    } catch (const std::exception&) {
        return nullptr;
    }
}

LinuxNotifications::LinuxNotifications(std::unique_ptr<sdbus::IConnection> connection,
                                       std::chrono::milliseconds timeout)
    : timeout_(timeout), connection_(std::move(connection)) {
    server_ = sdbus::createProxy(*connection_, kName, kPath);
    bus_ = sdbus::createProxy(*connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus");
    server_->registerSignalHandler(kInterface, "ActionInvoked", [this](sdbus::Signal& signal) { actionInvoked(signal); });
    server_->finishRegistration();
    bus_->finishRegistration();
    connection_->enterEventLoopAsync();
}

LinuxNotifications::~LinuxNotifications() {
    // Ends the bus thread first, so that no handler runs while the members go away.
    connection_->leaveEventLoop();
    server_.reset();
    bus_.reset();
}

void LinuxNotifications::setActionHandler(std::function<void(std::uint32_t, std::string)> handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

void LinuxNotifications::checkServer(std::function<void(std::optional<std::string>)> done) {
    try {
        server_->callMethodAsync("GetServerInformation")
            .onInterface(kInterface)
            .withTimeout(timeout_)
            .uponReplyInvoke([done](const sdbus::Error* error, std::string, std::string, std::string, std::string) {
                done(error ? std::optional(describe(error)) : std::nullopt);
            });
    } catch (const sdbus::Error& error) {
        done(describe(&error));
    }
}

void LinuxNotifications::notify(const Message& message, std::function<void(Sent)> done) {
    try {
        bus_->callMethodAsync("GetNameOwner")
            .onInterface("org.freedesktop.DBus")
            .withTimeout(timeout_)
            .withArguments(std::string(kName))
            .uponReplyInvoke([this, message, done](const sdbus::Error* error, std::string owner) {
                if (error) {
                    done(Sent{std::nullopt, describe(error)});
                    return;
                }
                send(message, owner, done);
            });
    } catch (const sdbus::Error& error) {
        done(Sent{std::nullopt, describe(&error)});
    }
}

void LinuxNotifications::send(const Message& message, const std::string& owner, std::function<void(Sent)> done) {
    try {
        server_->callMethodAsync("GetCapabilities")
            .onInterface(kInterface)
            .withTimeout(timeout_)
            .uponReplyInvoke([this, message, owner, done](const sdbus::Error* error, std::vector<std::string> caps) {
                bool actions = !error && std::find(caps.begin(), caps.end(), "actions") != caps.end();
                std::vector<std::string> list;
                if (actions) {
                    list = {"default", "Open"};
                    if (message.quitAction) list.insert(list.end(), {"quit", "Quit"});
                }
                std::map<std::string, sdbus::Variant> hints{
                    {"sound-name", sdbus::Variant(std::string("message-new-instant"))}};
                try {
                    server_->callMethodAsync("Notify")
                        .onInterface(kInterface)
                        .withTimeout(timeout_)
                        .withArguments(std::string("Tavrix"), std::uint32_t{0}, std::string(), message.summary,
                                       message.body, list, hints, std::int32_t{-1})
                        .uponReplyInvoke([this, owner, done](const sdbus::Error* error, std::uint32_t id) {
                            if (error) {
                                done(Sent{std::nullopt, describe(error)});
                                return;
                            }
                            {
                                std::lock_guard lock(mutex_);
                                if (!owners_.contains(id)) order_.push_back(id);
                                owners_[id] = owner;
                                while (order_.size() > remembered) {
                                    owners_.erase(order_.front());
                                    order_.erase(order_.begin());
                                }
                            }
                            done(Sent{id, {}});
                        });
                } catch (const sdbus::Error& failure) {
                    done(Sent{std::nullopt, describe(&failure)});
                }
            });
    } catch (const sdbus::Error& error) {
        done(Sent{std::nullopt, describe(&error)});
    }
}

void LinuxNotifications::actionInvoked(sdbus::Signal& signal) {
    std::uint32_t id = 0;
    std::string action;
    try {
        signal >> id >> action;
    } catch (const sdbus::Error&) {
        return; // a signal of another shape
    }
    std::function<void(std::uint32_t, std::string)> handler;
    {
        std::lock_guard lock(mutex_);
        auto it = owners_.find(id);
        if (it == owners_.end() || it->second != signal.getSender()) return;
        handler = handler_;
    }
    if (handler) handler(id, std::move(action));
}

std::unique_ptr<Notifications> makeNotifications() {
    return LinuxNotifications::create();
}

} // namespace tavrix::platform
