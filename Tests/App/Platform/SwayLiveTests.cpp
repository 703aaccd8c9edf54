// The real `tavrix` program under a tiling compositor: a headless sway with waybar as its StatusNotifier tray,
// on a private bus, as an unprivileged user (sway refuses root: a test run as root runs the session as
// "nobody"). A tray item's Activate opens its panel, which sway floats at the panel's own size with no title
// bar of its own; Escape (typed through the virtual keyboard) closes it. Skipped where sway, waybar or wtype
// is missing.
#include "LiveProgram.hpp"
#include "Waiting.hpp"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <regex>

#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

// Builds a throwaway desktop session in a temporary folder and judges the app by what the bus and
// the compositor report about it. Setup goes bus, compositor, tray, and the test adds the app
// last, each step waiting for the one before to answer. The folder is the shared state:
// configuration, logs and sockets live there, and the environment is rebuilt from the sockets
// found in it whenever a process starts. Long-lived processes go through `child`, short queries
// through `run`, whose printed replies are parsed into tray items and windows.
extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tavrix::test::Child;
using tavrix::test::onPath;
using tavrix::test::readText;
using tavrix::test::waitUntil;

namespace {

// The same number is spelled out in the setpriv arguments of `child` and `run`; the files handed
// over and the user who reads them match only while all three agree.
constexpr uid_t kNobody = 65534;

class SwayLive : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip leaves SetUp here, but TearDown still runs, which is why that one copes with an
        // empty `home_`.
        for (const char* tool : {"sway", "swaymsg", "waybar", "wtype", "dbus-send", "setpriv"})
            if (!onPath(tool)) GTEST_SKIP() << tool << " is not installed";
        ASSERT_TRUE(fs::exists("/usr/bin/dbus-daemon")) << "dbus-daemon is not installed";
        ASSERT_TRUE(fs::exists(TAVRIX_APP_BINARY)) << TAVRIX_APP_BINARY;
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // literal.
        char folder[] = "/tmp/tavrix-sway-live-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        home_ = folder;
        ::chmod(home_.c_str(), 0755);
        for (const char* sub : {"config/Tavrix", "data", "runtime"})
            fs::create_directories(home_ / sub);
        ::chmod((home_ / "runtime").c_str(), 0700);
        // With no window at launch, a window seen later can be put down to the tray item. The
        // temporary stream closes at the end of the statement, so the file is complete before a
        // process reads it.
        std::ofstream(home_ / "config/Tavrix/settings.json")
            << R"({"onboardingDone": true, "openWindowAtLaunch": false})";
        // Title bars are made the default for tiled and floating windows alike; otherwise the
        // border check at the end of the test would prove nothing.
        std::ofstream(home_ / "sway.conf") << "output HEADLESS-1 resolution 1280x800\n"
                                              "default_border normal\ndefault_floating_border normal\n";
        // A bar 26 high at the bottom of an 800 high output covers 774 to 800, so its middle is at
        // y = 787, the point the test passes to Activate.
        std::ofstream(home_ / "waybar.json")
            << R"({"position": "bottom", "height": 26, "modules-right": ["tray"], "tray": {"icon-size": 22}})";
        if (::geteuid() == 0) {
            for (const auto& entry : fs::recursive_directory_iterator(home_))
                if (::chown(entry.path().c_str(), kNobody, kNobody) != 0) FAIL() << "cannot hand over " << entry.path();
            // The recursive iterator yields what is in the folder but not the folder itself.
            ASSERT_EQ(::chown(home_.c_str(), kNobody, kNobody), 0);
            // `run` joins its arguments into one shell line, so "&&" works as an operator here and
            // "yes" comes back only when the test succeeds.
            if (run({"test", "-x", TAVRIX_APP_BINARY, "&&", "echo", "yes"}).find("yes") == std::string::npos)
                GTEST_SKIP() << "the unprivileged user cannot run " << TAVRIX_APP_BINARY;
        }

