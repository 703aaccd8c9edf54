#pragma once

// python3-dbusmock serving one template on the test buses that scripts/test starts; stopped when the test ends.

#include "Support/EndProcess.hpp"

#include <sdbus-c++/sdbus-c++.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace tavrix::test {

class DBusMock {
public:
    /// `bus` is "--system" or "--session"; `parameters` a JSON object for the template, or empty.
    DBusMock(const std::string& bus, const std::string& name, const std::string& parameters = {}) {
        std::vector<std::string> args{"/usr/bin/python3", "-m", "dbusmock", bus, "--template", name};
        if (!parameters.empty()) args.insert(args.end(), {"--parameters", parameters});
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~DBusMock() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGCONT); // a test may have stopped it
        endProcess(pid_, std::chrono::seconds(5));
    }
    DBusMock(const DBusMock&) = delete;
    DBusMock& operator=(const DBusMock&) = delete;

    pid_t pid() const { return pid_; }

    /// Waits up to 15 s for `name` to have an owner on the connection's bus.
    static bool waitForName(sdbus::IConnection& connection, const std::string& name) {
        auto bus = sdbus::createProxy(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus");
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (std::chrono::steady_clock::now() < deadline) {
            bool owned = false;
            bus->callMethod("NameHasOwner")
                .onInterface("org.freedesktop.DBus")
                .withArguments(name)
                .storeResultsTo(owned);
            if (owned) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    /// Waits up to `limit` for `name` to have no owner (another test's server to go).
    static bool waitForNoOwner(sdbus::IConnection& connection, const std::string& name,
                               std::chrono::seconds limit = std::chrono::seconds(60)) {
        auto bus = sdbus::createProxy(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus");
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            bool owned = true;
            bus->callMethod("NameHasOwner")
                .onInterface("org.freedesktop.DBus")
                .withArguments(name)
                .storeResultsTo(owned);
            if (!owned) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    /// True when `name` is served by this mock's process.
    bool owns(sdbus::IConnection& connection, const std::string& name) const {
        try {
            auto bus = sdbus::createProxy(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus");
            std::uint32_t pid = 0;
            bus->callMethod("GetConnectionUnixProcessID")
                .onInterface("org.freedesktop.DBus")
                .withArguments(name)
                .storeResultsTo(pid);
            return static_cast<pid_t>(pid) == pid_;
        } catch (const sdbus::Error&) {
            return false;
        }
    }

private:
    pid_t pid_ = -1;
};

} // namespace tavrix::test
