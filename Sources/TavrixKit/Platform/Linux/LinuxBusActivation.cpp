/*
 * Owns a well-known name on the session bus from a background thread, and also makes the client
 * call that reaches such an owner. The thread builds its connection and object as locals, hands
 * them to the shared State under the mutex and only then enters the event loop. The destructor
 * takes the same mutex to mark the stop and end the loop, then joins the thread and tears down.
 */
#include "TavrixKit/Platform/Linux/LinuxBusActivation.hpp"

#include <sdbus-c++/sdbus-c++.h>

#include <chrono>
#include <mutex>
#include <thread>

namespace tavrix::platform {

namespace {

/// "com.example.App" → "/com/example/App".
std::string objectPath(const std::string& name) {
    std::string path = "/" + name;
    // Object paths do not allow the hyphens that bus names do, so "com.example.my-app" becomes
    // "/com/example/my_app".
    for (char& c : path)
        if (c == '.' || c == '-') c = c == '.' ? '/' : '_';
    return path;
}

} // namespace

struct BusActivation::State {
    std::mutex mutex;
    bool stopped = false;
    std::unique_ptr<sdbus::IConnection> connection;
    std::unique_ptr<sdbus::IObject> object;
    std::thread thread;
};

BusActivation::BusActivation(std::string name, std::function<void()> activated) : state_(std::make_shared<State>()) {
    state_->thread = std::thread([state = state_, name = std::move(name), activated = std::move(activated)] {
        try {
            auto connection = sdbus::createSessionBusConnection(name);
            auto object = sdbus::createObject(*connection, objectPath(name));
            object->registerMethod("Activate").onInterface(name).implementedAs([activated] {
                if (activated) activated();
            });
            object->finishRegistration();
            sdbus::IConnection* bus = nullptr;
            {
                // If the destructor got here first, the thread leaves without entering a loop
                // nobody would end; otherwise the destructor finds the connection and ends the
                // loop itself.
                std::lock_guard lock(state->mutex);
                if (state->stopped) return;
                state->connection = std::move(connection);
                state->object = std::move(object);
                bus = state->connection.get();
            }
            bus->enterEventLoop();
        } catch (const sdbus::Error&) {
            // No bus, or the name is another's: the sockets remain the ways in.
        } catch (const std::exception&) {
        }
    });
}

BusActivation::~BusActivation() {
    {
        std::lock_guard lock(state_->mutex);
        state_->stopped = true;
        if (state_->connection) state_->connection->leaveEventLoop();
    }
    // The thread still uses the connection through a raw pointer until its loop returns, so both
    // resets wait for the join; the object goes before the connection it is registered on.
    if (state_->thread.joinable()) state_->thread.join();
    state_->object.reset();
    state_->connection.reset();
}

std::string BusActivation::activate(const std::string& name) {
    try {
        auto connection = sdbus::createSessionBusConnection();
        auto proxy = sdbus::createProxy(*connection, name, objectPath(name));
        // An error reply or a timeout throws, so the empty string is returned only after an
        // answer.
        proxy->callMethod("Activate").onInterface(name).withTimeout(std::chrono::seconds(3));
        return {};
    } catch (const sdbus::Error& error) {
        return error.getMessage().empty() ? error.getName() : error.getMessage();
    } catch (const std::exception& error) {
        return error.what();
    }
}

} // namespace tavrix::platform