        // A bus that starts no services: nothing outlives the session (an accessibility bus, say).
        std::ofstream(home_ / "bus.conf")
            << R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>)"
            << busAddress() << R"(</listen><auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>)";
        // Written after the hand-over of the whole folder, so it needs one of its own.
        if (::geteuid() == 0) ASSERT_EQ(::chown((home_ / "bus.conf").c_str(), kNobody, kNobody), 0);
        // Without forking, the daemon stays the process that `bus_` holds, so `running` and `stop`
        // act on the daemon itself.
        bus_ = child(
            {"/usr/bin/dbus-daemon", "--config-file=" + (home_ / "bus.conf").string(), "--nofork", "--nopidfile"});
        // The wait also ends when the daemon dies, which saves the full 30 s; the second `running`
        // then tells a socket from an early death.
        ASSERT_TRUE(waitUntil([&] { return fs::exists(home_ / "bus") || !bus_.running(); }, 30s) && bus_.running())
            << "the private bus did not start";
        // No screen, input device or GPU is needed: wlroots gets a headless output and draws in
        // software.
        sway_ =
            child({"sway", "-c", (home_ / "sway.conf").string()},
                  {"WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman"}, home_ / "sway.log");
        // Both sockets are needed before going on: `environment` looks them up at each start, and
        // a process started too early would lack WAYLAND_DISPLAY or SWAYSOCK.
        ASSERT_TRUE(waitUntil([&] { return !socket("wayland-").empty() && !socket("sway-ipc.").empty(); }, 60s))
            << "sway did not start:\n"
            << readText(home_ / "sway.log");
        waybar_ = child({"waybar", "-c", (home_ / "waybar.json").string()});
        // The app starts only once the watcher's name is on the bus, so there is a tray for its
        // items to register with.
        ASSERT_TRUE(
            waitUntil([&] { return busNames().find("org.kde.StatusNotifierWatcher") != std::string::npos; }, 60s))
            << "waybar's tray did not start";
    }

    void TearDown() override {
        app_.stop();
        waybar_.stop();
        sway_.stop();
        bus_.stop();
        // After a failure the folder stays, as it holds the logs.
        if (!home_.empty() && !HasFailure())
            fs::remove_all(home_);
        else if (!home_.empty())
            std::cerr << "kept for a look: " << home_ << "\n";
    }

    std::string busAddress() const { return "unix:path=" + (home_ / "bus").string(); }

    /// The name of the first socket in the runtime folder that starts with `prefix` (not a lock file).
    std::string socket(const std::string& prefix) const {
        // With the error code, a folder that cannot be opened reads as an empty one instead of
        // throwing.
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(home_ / "runtime", ec)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(prefix, 0) == 0 && entry.is_socket()) return name;
        }
        return {};
    }

    /// The session's environment and nothing of the one around the test.
    std::vector<std::string> environment() const {
        std::vector<std::string> env{"PATH=/usr/local/bin:/usr/bin:/bin",
                                     "HOME=" + home_.string(),
                                     "XDG_CONFIG_HOME=" + (home_ / "config").string(),
                                     "XDG_DATA_HOME=" + (home_ / "data").string(),
                                     "XDG_RUNTIME_DIR=" + (home_ / "runtime").string(),
                                     "XDG_SESSION_TYPE=wayland",
                                     "XDG_CURRENT_DESKTOP=sway",
                                     "DBUS_SESSION_BUS_ADDRESS=" + busAddress()};
        if (const std::string wayland = socket("wayland-"); !wayland.empty())
            env.push_back("WAYLAND_DISPLAY=" + wayland);
        // SWAYSOCK takes a full path, while WAYLAND_DISPLAY above is a bare name that clients
        // resolve against XDG_RUNTIME_DIR.
        if (const std::string ipc = socket("sway-ipc."); !ipc.empty())
            env.push_back("SWAYSOCK=" + (home_ / "runtime" / ipc).string());
        // Sanitizer settings are let through so that an instrumented app behaves as the test run
        // asked.
        for (const char* keep : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
            if (const char* value = std::getenv(keep)) env.push_back(std::string(keep) + "=" + value);
        return env;
    }

    /// `argv` as the session's user, in its environment (and `extra`); stderr to `log` when given.
    Child child(std::vector<std::string> argv, const std::vector<std::string>& extra = {},
                const fs::path& log = {}) const {
        std::vector<std::string> command;
        if (::geteuid() == 0) command = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        command.push_back("env");
        for (const auto& var : environment())
            command.push_back(var);
        // Added last, so an extra variable wins over a session variable of the same name.
        for (const auto& var : extra)
            command.push_back(var);
        if (!log.empty()) {
            std::string line;
            for (const auto& a : argv)
                line += "'" + a + "' ";
            // `exec` replaces the shell, so the process held by Child is the program and not a
            // shell around it. Arguments and the log path stand in single quotes and must contain
            // none themselves.
            command.insert(command.end(), {"sh", "-c", "exec " + line + "2>'" + log.string() + "'"});
        } else {
            command.insert(command.end(), argv.begin(), argv.end());
        }
        // Only PATH is passed on from the test's own environment; `env` in the command then sets
        // the session's variables, PATH included.
        std::vector<std::string> none;
        for (char** v = environ; *v; ++v)
            if (std::string(*v).rfind("PATH=", 0) == 0) none.push_back(*v);
        return Child(command, none);
    }

    /// A shell line as the session's user; its output.
    std::string run(const std::vector<std::string>& argv) const {
        // Unlike `child`, this blocks until the command ends. Its exit status and stderr are
        // dropped, so callers judge by the text alone, and a failed command usually reads as
        // empty.
        std::string command =
            ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups env -i " : "env -i ";
        for (const auto& var : environment())
            command += "'" + var + "' ";
        // The inner shell splits the joined words again: an argument with spaces would become
        // several, and a single quote would end the line early.
        command += "sh -c '";
        for (const auto& a : argv)
            command += a + " ";
        command += "' 2>/dev/null";
        std::string out;
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            char buffer[4096];
            for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
                out.append(buffer, n);
            ::pclose(pipe);
        }
        return out;
    }

    std::string busNames() const {
        return run({"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                    "org.freedesktop.DBus.ListNames"});
    }

    /// The items the tray's watcher holds ("service/path" or a service).
    std::vector<std::string> trayItems() const {
        const std::string reply =
            run({"dbus-send", "--session", "--print-reply", "--dest=org.kde.StatusNotifierWatcher",
                 "/StatusNotifierWatcher", "org.freedesktop.DBus.Properties.Get",
                 "string:org.kde.StatusNotifierWatcher", "string:RegisteredStatusNotifierItems"});
        std::vector<std::string> items;
        // In the printed reply the items are the quoted strings, so each match's first group is
        // one item; an empty reply gives an empty list.
        static const std::regex item("string \"([^\"]+)\"");
        for (auto it = std::sregex_iterator(reply.begin(), reply.end(), item); it != std::sregex_iterator(); ++it)
            items.push_back((*it)[1]);
        return items;
    }

    /// The app's windows in sway's tree: whether floating, their size and border.
    struct SwayWindow {
        bool floating = false;
        int width = 0, height = 0;
        std::string border;
    };
    std::vector<SwayWindow> appWindows() const {
        // Exceptions are off: output that is not JSON gives a discarded value, which `walk` leaves
        // at once, so the result is then an empty list.
        const auto tree = nlohmann::json::parse(run({"swaymsg", "-r", "-t", "get_tree"}), nullptr, false);
        std::vector<SwayWindow> windows;
        // A lambda cannot name itself, so it receives itself as `self` to recurse.
        auto walk = [&](auto&& self, const nlohmann::json& node) -> void {
            if (!node.is_object()) return;
            // Taken as a JSON value first because `app_id` can be null, and asking for a string
            // directly would throw on that.
            if (node.value("app_id", nlohmann::json()).is_string() && node["app_id"] == "com.ferrowind.Tavrix")
                windows.push_back({node.value("type", "") == "floating_con", node["rect"].value("width", 0),
                                   node["rect"].value("height", 0), node.value("border", "")});
            // Sway keeps floating windows in a list apart from the tiled ones; without the second
            // name the panel would never be found.
            for (const char* children : {"nodes", "floating_nodes"})
                if (node.contains(children))
                    for (const auto& child : node[children])
                        self(self, child);
        };
        walk(walk, tree);
        return windows;
    }

    fs::path home_;
    Child bus_, sway_, waybar_, app_;
};

} // namespace

