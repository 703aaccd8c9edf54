#pragma once

// A private X server for tests that need one.

#include "Support/EndProcess.hpp"

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tavrix::test {

/// Xvfb on a display number it picks itself (-displayfd); stopped when the test ends.
class Xvfb {
public:
    /// `screen` as Xvfb takes it (WIDTHxHEIGHTxDEPTH); `extra` more arguments (such as "-wr", a white root).
    explicit Xvfb(const std::string& screen = "640x480x24", const std::vector<std::string>& extra = {}) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        std::string fd = std::to_string(fds[1]);
        std::vector<std::string> args{"/usr/bin/Xvfb", "-displayfd", fd, "-screen", "0", screen, "-nolisten", "tcp"};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        // The server writes its display number once it takes connections; one that says nothing for 60 s
        // (a machine too loaded, a server stuck) fails the test instead of hanging it.
        std::string number;
        char c = 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (pid_ > 0) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            pollfd p{fds[0], POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
            if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        ::close(fds[0]);
        if (c != '\n') number.clear();
        if (!number.empty()) {
            display_ = ":" + number;
            ready_ = true;
        }
    }
    ~Xvfb() { endProcess(pid_, std::chrono::seconds(5)); }
    bool ready() const { return ready_; }
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
    bool ready_ = false;
};

} // namespace tavrix::test
