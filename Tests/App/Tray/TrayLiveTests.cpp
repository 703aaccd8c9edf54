// The real `tavrix` program on a private X server with a tray host (trayer): its icons, its panels, its
// windows, a second start and an orderly exit. Skipped where Xvfb, trayer or the X tools are missing.
#include "LiveProgram.hpp"
#include "Waiting.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sdbus-c++/sdbus-c++.h>

#include <gtest/gtest.h>

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

using tavrix::test::Child;
using tavrix::test::onPath;
using tavrix::test::waitUntil;

/// A window in `xwininfo -root -tree`: its id, name, size, absolute position and depth in the tree.
struct XWindow {
    std::string id;
    std::string name;
    int width = 0, height = 0, x = 0, y = 0;
    std::size_t indent = 0;
};

std::vector<XWindow> parseTree(const std::string& text) {
    static const std::regex line(
        R"(^(\s*)(0x[0-9a-f]+) (.*?):? \(.*\)\s+(\d+)x(\d+)[+-]-?\d+[+-]-?\d+\s+\+(-?\d+)\+(-?\d+)\s*$)");
    std::vector<XWindow> windows;
    std::stringstream lines(text);
    for (std::string row; std::getline(lines, row);) {
        std::smatch m;
        if (!std::regex_match(row, m, line)) continue;
        windows.push_back({m[2], m[3], std::stoi(m[4]), std::stoi(m[5]), std::stoi(m[6]), std::stoi(m[7]),
                           static_cast<std::size_t>(m[1].length())});
    }
    return windows;
}

/// An RGB picture read from a binary PPM (P6, 8 bits a channel); empty when the text is not one.
struct Pixels {
    int width = 0, height = 0;
    std::string rgb;

    static Pixels fromPPM(const std::string& data) {
        Pixels p;
        std::istringstream in(data);
        std::string magic;
        int maxValue = 0;
        in >> magic >> p.width >> p.height >> maxValue;
        if (magic != "P6" || maxValue != 255 || p.width <= 0 || p.height <= 0) return {};
        in.get();
        p.rgb.assign(std::istreambuf_iterator<char>(in), {});
        if (p.rgb.size() < static_cast<std::size_t>(p.width * p.height * 3)) return {};
        return p;
    }

    /// How many pixels pass `test(r, g, b)`.
    template <typename Test> int count(Test test) const {
        int n = 0;
        for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
            n += test(static_cast<unsigned char>(rgb[i]), static_cast<unsigned char>(rgb[i + 1]),
                      static_cast<unsigned char>(rgb[i + 2]))
                     ? 1
                     : 0;
        return n;
    }
    int darkInk() const {
        return count([](int r, int g, int b) { return std::max({r, g, b}) < 80; });
    }
    int whiteInk() const {
        return count([](int r, int g, int b) { return std::min({r, g, b}) > 240; });
    }
    /// Pure black: ink, even on a dark tray.
    int blackInk() const {
        return count([](int r, int g, int b) { return std::max({r, g, b}) < 12; });
    }
    /// Pixels close to the orange of the strain badge.
    int strainOrange() const {
        return count([](int r, int g, int b) { return r > 190 && g > 80 && g < 160 && b < 90; });
    }
};

/// The share of all cores busy over `span`, from /proc/stat.
double machineLoad(std::chrono::milliseconds span) {
    auto read = [] {
        std::ifstream stat("/proc/stat");
        std::string cpu;
        stat >> cpu;
        std::uint64_t total = 0, idle = 0;
        for (int i = 0; i < 8; ++i) {
            std::uint64_t v = 0;
            stat >> v;
            total += v;
            if (i == 3 || i == 4) idle += v;
        }
        return std::pair{total, idle};
    };
    const auto [t0, i0] = read();
    std::this_thread::sleep_for(span);
    const auto [t1, i1] = read();
    return t1 == t0 ? 0.0 : 1.0 - static_cast<double>(i1 - i0) / static_cast<double>(t1 - t0);
}