TEST_F(SwayLive, aTrayItemsPanelFloatsAtItsOwnSizeWithoutATitleBarAndEscapeClosesIt) {
    app_ = child({TAVRIX_APP_BINARY}, {"QT_QPA_PLATFORM=wayland"}, home_ / "app.log");
    ASSERT_TRUE(waitUntil([&] { return trayItems().size() >= 6 || !app_.running(); }, 60s) && app_.running())
        << "items in waybar's tray: " << trayItems().size() << "\n"
        << readText(home_ / "app.log");
    // Has to hold before Activate, or the window found afterwards might not be the panel.
    EXPECT_TRUE(appWindows().empty()) << "a window opened by itself";

    // The host's Activate, as waybar sends it on a click (a point on the bar at the bottom).
    const std::string item = trayItems().front();
    // ":1.42/Item" splits into ":1.42" and "/Item". A bare service name has no slash: it is kept
    // whole and gets the default path.
    const auto slash = item.find('/');
    const std::string service = item.substr(0, slash);
    const std::string path = slash == std::string::npos ? "/StatusNotifierItem" : item.substr(slash);
    run({"dbus-send", "--session", "--type=method_call", "--dest=" + service, path,
         "org.kde.StatusNotifierItem.Activate", "int32:1200", "int32:787"});
    ASSERT_TRUE(waitUntil([&] { return !appWindows().empty(); }, 30s)) << "no panel opened\n"
                                                                       << readText(home_ / "app.log");
    // Its content grows after it shows: looked at once it holds still.
    std::this_thread::sleep_for(1s);
    // One snapshot serves all the checks below, so they describe the same moment.
    const auto panels = appWindows();
    ASSERT_EQ(panels.size(), 1u);
    const SwayWindow panel = panels.front();
    EXPECT_TRUE(panel.floating) << "sway tiled the panel";
    EXPECT_TRUE(panel.width == 372 || panel.width == 340) << "width " << panel.width;
    EXPECT_LT(panel.height, 800);
    EXPECT_NE(panel.border, "normal") << "sway gave the panel a title bar";

    // The key goes to whichever window has the keyboard focus, so this also depends on the panel
    // having taken it.
    run({"wtype", "-k", "Escape"});
    EXPECT_TRUE(waitUntil([&] { return appWindows().empty(); }, 20s)) << "Escape left the panel open";
}
