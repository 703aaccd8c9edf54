/*
 * Keeps one bus connection alive on a worker thread that alternates between running the event loop
 * and reconnecting with growing pauses. The worker alone replaces the connection, under the mutex,
 * because stop() may reach for it from another thread. Both handlers run on the worker, and a stop
 * is noticed in the loop, in the pause and right after a reconnect.
 */
#include "TavrixKit/Platform/Linux/LinuxBusLink.hpp"

#include <sdbus-c++/sdbus-c++.h>

#include <algorithm>
#include <cstdio>
#include <exception>

namespace tavrix::platform {

namespace {

const char* busName(LinuxBusLink::Bus bus) {
    return bus == LinuxBusLink::Bus::session ? "session" : "system";
}

} // namespace

std::unique_ptr<sdbus::IConnection> LinuxBusLink::open(Bus bus) {
    return bus == Bus::session ? sdbus::createSessionBusConnection() : sdbus::createSystemBusConnection();
}

LinuxBusLink::LinuxBusLink(Bus bus, std::unique_ptr<sdbus::IConnection> first, Handlers handlers,
                           std::chrono::milliseconds longestPause)
    : bus_(bus), handlers_(std::move(handlers)), longestPause_(longestPause), connection_(std::move(first)) {
    thread_ = std::thread([this] { run(); });
}

LinuxBusLink::~LinuxBusLink() {
    stop();
}

void LinuxBusLink::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // The loop sees this when it next waits, also when it has not entered its wait yet.
        if (connection_) connection_->leaveEventLoop();
    }
    wake_.notify_all();
    // The joinable check lets the destructor call this again after an explicit stop.
    if (thread_.joinable()) thread_.join();
}

void LinuxBusLink::run() {
    for (;;) {
        std::string reason;
        try {
            connection_->enterEventLoop();
        } catch (const std::exception& error) {
            reason = error.what();
        } catch (...) {
            reason = "an unknown failure";
        }
        {
            std::lock_guard lock(mutex_);
            // The loop also returns after a requested stop, which must not be reported as a lost
            // bus.
            if (stopping_) return;
        }
        if (reason.empty()) reason = "the connection ended";
        std::fprintf(stderr, "tavrix: the %s bus is gone (%s); trying again\n", busName(bus_), reason.c_str());
        try {
            // Runs while the connection still exists, since the owner's proxies refer to it.
            handlers_.lost(reason);
        } catch (...) {
        }
        {
            std::lock_guard lock(mutex_);
            connection_.reset();
        }
        if (!reconnect()) return;
        std::fprintf(stderr, "tavrix: the %s bus is back\n", busName(bus_));
    }
}

bool LinuxBusLink::reconnect() {
    std::chrono::milliseconds pause(500);
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            // The wait ends at once when a stop arrives, so even the longest pause does not delay
            // the join.
            if (wake_.wait_for(lock, pause, [this] { return stopping_; })) return false;
        }
        // With the default limit the pauses are 0.5, 1, 2, 4, 8, 16 and then 30 s.
        pause = std::min(pause * 2, longestPause_);
        std::unique_ptr<sdbus::IConnection> next;
        try {
            next = open(bus_);
            handlers_.connected(*next);
        } catch (...) {
            // A null pointer means open() itself threw and the owner has built nothing to drop.
            if (next) {
                try {
                    handlers_.lost("the bus did not answer"); // drops what was built before the failure
                } catch (...) {
                }
            }
            continue;
        }
        std::lock_guard lock(mutex_);
        connection_ = std::move(next);
        // A stop during the build found no connection whose loop it could end, so it is checked
        // here under the lock.
        return !stopping_; // a stop from here on is seen by the loop
    }
}

} // namespace tavrix::platform