class TrayLive : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "trayer", "xwininfo", "xdotool", "import"})
            if (!onPath(tool)) GTEST_SKIP() << tool << " is not installed";
        ASSERT_TRUE(fs::exists(TAVRIX_APP_BINARY)) << TAVRIX_APP_BINARY;

        char folder[] = "/tmp/tavrix-live-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        home_ = folder;
        for (const char* sub : {"config/Tavrix", "data", "runtime"})
            fs::create_directories(home_ / sub);
        ::chmod((home_ / "runtime").c_str(), 0700);

        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        xvfb_ = Child({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x800x24", "-nolisten", "tcp"},
                      baseEnvironment(), fds[1]);
        ::close(fds[1]);
        std::string number;
        const auto deadline = Clock::now() + 10s;
        pollfd p{fds[0], POLLIN, 0};
        while (Clock::now() < deadline && number.find('\n') == std::string::npos) {
            if (::poll(&p, 1, 100) <= 0) continue;
            char buffer[16];
            const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
            if (n <= 0) break;
            number.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(fds[0]);
        ASSERT_FALSE(number.empty()) << "Xvfb did not report a display";
        display_ = ":" + number.substr(0, number.find('\n'));
    }

    void TearDown() override {
        app_.stop();
        trayer_.stop();
        windowManager_.stop();
        portal_.stop();
        bus_.stop();
        xvfb_.stop();
        if (!home_.empty()) fs::remove_all(home_);
    }

    std::vector<std::string> baseEnvironment() const {
        std::vector<std::string> env;
        for (char** v = environ; *v; ++v) {
            const std::string var = *v;
            for (const char* drop : {"DISPLAY=", "WAYLAND_DISPLAY=", "XDG_", "QT_",
                                     "HOME=", "DBUS_SESSION_BUS_ADDRESS=", "TAVRIX_SCREENSHOT_DIR="})
                if (var.rfind(drop, 0) == 0) goto skip;
            env.push_back(var);
        skip:;
        }
        return env;
    }

    std::vector<std::string> environment() const {
        auto env = baseEnvironment();
        env.push_back("DISPLAY=" + display_);
        env.push_back("HOME=" + home_.string());
        env.push_back("XDG_CONFIG_HOME=" + (home_ / "config").string());
        env.push_back("XDG_DATA_HOME=" + (home_ / "data").string());
        env.push_back("XDG_RUNTIME_DIR=" + (home_ / "runtime").string());
        env.push_back("QT_QPA_PLATFORM=xcb");
        // Without a session bus of the test's own, none: the icons go to the XEmbed host either way, as the bus
        // has no tray watcher.
        env.push_back("DBUS_SESSION_BUS_ADDRESS=" + busAddress());
        return env;
    }

    void writeSettings(const std::string& json) { std::ofstream(home_ / "config/Tavrix/settings.json") << json; }

    /// trayer's own panel is light grey (220, 218, 213); `dark` tints it nearly black (31, 31, 31).
    void startTrayer(bool dark = false, const std::string& edge = "top") {
        std::vector<std::string> argv{"trayer",      "--edge",  edge,       "--align", "right",
                                      "--widthtype", "request", "--height", "24"};
        if (dark) argv.insert(argv.end(), {"--transparent", "true", "--alpha", "0", "--tint", "0x202020"});
        // trayer now and then dies before it maps its panel on a loaded machine: it is started again, at most
        // three times in all.
        bool mapped = false;
        for (int attempt = 0; attempt < 3 && !mapped; ++attempt) {
            trayer_ = Child(argv, environment());
            mapped = waitUntil([&] { return trayWindow().has_value() || !trayer_.running(); }, 40s) &&
                     trayWindow().has_value();
            if (!mapped) trayer_.stop();
        }
        ASSERT_TRUE(mapped) << "trayer did not map its window";
        // trayer maps its panel before it owns the tray selection.
        std::this_thread::sleep_for(500ms);
    }

    Child startApp() { return Child({TAVRIX_APP_BINARY}, environment()); }

    /// openbox, the window manager: it keeps the focus for the windows it manages.
    void startOpenbox() {
        if (!onPath("openbox")) GTEST_SKIP() << "openbox is not installed";
        windowManager_ = Child({"openbox", "--sm-disable"}, environment());
        ASSERT_TRUE(waitUntil(
            [&] {
                return run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") != std::string::npos;
            },
            30s))
            << "openbox did not start";
    }

    /// A window's place and size on screen; none once it is gone or unmapped.
    std::optional<XWindow> mappedGeometry(const std::string& id) const {
        const std::string info = run({"xwininfo", "-id", id});
        if (info.find("IsViewable") == std::string::npos) return std::nullopt;
        auto field = [&](const std::string& name) {
            const auto at = info.find(name);
            return at == std::string::npos ? 0 : std::stoi(info.substr(at + name.size()));
        };
        return XWindow{
            id, "", field("Width:"), field("Height:"), field("Absolute upper-left X:"), field("Absolute upper-left Y:"),
            0};
    }

    std::string busAddress() const { return "unix:path=" + (home_ / "bus").string(); }

    /// A private session bus with a settings portal that answers the given colour scheme (1 dark, 2 light).
    void startPortal(int colorScheme) {
        if (!fs::exists("/usr/bin/dbus-daemon")) GTEST_SKIP() << "dbus-daemon is not installed";
        bus_ = Child({"/usr/bin/dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + busAddress()},
                     environment());
        ASSERT_TRUE(waitUntil([&] { return fs::exists(home_ / "bus"); }, 20s)) << "the session bus did not start";
        tavrix::test::writePortalTemplate(home_ / "portal.py", static_cast<unsigned>(colorScheme));
        portal_ =
            Child({"/usr/bin/python3", "-m", "dbusmock", "--template", (home_ / "portal.py").string()}, environment());
        ASSERT_TRUE(waitUntil(
            [&] {
                return run({"env", "DBUS_SESSION_BUS_ADDRESS=" + busAddress(), "dbus-send", "--session",
                            "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                            "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.portal.Desktop"})
                           .find("boolean true") != std::string::npos;
            },
            30s))
            << "the mock portal did not start";
    }

    /// The tray's pixels as they are on screen now.
    Pixels trayPixels() const {
        const auto tray = trayWindow();
        if (!tray) return {};
        return Pixels::fromPPM(
            run({"import", "-window", "root", "-crop", crop(*tray), "+repage", "-depth", "8", "ppm:-"}));
    }

    static std::string crop(const XWindow& w) {
        return std::to_string(w.width) + "x" + std::to_string(w.height) + "+" + std::to_string(w.x) + "+" +
               std::to_string(w.y);
    }

    static fs::path screenshots() {
        const fs::path shots =
            std::getenv("TAVRIX_SCREENSHOTS") ? std::getenv("TAVRIX_SCREENSHOTS") : TAVRIX_DEFAULT_SCREENSHOTS;
        fs::create_directories(shots);
        return shots;
    }

    /// Saves the tray as a PNG in the screenshots folder.
    void shootTray(const std::string& name) const {
        const auto tray = trayWindow();
        if (!tray) return;
        run({"import", "-window", "root", "-crop", crop(*tray), "+repage", (screenshots() / name).string()});
    }

    std::string run(const std::vector<std::string>& argv) const {
        std::string command;
        for (const auto& a : argv)
            command += "'" + a + "' ";
        command = "DISPLAY=" + display_ + " " + command + "2>/dev/null";
        std::string out;
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            char buffer[4096];
            for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
                out.append(buffer, n);
            ::pclose(pipe);
        }
        return out;
    }

    std::vector<XWindow> tree() const { return parseTree(run({"xwininfo", "-root", "-tree"})); }

    std::optional<XWindow> trayWindow() const {
        for (const auto& w : tree())
            if (w.name == "\"panel\"") return w;
        return std::nullopt;
    }

    /// The 22 × 22 windows nested in trayer's window, left to right (the embedded icons).
    std::vector<XWindow> trayIcons() const {
        const auto windows = tree();
        std::vector<XWindow> icons;
        for (std::size_t i = 0; i < windows.size(); ++i) {
            if (windows[i].name != "\"panel\"") continue;
            for (std::size_t j = i + 1; j < windows.size() && windows[j].indent > windows[i].indent; ++j)
                if (windows[j].width == 22 && windows[j].height == 22) icons.push_back(windows[j]);
            break;
        }
        // An icon nested in a socket of the same size counts once, as the innermost window.
        std::vector<XWindow> unique;
        for (const auto& w : icons) {
            if (!unique.empty() && unique.back().x == w.x && unique.back().y == w.y)
                unique.back() = w;
            else
                unique.push_back(w);
        }
        std::sort(unique.begin(), unique.end(), [](const XWindow& a, const XWindow& b) { return a.x < b.x; });
        return unique;
    }

    /// The viewable top-level windows whose name matches `pattern` (an xdotool regular expression).
    std::vector<std::string> visibleWindows(const std::string& pattern) const {
        std::vector<std::string> ids;
        std::stringstream out(run({"xdotool", "search", "--onlyvisible", "--name", pattern}));
        for (std::string id; out >> id;)
            ids.push_back(id);
        return ids;
    }

    /// The viewable windows that are direct children of the root window.
    std::vector<std::string> mappedTopLevels() const {
        std::vector<std::string> ids;
        std::stringstream out(run({"xdotool", "search", "--onlyvisible", "--maxdepth", "1", "--name", ""}));
        for (std::string id; out >> id;)
            ids.push_back(id);
        std::stringstream classes(run({"xdotool", "search", "--onlyvisible", "--maxdepth", "1", "--class", ""}));
        for (std::string id; classes >> id;)
            if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
        return ids;
    }

    bool waitForIcons(std::size_t count, std::chrono::milliseconds limit = 60s) const {
        // The icons settle once the count holds for a moment.
        return waitUntil([&] { return trayIcons().size() == count; }, limit) &&
               (std::this_thread::sleep_for(300ms), trayIcons().size() == count);
    }

    fs::path home_;
    std::string display_;
    Child xvfb_, bus_, portal_, trayer_, windowManager_, app_;
};

TEST_F(TrayLive, theDefaultIconsAreSquareAndEmbeddedInTheTray) {
    startTrayer();
    app_ = startApp();
    ASSERT_TRUE(waitForIcons(6)) << "icons in the tray: " << trayIcons().size();
    for (const auto& icon : trayIcons()) {
        EXPECT_EQ(icon.width, 22);
        EXPECT_EQ(icon.height, 22);
    }

    // Templates are drawn black on a light desktop.
    EXPECT_TRUE(waitUntil([&] { return trayPixels().darkInk() > 0; }, 60s));
    shootTray("tray-light.png");
    EXPECT_TRUE(fs::exists(screenshots() / "tray-light.png"));
}

TEST_F(TrayLive, theIconsFollowTheTrayBehindThemNotTheDesktopSchemeNorTheAppTheme) {
    // A dark desktop and the app set to dark, over trayer's light panel: black icons.
    startPortal(1);
    if (HasFatalFailure() || IsSkipped()) return;
    writeSettings(R"({"theme": "dark"})");
    startTrayer();
    app_ = startApp();
    ASSERT_TRUE(waitForIcons(6)) << "icons in the tray: " << trayIcons().size();
    // The tray is read a moment after the icons appear (longer on a busy machine).
    // (A busy machine's orange strain badge keeps its white text.)
    EXPECT_TRUE(waitUntil([&] { return trayPixels().darkInk() > 0; }, 60s)) << "white ink " << trayPixels().whiteInk();
    shootTray("tray-light-panel-dark-desktop.png");
}

TEST_F(TrayLive, aDarkTrayOnALightDesktopGetsWhiteIcons) {
    startPortal(2);
    if (HasFatalFailure() || IsSkipped()) return;
    startTrayer(true);
    app_ = startApp();
    ASSERT_TRUE(waitForIcons(6)) << "icons in the tray: " << trayIcons().size();
    EXPECT_TRUE(waitUntil([&] { return trayPixels().whiteInk() > 0 && trayPixels().blackInk() == 0; }, 60s))
        << "white ink " << trayPixels().whiteInk() << ", black ink " << trayPixels().blackInk();
    shootTray("tray-dark.png");
}

TEST_F(TrayLive, aMachineUnderFullLoadTurnsTheCPUIconOrangeAndBack) {
    writeSettings(R"({"onboardingDone": true, "openWindowAtLaunch": false})");
    startTrayer();
    app_ = startApp();
    ASSERT_TRUE(waitForIcons(6));
    // Past the first copy of the figures; on a quiet machine there is no strain yet.
    std::this_thread::sleep_for(6s);
    if (machineLoad(1s) < 0.6) {
        EXPECT_EQ(trayPixels().strainOrange(), 0) << "orange before any load";
    }

    std::vector<Child> burners;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < cores; ++i)
        burners.emplace_back(std::vector<std::string>{TAVRIX_CPU_BURNER, "1", "0", "60"}, environment());
    EXPECT_TRUE(waitUntil([&] { return trayPixels().strainOrange() > 20; }, 60s)) << "no orange under full load";
    shootTray("tray-strain.png");

    burners.clear();
    // Only a machine that has calmed down can show the icon back in its ink.
    if (machineLoad(1s) < 0.6) {
        EXPECT_TRUE(waitUntil([&] { return trayPixels().strainOrange() == 0; }, 60s)) << "still orange after the load";
    }
}

TEST_F(TrayLive, aCompactMenuBarLeavesTwoIcons) {
    writeSettings(R"({"menuBarStyle": "compact"})");
    startTrayer();
    app_ = startApp();
    // Hosts may re-embed an icon while the app starts: count once the tray has come to rest.
    ASSERT_TRUE(waitUntil([&] { return trayIcons().size() == 2; }, 60s)) << "icons in the tray: " << trayIcons().size();
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(waitUntil([&] { return trayIcons().size() == 2; }, 5s)) << "icons in the tray: " << trayIcons().size();
}

TEST_F(TrayLive, aClickOnTheMainIconMapsItsPanel) {
    writeSettings(R"({"onboardingDone": true, "openWindowAtLaunch": false})");
    startTrayer();
    app_ = startApp();
    ASSERT_TRUE(waitForIcons(6));
    const auto before = mappedTopLevels();

    // The main item is made last, and the tray puts the newest icon at the left end.
    const XWindow main = trayIcons().front();
    run({"xdotool", "mousemove", std::to_string(main.x + 11), std::to_string(main.y + 11), "click", "1"});
    std::vector<std::string> appeared;
    EXPECT_TRUE(waitUntil(
        [&] {
            appeared.clear();
            for (const auto& id : mappedTopLevels())
                if (std::find(before.begin(), before.end(), id) == before.end()) appeared.push_back(id);
            return !appeared.empty();
        },
        20s))
        << "no panel window was mapped";
}

TEST_F(TrayLive, withoutATrayTheMainWindowOpens) {
    writeSettings(R"({"onboardingDone": true, "openWindowAtLaunch": false})");
    app_ = startApp();
    EXPECT_TRUE(waitUntil([&] { return !visibleWindows("^Tavrix$").empty(); }, 60s)) << "no main window";
}

TEST_F(TrayLive, aSecondStartExitsAndTheFirstShowsItsWindow) {
    writeSettings(R"({"onboardingDone": true, "openWindowAtLaunch": false})");
    startTrayer();
    app_ = startApp();
    ASSERT_TRUE(waitForIcons(6));
    ASSERT_TRUE(visibleWindows("^Tavrix$").empty());

    Child second = startApp();
    EXPECT_EQ(second.wait(30s), std::optional<int>(0));
    EXPECT_TRUE(app_.running());
    EXPECT_TRUE(waitUntil([&] { return !visibleWindows("^Tavrix$").empty(); }, 30s))
        << "the first did not come forward";
}

TEST_F(TrayLive, terminationExitsCleanlyAndKeepsTheMinute) {
    writeSettings(R"({"onboardingDone": true, "openWindowAtLaunch": false})");
    startTrayer();
    app_ = startApp();
    ASSERT_TRUE(waitForIcons(6));
    // At once: the first sample may still be in flight (on a loaded machine it takes seconds), and a quit takes it
    // in before the history closes.

    app_.signal(SIGTERM);
    EXPECT_EQ(app_.wait(20s), std::optional<int>(0));

    const fs::path history = home_ / "data/Tavrix/history.sqlite";
    ASSERT_TRUE(fs::exists(history));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(history.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* count = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM minute", -1, &count, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
    EXPECT_GE(sqlite3_column_int(count, 0), 1);
    sqlite3_finalize(count);
    sqlite3_close(db);
}

TEST_F(TrayLive, terminationWhileTheWelcomeShowsOnANotchScreenExitsCleanly) {
    // The welcome step's notch sequence tells the monitor its view is gone as the view ends: the windows' views
    // end before the monitor does.
    writeSettings(R"({"onboardingDone": false})");
    startTrayer();
    auto env = environment();
    env.push_back("TAVRIX_NOTCH=200x32");
    app_ = Child({TAVRIX_APP_BINARY}, env);
    ASSERT_TRUE(waitUntil(
        [&] {
            return !run({"xdotool", "search", "--onlyvisible", "--name", "Welcome to Tavrix"}).empty();
        },
        60s))
        << "the welcome window did not show";
    std::this_thread::sleep_for(1s); // the sequence starts with the step

    app_.signal(SIGTERM);
    EXPECT_EQ(app_.wait(20s), std::optional<int>(0));
}

} // namespace

TEST_F(TrayLive, theMainIconOpensThePanelOnOverviewAndASecondClickClosesIt) {
    // The panel was last left on Memory: the main item opens it on Overview all the same.
    writeSettings(R"({"onboardingDone": true, "openWindowAtLaunch": false, "dropdownTab": "memory"})");
    startTrayer();
    app_ = startApp();
    ASSERT_TRUE(waitForIcons(6));
    const auto before = mappedTopLevels();
    const XWindow main = trayIcons().front();
    auto clickMain = [&] {
        run({"xdotool", "mousemove", std::to_string(main.x + 11), std::to_string(main.y + 11), "click", "1"});
    };
    auto panels = [&] {
        std::vector<std::string> appeared;
        for (const auto& id : mappedTopLevels())
            if (std::find(before.begin(), before.end(), id) == before.end()) appeared.push_back(id);
        return appeared;
    };
    auto storedTab = [&] {
        std::ifstream file(home_ / "config/Tavrix/settings.json");
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::smatch m;
        return std::regex_search(text, m, std::regex(R"re("dropdownTab"\s*:\s*"([a-z]*)")re")) ? m[1].str()
                                                                                               : std::string();
    };

    clickMain();
    ASSERT_TRUE(waitUntil([&] { return !panels().empty(); }, 20s)) << "no panel window was mapped";
    EXPECT_TRUE(waitUntil([&] { return storedTab() == "overview"; }, 20s)) << "dropdownTab: " << storedTab();
    std::this_thread::sleep_for(500ms);
    run({"import", "-window", panels().front(), (screenshots() / "tray-dropdown-panel.png").string()});

    clickMain();
    EXPECT_TRUE(waitUntil([&] { return panels().empty(); }, 20s)) << "the panel stayed mapped";
}

namespace {

/// A status-notifier watcher on the test's session bus, as a tray host's panel runs one: it keeps the items
/// registered with it and says a host shows them. Gone (with its name) when destroyed.
class FakeWatcher {
public:
    static constexpr const char* kInterface = "org.kde.StatusNotifierWatcher";

    explicit FakeWatcher(const std::string& address) {
        connection_ = sdbus::createSessionBusConnectionWithAddress(address);
        object_ = sdbus::createObject(*connection_, "/StatusNotifierWatcher");
        object_->registerMethod("RegisterStatusNotifierItem")
            .onInterface(kInterface)
            .implementedAs([this](const std::string& item) {
                std::lock_guard lock(mutex_);
                items_.push_back(item);
            });
        object_->registerMethod("RegisterStatusNotifierHost")
            .onInterface(kInterface)
            .implementedAs([](const std::string&) {});
        object_->registerProperty("IsStatusNotifierHostRegistered").onInterface(kInterface).withGetter([] {
            return true;
        });
        object_->registerProperty("ProtocolVersion").onInterface(kInterface).withGetter([] { return std::int32_t(0); });
        object_->registerProperty("RegisteredStatusNotifierItems").onInterface(kInterface).withGetter([this] {
            return items();
        });
        object_->finishRegistration();
        // The object answers before the name is taken, so no early registration finds nothing there.
        connection_->requestName("org.kde.StatusNotifierWatcher");
        connection_->enterEventLoopAsync();
    }
    ~FakeWatcher() {
        connection_->leaveEventLoop();
        object_.reset();
        connection_.reset();
    }

    std::vector<std::string> items() const {
        std::lock_guard lock(mutex_);
        return items_;
    }

private:
    std::unique_ptr<sdbus::IConnection> connection_;
    std::unique_ptr<sdbus::IObject> object_;
    mutable std::mutex mutex_;
    std::vector<std::string> items_;
};

/// What a host reads of a registered item.
struct HostedItem {
    std::string service;
    std::string id{}, title{};
    int iconWidth = 0, iconHeight = 0;
    std::size_t iconBytes = 0;
    bool hasMenu = false;
};

} // namespace

TEST_F(TrayLive, aStatusNotifierHostGetsSixItemsOfTheirOwnAndTheXEmbedTrayTakesThemBackWhenItGoes) {
    writeSettings(R"({"onboardingDone": true, "openWindowAtLaunch": false})");
    startPortal(2);
    if (HasFatalFailure() || IsSkipped()) return;
    startTrayer();
    constexpr const char* kItem = "org.kde.StatusNotifierItem";
    auto client = sdbus::createSessionBusConnectionWithAddress(busAddress());
    auto read = [&](const std::string& service) {
        HostedItem item{service};
        auto proxy = sdbus::createProxy(*client, service, "/StatusNotifierItem");
        item.id = proxy->getProperty("Id").onInterface(kItem).get<std::string>();
        item.title = proxy->getProperty("Title").onInterface(kItem).get<std::string>();
        using Pixmaps = std::vector<sdbus::Struct<std::int32_t, std::int32_t, std::vector<std::uint8_t>>>;
        const auto icons = proxy->getProperty("IconPixmap").onInterface(kItem).get<Pixmaps>();
        if (!icons.empty()) {
            item.iconWidth = std::get<0>(icons.front());
            item.iconHeight = std::get<1>(icons.front());
            item.iconBytes = std::get<2>(icons.front()).size();
        }
        try {
            proxy->getProperty("Menu").onInterface(kItem);
            item.hasMenu = true;
        } catch (const sdbus::Error&) {
        }
        return item;
    };
    auto hosted = [&](const FakeWatcher& watcher) {
        std::vector<HostedItem> items;
        for (const auto& service : watcher.items())
            items.push_back(read(service));
        return items;
    };
    const auto before = mappedTopLevels();
    auto panels = [&] {
        std::vector<std::string> appeared;
        for (const auto& id : mappedTopLevels())
            if (std::find(before.begin(), before.end(), id) == before.end()) appeared.push_back(id);
        return appeared;
    };

    // A watcher there from the start: the items go to it and the XEmbed tray gets none.
    auto watcher = std::make_unique<FakeWatcher>(busAddress());
    app_ = startApp();
    ASSERT_TRUE(waitUntil([&] { return watcher->items().size() == 6; }, 60s)) << "items: " << watcher->items().size();
    EXPECT_TRUE(trayIcons().empty());

    // It goes: the XEmbed tray gets the icons.
    watcher.reset();
    ASSERT_TRUE(waitForIcons(6, 30s)) << "icons in the tray: " << trayIcons().size();

    // A watcher that comes later takes them over within a few seconds, each item with an id and a title of its
    // own, its picture as ARGB32 and no menu.
    watcher = std::make_unique<FakeWatcher>(busAddress());
    ASSERT_TRUE(waitUntil([&] { return watcher->items().size() == 6; }, 10s)) << "items: " << watcher->items().size();
    EXPECT_TRUE(waitUntil([&] { return trayIcons().empty(); }, 10s)) << "XEmbed icons left: " << trayIcons().size();
    const auto items = hosted(*watcher);
    std::set<std::string> ids, titles;
    for (const auto& item : items) {
        ids.insert(item.id);
        titles.insert(item.title);
        EXPECT_GE(item.iconWidth, 22) << item.id;
        EXPECT_EQ(item.iconBytes, static_cast<std::size_t>(item.iconWidth * item.iconHeight * 4)) << item.id;
        EXPECT_FALSE(item.hasMenu) << item.id;
    }
    EXPECT_EQ(ids, (std::set<std::string>{"tavrix-sound", "tavrix-temperature", "tavrix-network", "tavrix-memory",
                                          "tavrix-cpu", "tavrix-main"}));
    EXPECT_EQ(titles.size(), 6u);
    EXPECT_TRUE(titles.count("Tavrix") && titles.count("CPU"));

    // Activate opens the item's panel near the host's point; a second one closes it. A right click
    // (ContextMenu) and a middle click (SecondaryActivate) open a panel too.
    auto call = [&](const std::string& id, const char* method) {
        for (const auto& item : items)
            if (item.id == id)
                sdbus::createProxy(*client, item.service, "/StatusNotifierItem")
                    ->callMethod(method)
                    .onInterface(kItem)
                    .withArguments(std::int32_t(1200), std::int32_t(12));
    };
    call("tavrix-main", "Activate");
    ASSERT_TRUE(waitUntil([&] { return !panels().empty(); }, 20s)) << "Activate mapped no panel";
    std::this_thread::sleep_for(500ms);
    run({"import", "-window", panels().front(), (screenshots() / "tray-status-item-panel.png").string()});
    call("tavrix-main", "Activate");
    EXPECT_TRUE(waitUntil([&] { return panels().empty(); }, 20s)) << "a second Activate left the panel open";
    call("tavrix-cpu", "ContextMenu");
    EXPECT_TRUE(waitUntil([&] { return !panels().empty(); }, 20s)) << "ContextMenu mapped no panel";
    call("tavrix-cpu", "ContextMenu");
    EXPECT_TRUE(waitUntil([&] { return panels().empty(); }, 20s));
    call("tavrix-sound", "SecondaryActivate");
    EXPECT_TRUE(waitUntil([&] { return !panels().empty(); }, 20s)) << "SecondaryActivate mapped no panel";
}

TEST_F(TrayLive, theLXQtPanelStartedAfterTheAppShowsSixLegibleIconsAndAClickOpensAPanel) {
    for (const char* tool : {"lxqt-panel", "openbox", "dbus-send"})
        if (!onPath(tool)) GTEST_SKIP() << tool << " is not installed";
    writeSettings(R"({"onboardingDone": true, "openWindowAtLaunch": false})");
    startPortal(2);
    if (HasFatalFailure() || IsSkipped()) return;
    Child openbox({"openbox", "--sm-disable"}, environment());
    app_ = startApp();
    // Without any tray yet the main window is the way in.
    ASSERT_TRUE(waitUntil([&] { return !visibleWindows("^Tavrix$").empty(); }, 60s)) << "no main window";

    auto registered = [&] {
        const std::string reply = run({"env", "DBUS_SESSION_BUS_ADDRESS=" + busAddress(), "dbus-send", "--session",
                                       "--print-reply", "--dest=org.kde.StatusNotifierWatcher",
                                       "/StatusNotifierWatcher", "org.freedesktop.DBus.Properties.Get",
                                       "string:org.kde.StatusNotifierWatcher", "string:RegisteredStatusNotifierItems"});
        std::size_t count = 0;
        for (std::size_t at = reply.find("StatusNotifierItem-"); at != std::string::npos;
             at = reply.find("StatusNotifierItem-", at + 1))
            ++count;
        return count;
    };
    // The panel as LXQt ships it, at the bottom, here with the status-notifier tray alone: in its dark default,
    // then restarted light. Each time it starts after the app.
    struct Case {
        const char* name;
        const char* background; ///< the panel's background-color line, or none
        bool whiteInk;
    };
    for (const Case& c : {Case{"dark", "", true}, Case{"light", "background-color=#e0e0e0\n", false}}) {
        SCOPED_TRACE(c.name);
        fs::create_directories(home_ / "config/lxqt");
        std::ofstream(home_ / "config/lxqt/panel.conf")
            << "[General]\n__userfile__=true\npanels=panel1\n\n"
               "[panel1]\nalignment=-1\nposition=Bottom\nplugins=statusnotifier\npanelSize=32\niconSize=22\n"
               "lineCount=1\nwidth=100\nwidth-percent=true\ndesktop=0\nhidden=false\n"
            << c.background << "\n[statusnotifier]\ntype=statusnotifier\n";
        Child panel({"lxqt-panel"}, environment());
        ASSERT_TRUE(waitUntil([&] { return registered() == 6; }, 30s))
            << "items with the panel's watcher: " << registered();

        std::optional<XWindow> strip;
        ASSERT_TRUE(waitUntil(
            [&] {
                for (const auto& w : tree())
                    if (w.name == "\"LXQt Panel\"" && w.width == 1280) strip = w;
                return strip.has_value();
            },
            20s));
        EXPECT_EQ(strip->y + strip->height, 800) << "the panel is not at the bottom";
        auto pixels = [&] {
            return Pixels::fromPPM(
                run({"import", "-window", "root", "-crop", crop(*strip), "+repage", "-depth", "8", "ppm:-"}));
        };
        // The figures are drawn in the ink that stands out on the panel (the strain badge keeps white text).
        if (c.whiteInk)
            EXPECT_TRUE(waitUntil([&] { return pixels().whiteInk() > 100; }, 20s))
                << "white ink " << pixels().whiteInk();
        else
            EXPECT_TRUE(waitUntil([&] { return pixels().blackInk() > 100; }, 20s))
                << "black ink " << pixels().blackInk();
        run({"import", "-window", "root", "-crop", crop(*strip), "+repage",
             (screenshots() / ("tray-lxqt-" + std::string(c.name) + ".png")).string()});
        if (!c.whiteInk) continue;

        // The main item is the last one, at the right of the others: a click there opens its panel inside the
        // screen, above the tray.
        const Pixels now = pixels();
        int right = -1;
        for (int x = 0; x < now.width; ++x)
            for (int y = 0; y < now.height; ++y) {
                const auto at = static_cast<std::size_t>((y * now.width + x) * 3);
                if (std::min({static_cast<unsigned char>(now.rgb[at]), static_cast<unsigned char>(now.rgb[at + 1]),
                              static_cast<unsigned char>(now.rgb[at + 2])}) > 240)
                    right = std::max(right, x);
            }
        ASSERT_GT(right, 0);
        const auto before = mappedTopLevels();
        run({"xdotool", "mousemove", std::to_string(strip->x + right - 8), std::to_string(strip->y + strip->height / 2),
             "click", "1"});
        std::vector<std::string> appeared;
        EXPECT_TRUE(waitUntil(
            [&] {
                appeared.clear();
                for (const auto& id : mappedTopLevels())
                    if (std::find(before.begin(), before.end(), id) == before.end()) appeared.push_back(id);
                return !appeared.empty();
            },
            20s))
            << "a click on the main item mapped no panel";
        // The panel is placed again as its content grows: it is judged once it has settled above the tray.
        auto ours = [&] {
            std::vector<XWindow> found;
            for (const auto& w : tree())
                if (std::find(appeared.begin(), appeared.end(), std::to_string(std::stoul(w.id, nullptr, 16))) !=
                    appeared.end())
                    found.push_back(w);
            return found;
        };
        waitUntil(
            [&] {
                const auto found = ours();
                return !found.empty() && std::all_of(found.begin(), found.end(),
                                                     [&](const XWindow& w) { return w.y + w.height <= strip->y; });
            },
            5s);
        run({"import", "-window", "root", (screenshots() / "tray-lxqt-panel-open.png").string()});
        const auto placed = ours();
        for (const auto& w : placed) {
            EXPECT_GE(w.x, 0);
            EXPECT_GE(w.y, 0);
            EXPECT_LE(w.x + w.width, 1280);
            EXPECT_LE(w.y + w.height, strip->y) << "the panel covers the tray";
        }
        EXPECT_FALSE(placed.empty()) << "the panel's window was not found";
        run({"xdotool", "key", "Escape"});
        panel.stop();
        ASSERT_TRUE(waitUntil([&] { return registered() == 0; }, 20s));
    }
    openbox.stop();
}

TEST_F(TrayLive, aDarkTrayThatReplacesALightOneGetsWhiteIconsWithinSeconds) {
    writeSettings(R"({"onboardingDone": true, "openWindowAtLaunch": false})");
    startTrayer();
    app_ = startApp();
    ASSERT_TRUE(waitForIcons(6)) << "icons in the tray: " << trayIcons().size();
    ASSERT_TRUE(waitUntil([&] { return trayPixels().darkInk() > 0; }, 60s));

    // The tray is replaced by a dark one (a panel restarted with another theme): the icons move there and turn
    // white within seconds.
    trayer_.stop();
    startTrayer(true);
    ASSERT_TRUE(waitForIcons(6)) << "icons in the tray: " << trayIcons().size();
    const auto start = Clock::now();
    EXPECT_TRUE(waitUntil([&] { return trayPixels().whiteInk() > 0 && trayPixels().blackInk() == 0; }, 15s))
        << "white ink " << trayPixels().whiteInk() << ", black ink " << trayPixels().blackInk();
    EXPECT_LT(Clock::now() - start, 10s);
    shootTray("tray-turned-dark.png");
}

TEST_F(TrayLive, theStatusItemsSurviveTheSessionBusGoingAndComeBackWithIt) {
    writeSettings(R"({"onboardingDone": true, "openWindowAtLaunch": false})");
    startPortal(2);
    if (HasFatalFailure() || IsSkipped()) return;
    startTrayer();
    auto watcher = std::make_unique<FakeWatcher>(busAddress());
    app_ = startApp();
    ASSERT_TRUE(waitUntil([&] { return watcher->items().size() == 6; }, 60s)) << "items: " << watcher->items().size();

    // The bus goes: the app stays, and the XEmbed tray gets the icons.
    watcher.reset();
    portal_.stop();
    bus_.stop();
    fs::remove(home_ / "bus");
    ASSERT_TRUE(waitForIcons(6, 30s)) << "icons in the tray: " << trayIcons().size();
    EXPECT_TRUE(app_.running());

    // It comes back with a watcher: the items go to it again.
    bus_ = Child({"/usr/bin/dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + busAddress()},
                 environment());
    ASSERT_TRUE(waitUntil([&] { return fs::exists(home_ / "bus"); }, 20s)) << "the session bus did not start";
    watcher = std::make_unique<FakeWatcher>(busAddress());
    EXPECT_TRUE(waitUntil([&] { return watcher->items().size() == 6; }, 30s)) << "items: " << watcher->items().size();
    EXPECT_TRUE(waitUntil([&] { return trayIcons().empty(); }, 10s)) << "XEmbed icons left: " << trayIcons().size();
    EXPECT_TRUE(app_.running());
}

namespace {

class TrayPanelLive : public TrayLive, public ::testing::WithParamInterface<const char*> {};

TEST_P(TrayPanelLive, aPanelOpensInsideTheScreenOffTheTrayAndEscapeAClickElsewhereOrASecondClickClosesIt) {
    // Under a window manager that keeps the focus for its own windows, with trayer at the top or the bottom.
    const std::string edge = GetParam();
    writeSettings(R"({"onboardingDone": true, "openWindowAtLaunch": false})");
    startOpenbox();
    if (HasFatalFailure() || IsSkipped()) return;
    startTrayer(false, edge);
    app_ = startApp();
    ASSERT_TRUE(waitForIcons(6));
    const XWindow tray = *trayWindow();
    const XWindow strip = tray;
    const auto before = mappedTopLevels();
    const XWindow main = trayIcons().front();
    auto clickMain = [&] {
        run({"xdotool", "mousemove", std::to_string(main.x + 11), std::to_string(main.y + 11), "click", "1"});
    };
    auto panel = [&]() -> std::optional<XWindow> {
        for (const auto& id : mappedTopLevels())
            if (std::find(before.begin(), before.end(), id) == before.end())
                if (auto geometry = mappedGeometry(id)) return geometry;
        return std::nullopt;
    };
    auto inside = [&](const XWindow& w) {
        return w.x >= 0 && w.y >= 0 && w.x + w.width <= 1280 && w.y + w.height <= 800;
    };
    auto offTheTray = [&](const XWindow& w) {
        return w.x + w.width <= strip.x || strip.x + strip.width <= w.x || w.y + w.height <= strip.y ||
               strip.y + strip.height <= w.y;
    };
    auto describe = [](const XWindow& w) {
        return std::to_string(w.width) + "x" + std::to_string(w.height) + "+" + std::to_string(w.x) + "+" +
               std::to_string(w.y);
    };

    clickMain();
    ASSERT_TRUE(waitUntil([&] { return panel().has_value(); }, 20s)) << "no panel window was mapped";
    // Its content grows after it shows: each look at it, until it holds still, finds it in place.
    std::optional<XWindow> last;
    const auto settled = Clock::now() + 3s;
    while (Clock::now() < settled) {
        const auto now = panel();
        if (!now) break;
        EXPECT_TRUE(inside(*now)) << describe(*now);
        EXPECT_TRUE(offTheTray(*now)) << describe(*now) << " over the tray " << describe(tray);
        last = now;
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_TRUE(last.has_value()) << "the panel went by itself";
    EXPECT_GT(last->height, 300) << "the panel did not take its content's height";
    // It hangs next to the tray, away from the tray's edge.
    if (edge == "top")
        EXPECT_LE(last->y - (tray.y + tray.height), 2) << describe(*last);
    else
        EXPECT_LE(tray.y - (last->y + last->height), 2) << describe(*last);
    run({"import", "-window", "root", (screenshots() / ("tray-panel-" + edge + ".png")).string()});

    run({"xdotool", "key", "Escape"});
    EXPECT_TRUE(waitUntil([&] { return !panel(); }, 10s)) << "Escape left the panel open";

    clickMain();
    ASSERT_TRUE(waitUntil([&] { return panel().has_value(); }, 20s)) << "the panel did not open again";
    run({"xdotool", "mousemove", "100", "400", "click", "1"});
    EXPECT_TRUE(waitUntil([&] { return !panel(); }, 10s)) << "a click on the desktop left the panel open";

    clickMain();
    ASSERT_TRUE(waitUntil([&] { return panel().has_value(); }, 20s)) << "the panel did not open again";
    clickMain();
    EXPECT_TRUE(waitUntil([&] { return !panel(); }, 10s)) << "a second click on the icon left the panel open";
    // ...and did not open it again.
    std::this_thread::sleep_for(1s);
    EXPECT_FALSE(panel().has_value()) << "the second click opened the panel again";
}

INSTANTIATE_TEST_SUITE_P(Edges, TrayPanelLive, ::testing::Values("top", "bottom"));

} // namespace
