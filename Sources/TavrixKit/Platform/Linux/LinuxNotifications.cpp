/*
 * Sends desktop notifications over the session bus and hands clicks on their actions to a handler.
 * A notification takes three asynchronous calls, each started by the answer to the one before: who
 * owns the service name, what the server can do, and then the notification itself. The owner is
 * remembered with the new id, so an action counts only when it comes from that same sender. One
 * lock covers the proxies, which are built and dropped as the bus comes and goes; another covers
 * the handler and the remembered ids.
 */
#include "TavrixKit/Platform/Linux/LinuxNotifications.hpp"

#include "TavrixKit/Platform/DesktopId.hpp"

#include <sdbus-c++/sdbus-c++.h>

#include <algorithm>
#include <exception>

namespace tavrix::platform {

namespace {

constexpr const char* kName = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";

/// Runs a caller's callback on the bus thread; whatever it throws stays here.
template <typename F> void safely(F&& callback) {
    try {
        callback();
    } catch (...) {
    }
}

std::string describe(const sdbus::Error* error) {
    if (!error) return "No answer";
    // Falls back to the error's name, so that an error without a message still says something.
    return error->getMessage().empty() ? error->getName() : error->getMessage();
}

/// Makes a call on `proxy` under the shared lock: why it could not go out (the bus gone, or the call refused),
/// or nothing once it is on its way.
template <class Call>
std::optional<std::string> callOn(std::shared_mutex& mutex, const std::unique_ptr<sdbus::IProxy>& proxy,
                                  const std::string& lost, Call&& call) {
    // Calls share this lock, while `build` and `drop` take it alone, so the proxy cannot go away
    // during a call. It is released once the call is sent, not held until the answer. `lost`
    // refers to a member that those two change, so it too is read only under the lock.
    std::shared_lock lock(mutex);
    if (!proxy) return lost;
    try {
        call(*proxy);
    } catch (const sdbus::Error& error) {
        return describe(&error);
    }
    return std::nullopt;
}

} // namespace

std::unique_ptr<LinuxNotifications> LinuxNotifications::create(std::chrono::milliseconds timeout) {
    try {
        return std::unique_ptr<LinuxNotifications>(
            new LinuxNotifications(LinuxBusLink::open(LinuxBusLink::Bus::session), timeout));
    } catch (const std::exception&) {
        // A failure to open the bus or to make the first proxies ends here, so callers must expect
        // null.
        return nullptr;
    }
}

LinuxNotifications::LinuxNotifications(std::unique_ptr<sdbus::IConnection> connection,
                                       std::chrono::milliseconds timeout)
    : timeout_(timeout) {
    // Has to come before the connection is moved into the link; later connections reach `build`
    // through the handler. Both handlers capture `this`, so the link must be stopped before the
    // object goes away.
    build(*connection);
    link_ = std::make_unique<LinuxBusLink>(LinuxBusLink::Bus::session, std::move(connection),
                                           LinuxBusLink::Handlers{[this](sdbus::IConnection& next) { build(next); },
                                                                  [this](const std::string& reason) { drop(reason); }});
}

LinuxNotifications::~LinuxNotifications() {
    // Ends the bus thread first, so that no handler runs while the members go away; the proxies go before
    // the connection they were made on.
    link_->stop();
    drop({});
    link_.reset();
}

void LinuxNotifications::build(sdbus::IConnection& connection) {
    auto server = sdbus::createProxy(connection, kName, kPath);
    auto bus = sdbus::createProxy(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus");
    // Registered before finishRegistration, which puts the handlers of a proxy into effect.
    server->registerSignalHandler(kInterface, "ActionInvoked",
                                  [this](sdbus::Signal& signal) { actionInvoked(signal); });
    server->finishRegistration();
    bus->finishRegistration();
    // The proxies are complete by now, so calls on other threads wait just for the swap. Clearing
    // the reason goes with it, as it describes the time without proxies.
    std::unique_lock lock(proxyMutex_);
    server_ = std::move(server);
    bus_ = std::move(bus);
    lost_.clear();
}

void LinuxNotifications::drop(const std::string& reason) {
    // Declared outside the locked block, so that the old proxies are destroyed after the lock is
    // released.
    std::unique_ptr<sdbus::IProxy> server, bus;
    {
        std::unique_lock lock(proxyMutex_);
        server = std::move(server_);
        bus = std::move(bus_);
        lost_ = "The session bus is gone: " + reason;
    }
}

// An action that has already copied the old handler may still run it after this returns.
void LinuxNotifications::setActionHandler(std::function<void(std::uint32_t, std::string)> handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

void LinuxNotifications::checkServer(std::function<void(std::optional<std::string>)> done) {
    const std::optional<std::string> failure = callOn(proxyMutex_, server_, lost_, [&](sdbus::IProxy& proxy) {
        proxy.callMethodAsync("GetServerInformation")
            .onInterface(kInterface)
            .withTimeout(timeout_)
            .uponReplyInvoke([done](const sdbus::Error* error, std::string, std::string, std::string, std::string) {
                // An absent text means success. The four strings of the reply are unused, but the
                // parameters have to match its signature.
                safely([&] { done(error ? std::optional(describe(error)) : std::nullopt); });
            });
    });
    // Runs on the caller's thread before this method returns, whereas an answer comes on the bus
    // thread; `done` must cope with both.
    if (failure) done(failure);
}

void LinuxNotifications::notify(const Message& message, std::function<void(Sent)> done) {
    const std::optional<std::string> failure = callOn(proxyMutex_, bus_, lost_, [&](sdbus::IProxy& proxy) {
        // Signals carry the sender's unique bus name, not the well-known one, so the unique name
        // is needed to compare them with later.
        proxy.callMethodAsync("GetNameOwner")
            .onInterface("org.freedesktop.DBus")
            .withTimeout(timeout_)
            .withArguments(std::string(kName))
            .uponReplyInvoke([this, message, done](const sdbus::Error* error, std::string owner) {
                if (error) {
                    safely([&] { done(Sent{std::nullopt, describe(error)}); });
                    return;
                }
                send(message, owner, done);
            });
    });
    if (failure) done(Sent{std::nullopt, *failure});
}

// On the bus thread, from the answer to GetNameOwner.
void LinuxNotifications::send(const Message& message, const std::string& owner, std::function<void(Sent)> done) {
    const std::optional<std::string> failure = callOn(proxyMutex_, server_, lost_, [&](sdbus::IProxy& proxy) {
        proxy.callMethodAsync("GetCapabilities")
            .onInterface(kInterface)
            .withTimeout(timeout_)
            .uponReplyInvoke([this, message, owner, done](const sdbus::Error* error, std::vector<std::string> caps) {
                // A failed query does not stop the notification; it goes out without actions, as
                // for a server that lacks them.
                notifyWith(message, owner, !error && std::find(caps.begin(), caps.end(), "actions") != caps.end(),
                           done);
            });
    });
    // Unlike in `notify`, this runs on the bus thread, so what `done` throws is held back.
    if (failure) safely([&] { done(Sent{std::nullopt, *failure}); });
}

// On the bus thread, from the answer to GetCapabilities.
void LinuxNotifications::notifyWith(const Message& message, const std::string& owner, bool actions,
                                    std::function<void(Sent)> done) {
    std::vector<std::string> list;
    if (actions) {
        // The list alternates keys and labels, so entries are added in pairs. The key is what
        // comes back in the signal; "default" stands for a click on the notification itself.
        list = {"default", "Open"};
        if (message.quitAction) list.insert(list.end(), {"quit", "Quit"});
    }
    // The app's icon and desktop entry: the server shows the icon and files the notification under the app.
    const std::string id(desktopId);
    std::map<std::string, sdbus::Variant> hints{{"sound-name", sdbus::Variant(std::string("message-new-instant"))},
                                                {"desktop-entry", sdbus::Variant(id)}};
    const std::optional<std::string> failure = callOn(proxyMutex_, server_, lost_, [&](sdbus::IProxy& proxy) {
        // In the arguments, 0 replaces no earlier notification and -1 leaves the display time to
        // the server.
        proxy.callMethodAsync("Notify")
            .onInterface(kInterface)
            .withTimeout(timeout_)
            .withArguments(std::string("Tavrix"), std::uint32_t{0}, id, message.summary, message.body, list, hints,
                           std::int32_t{-1})
            .uponReplyInvoke([this, owner, done](const sdbus::Error* error, std::uint32_t id) {
                if (error) {
                    safely([&] { done(Sent{std::nullopt, describe(error)}); });
                    return;
                }
                {
                    std::lock_guard lock(mutex_);
                    // An id that the server gives again is queued once; a second place in the
                    // queue would let the older one erase the newer owner.
                    if (!owners_.contains(id)) order_.push_back(id);
                    owners_[id] = owner;
                    // Drops the oldest ids from both containers together. A later click on a
                    // dropped id is ignored.
                    while (order_.size() > remembered) {
                        owners_.erase(order_.front());
                        order_.erase(order_.begin());
                    }
                }
                // Called after the id is stored and the lock released, so `done` may call
                // `setActionHandler` without a deadlock.
                safely([&] { done(Sent{id, {}}); });
            });
    });
    if (failure) safely([&] { done(Sent{std::nullopt, *failure}); });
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
        // The signal also reaches us for other programs' notifications, whose ids are unknown
        // here. A restarted server has another unique name, so its reused ids do not match the old
        // ones.
        if (it == owners_.end() || it->second != signal.getSender()) return;
        handler = handler_;
    }
    // Called on a copy and outside the lock, so the handler may call back into this object.
    if (handler) safely([&] { handler(id, std::move(action)); });
}

std::unique_ptr<Notifications> makeNotifications() {
    return LinuxNotifications::create();
}

} // namespace tavrix::platform
