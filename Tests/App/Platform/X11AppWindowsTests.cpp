// Quitting an app by asking its windows to close, on a private Xvfb server with and without a window manager,
// against a small X client that reports every close request it gets.
#include "Platform/X11AppWindows.hpp"
#include "TavrixKit/Platform/Linux/LinuxAppTermination.hpp"
#include "Waiting.hpp"
#include "XvfbServer.hpp"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace tavrix;
using namespace tavrix::app;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

/// A child process on `display`, its stdout read line by line.
class Child {
public:
    Child(std::vector<std::string> args, const std::string& display, const std::vector<std::string>& env = {}) {
        std::vector<std::string> vars{"DISPLAY=" + display};
        vars.insert(vars.end(), env.begin(), env.end());
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "DISPLAY=", 8) != 0) vars.emplace_back(*e);
        std::vector<char*> envp, argv;
        for (auto& v : vars)
            envp.push_back(v.data());
        envp.push_back(nullptr);
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        out_ = fds[0];
    }
    ~Child() {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) ::close(out_);
    }
    pid_t pid() const { return pid_; }
    /// The next line it writes; empty when none comes within `limit`.
    std::string line(std::chrono::milliseconds limit = 5s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            if (auto end = buffer_.find('\n'); end != std::string::npos) {
                std::string l = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return l;
            }
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return {};
            pollfd p{out_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return {};
            char chunk[256];
            ssize_t n = ::read(out_, chunk, sizeof chunk);
            if (n <= 0) return {};
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }
    /// Its wait status once it has ended within `limit`.
    std::optional<int> ended(std::chrono::milliseconds limit = 5s) {
        int status = 0;
        if (!tavrix::test::waitUntil([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, limit))
            return std::nullopt;
        reaped_ = true;
        return status;
    }
    bool running() { return ::waitpid(pid_, nullptr, WNOHANG) == 0; }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string buffer_;
    bool reaped_ = false;
};

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    auto* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return a;
}

/// How many windows the root window's property `name` lists (the window manager's check window, its clients);
/// absent without the property.
std::optional<std::size_t> listed(const std::string& display, const char* name) {
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    std::optional<std::size_t> n;
    if (!xcb_connection_has_error(c)) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        auto* reply =
            xcb_get_property_reply(c, xcb_get_property(c, 0, root, atom(c, name), XCB_ATOM_WINDOW, 0, 64), nullptr);
        if (reply && reply->type == XCB_ATOM_WINDOW)
            n = static_cast<std::size_t>(xcb_get_property_value_length(reply)) / 4;
        std::free(reply);
    }
    xcb_disconnect(c);
    return n;
}

} // namespace

TEST(X11AppWindows, onlyTheAppsOwnWindowsThatTakeACloseRequestAreAsked) {
    const std::vector<TopWindow> windows{
        {1, 100, "here", true},          // the app's
        {2, 101, std::nullopt, true},    // the app's other process, no machine named
        {3, 100, "here", false},         // takes no close request
        {4, 100, "elsewhere", true},     // the same pid on another machine
        {5, std::nullopt, "here", true}, // no pid
        {6, 200, "here", true},          // another app
    };
    EXPECT_EQ(windowsToClose(windows, {100, 101}, "here"), (std::vector<std::uint32_t>{1, 2}));
    EXPECT_TRUE(windowsToClose(windows, {}, "here").empty());
}

TEST(X11AppWindows, anAppIsAskedThroughItsWindowsAndOnlyAnAppWithoutOneGetsSIGTERM) {
    if (!fs::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    const bool openbox = tavrix::test::onPath("openbox");
    std::string pattern = (fs::temp_directory_path() / "tavrix-close-XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(pattern.data()));
    const fs::path folder = pattern;
    const fs::path entry = folder / "client.desktop";
    std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=Client\nExec=x11_window_client\n";

    struct Case {
        const char* name;
        bool windowManager;
        const char* mode;
        bool asked; // else signalled
    };
    const Case cases[] = {
        {"a window, through the window manager", true, "window", true},
        {"a window, no window manager", false, "window", true},
        {"no window", true, "none", false},
        {"a window that takes no close request, no window manager", false, "nodelete", false},
        {"a window that takes no close request, through the window manager", true, "nodelete", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.windowManager && !openbox) continue;
        // Without a reset when its last client goes: the window manager may connect just then.
        tavrix::test::Xvfb server("640x480x24", {"-noreset"});
        ASSERT_TRUE(server.ready()) << "Xvfb did not start";
        // The client is shown before the window manager starts, which then takes it as it takes every window
        // already there: a window mapped while the manager is still starting can be left unmapped for good.
        Child client({TAVRIX_X11_WINDOW_CLIENT, c.mode}, server.display());
        ASSERT_EQ(client.line(), "ready");
        std::optional<Child> manager;
        if (c.windowManager) {
            manager.emplace(std::vector<std::string>{"/usr/bin/openbox", "--sm-disable"}, server.display(),
                            std::vector<std::string>{"XDG_CONFIG_HOME=" + (folder / "config").string(),
                                                     "XDG_CACHE_HOME=" + (folder / "cache").string()});
            const std::size_t shown = std::string(c.mode) != "none" ? 1 : 0;
            ASSERT_TRUE(
                tavrix::test::waitUntil([&] { return listed(server.display(), "_NET_CLIENT_LIST") == shown; }, 10s));
        }

        X11AppWindows windows(server.display());
        platform::LinuxAppTermination termination(
            [&](std::int32_t pid) -> std::optional<std::string> {
                if (pid == client.pid()) return entry.string();
                return std::nullopt;
            },
            &windows);
        auto ending = termination.terminate(entry.string(), "");
        ASSERT_TRUE(ending);
        if (c.asked) {
            // It refuses the first request, as an app whose user keeps the unsaved work does, and runs on.
            EXPECT_EQ(client.line(), "close");
            EXPECT_TRUE(client.running());
            EXPECT_FALSE(ending->ended());
            // Asked again, it closes by itself: it was never signalled.
            ASSERT_TRUE(termination.terminate(entry.string(), ""));
            EXPECT_EQ(client.line(), "close");
            auto status = client.ended();
            ASSERT_TRUE(status);
            EXPECT_TRUE(WIFEXITED(*status));
            EXPECT_EQ(WEXITSTATUS(*status), 0);
        } else {
            auto status = client.ended();
            ASSERT_TRUE(status);
            EXPECT_TRUE(WIFSIGNALED(*status));
            EXPECT_EQ(WTERMSIG(*status), SIGTERM);
        }
        EXPECT_TRUE(tavrix::test::waitUntil([&] { return ending->ended(); }, 2s));
    }
    fs::remove_all(folder);
}
