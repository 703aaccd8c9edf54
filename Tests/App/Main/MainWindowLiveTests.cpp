// The real `tavrix` program's main window on a private X server: kept open through live samples, closed the way a
// window manager closes it and shown again by a second start, twice. Skipped where Xvfb or xdotool is missing.
#include "LiveProgram.hpp"
#include "Waiting.hpp"
#include "XvfbServer.hpp"

#include <xcb/xcb.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

using tavrix::test::Child;
using tavrix::test::onPath;

class MainWindowLive : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool"})
            if (!onPath(tool)) GTEST_SKIP() << tool << " is not installed";
        ASSERT_TRUE(fs::exists(TAVRIX_APP_BINARY)) << TAVRIX_APP_BINARY;
        ASSERT_TRUE(server_.ready()) << "Xvfb did not start";
        char folder[] = "/tmp/tavrix-main-live-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        home_ = folder;
        for (const char* sub : {"config/Tavrix", "data", "runtime"})
            fs::create_directories(home_ / sub);
        ::chmod((home_ / "runtime").c_str(), 0700);
        // Samples every second, whatever the power source.
        std::ofstream(home_ / "config/Tavrix/settings.json")
            << R"({"onboardingDone": true, "refreshSeconds": 1, "slowOnBattery": false, "lastSection": "overview"})";
        x_ = xcb_connect(server_.display().c_str(), nullptr);
        ASSERT_FALSE(xcb_connection_has_error(x_));
    }
    void TearDown() override {
        if (x_) xcb_disconnect(x_);
        if (!home_.empty()) fs::remove_all(home_);
    }

    std::vector<std::string> environment() const {
        std::vector<std::string> env;
        for (char** v = environ; *v; ++v) {
            const std::string var = *v;
            bool drop = false;
            for (const char* prefix : {"DISPLAY=", "WAYLAND_DISPLAY=", "XDG_", "QT_",
                                       "HOME=", "DBUS_SESSION_BUS_ADDRESS=", "TAVRIX_SCREENSHOT_DIR="})
                drop = drop || var.rfind(prefix, 0) == 0;
            if (!drop) env.push_back(var);
        }
        env.push_back("DISPLAY=" + server_.display());
        env.push_back("HOME=" + home_.string());
        env.push_back("XDG_CONFIG_HOME=" + (home_ / "config").string());
        env.push_back("XDG_DATA_HOME=" + (home_ / "data").string());
        env.push_back("XDG_RUNTIME_DIR=" + (home_ / "runtime").string());
        env.push_back("QT_QPA_PLATFORM=xcb");
        // A bus that is not there: the program runs without one, and leaves the test buses alone.
        env.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + (home_ / "bus").string());
        return env;
    }

    /// The viewable main window's id, if one is shown.
    std::optional<xcb_window_t> mainWindow() const {
        const std::string command =
            "DISPLAY=" + server_.display() + " xdotool search --onlyvisible --name '^Tavrix$' 2>/dev/null";
        std::string out;
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            char buffer[256];
            for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
                out.append(buffer, n);
            ::pclose(pipe);
        }
        std::stringstream ids(out);
        unsigned long id = 0;
        if (ids >> id) return static_cast<xcb_window_t>(id);
        return std::nullopt;
    }

    xcb_atom_t atom(const char* name) const {
        auto* reply = xcb_intern_atom_reply(
            x_, xcb_intern_atom(x_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return a;
    }

    /// Asks the window to close as a window manager's close button does (WM_DELETE_WINDOW).
    void askToClose(xcb_window_t window) const {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = atom("WM_PROTOCOLS");
        message.data.data32[0] = atom("WM_DELETE_WINDOW");
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(x_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        xcb_flush(x_);
    }

    tavrix::test::Xvfb server_{"1280x900x24"};
    fs::path home_;
    xcb_connection_t* x_ = nullptr;
};

} // namespace

TEST_F(MainWindowLive, theWindowOutlastsSamplesAndTwoClosesAndShowings) {
    Child app({TAVRIX_APP_BINARY}, environment());
    // Without a tray the main window opens at launch.
    ASSERT_TRUE(tavrix::test::waitUntil([&] { return mainWindow().has_value(); }, 20s)) << "no main window";

    // Three turns or more at one a second, the Overview's cards and table rebuilt each time.
    EXPECT_FALSE(tavrix::test::waitUntil([&] { return !app.running(); }, 3500ms))
        << "the program ended with the window open";
    ASSERT_TRUE(app.running());
    ASSERT_TRUE(mainWindow().has_value()) << "the main window went away";

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        askToClose(*mainWindow());
        ASSERT_TRUE(tavrix::test::waitUntil([&] { return !mainWindow().has_value(); }, 5s))
            << "the window did not close";
        EXPECT_FALSE(tavrix::test::waitUntil([&] { return !app.running(); }, 1500ms))
            << "the program ended with its window closed";
        ASSERT_TRUE(app.running());

        // A second start hands over to the first, which shows its window again.
        Child second({TAVRIX_APP_BINARY}, environment());
        EXPECT_EQ(second.wait(15s), std::optional<int>(0));
        ASSERT_TRUE(tavrix::test::waitUntil([&] { return mainWindow().has_value(); }, 10s))
            << "the window did not come back";
        EXPECT_FALSE(tavrix::test::waitUntil([&] { return !app.running(); }, 2500ms))
            << "the program ended after showing again";
        ASSERT_TRUE(app.running());
        EXPECT_TRUE(mainWindow().has_value());
    }
}
