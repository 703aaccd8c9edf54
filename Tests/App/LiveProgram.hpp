#pragma once

// A program a live test starts, with no input or output (its errors shown with TAVRIX_LIVE_VERBOSE set).

#include "Support/EndProcess.hpp"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

namespace tavrix::test {

/// A started program, ended (TERM, then KILL) when it goes out of scope unless it has been reaped.
class Child {
public:
    Child() = default;
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& env, int keepFd = -1) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        if (!std::getenv("TAVRIX_LIVE_VERBOSE"))
            posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::vector<char*> args, vars;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        for (const auto& v : env)
            vars.push_back(const_cast<char*>(v.c_str()));
        vars.push_back(nullptr);
        (void)keepFd; // inherited: the caller made it without close-on-exec
        if (::posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), vars.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    Child(Child&& other) noexcept : pid_(std::exchange(other.pid_, -1)) {}
    Child& operator=(Child&& other) noexcept {
        stop();
        pid_ = std::exchange(other.pid_, -1);
        return *this;
    }
    ~Child() { stop(); }

    pid_t pid() const { return pid_; }
    bool started() const { return pid_ > 0; }
    bool running() const {
        if (pid_ <= 0) return false;
        int status = 0;
        return ::waitpid(pid_, &status, WNOHANG) == 0;
    }
    /// The exit status once the program ended within `limit`; nothing when it still runs.
    std::optional<int> wait(std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (pid_ > 0) {
            int status = 0;
            const pid_t done = ::waitpid(pid_, &status, WNOHANG);
            if (done == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (done < 0) return std::nullopt;
            if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return std::nullopt;
    }
    void signal(int number) const {
        if (pid_ > 0) ::kill(pid_, number);
    }
    void stop() {
        endProcess(pid_, std::chrono::seconds(3));
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

/// Writes a dbusmock template for the desktop's settings portal answering `colorScheme` (0 none, 1 dark,
/// 2 light) and animations on. A test emits SettingChanged on it to change the scheme.
/// The whole of a text file; empty when it cannot be read.
inline std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writePortalTemplate(const std::filesystem::path& file, unsigned colorScheme) {
    std::ofstream(file) << "import dbus\n"
                           "BUS_NAME = 'org.freedesktop.portal.Desktop'\n"
                           "MAIN_OBJ = '/org/freedesktop/portal/desktop'\n"
                           "MAIN_IFACE = 'org.freedesktop.portal.Settings'\n"
                           "SYSTEM_BUS = False\n"
                           "def load(mock, parameters):\n"
                           "    mock.AddMethod(MAIN_IFACE, 'Read', 'ss', 'v', "
                           "\"ret = {'org.freedesktop.appearance': dbus.UInt32("
                        << colorScheme
                        << ", variant_level=1), 'org.gnome.desktop.interface': dbus.Boolean(True, "
                           "variant_level=1)}[args[0]]\")\n";
}

} // namespace tavrix::test
