// The real `tavrix` on a private X server (white root, no window manager) with a notch asked for through
// TAVRIX_NOTCH: the rest shape hangs at the top centre, and the pointer resting on it (moved through XTest)
// opens the panel, which grows under the notch. Skipped where Xvfb or trayer is missing.
#include "QmlHarness.hpp"
#include "Waiting.hpp"
#include "XvfbServer.hpp"

#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr int kScreenWidth = 1280;

/// The root window's pixels on `connection`, as an image.
QImage grabRoot(xcb_connection_t* connection, int height) {
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    auto* reply = xcb_get_image_reply(connection,
                                      xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0,
                                                    static_cast<std::uint16_t>(kScreenWidth),
                                                    static_cast<std::uint16_t>(height), ~0u),
                                      nullptr);
    if (!reply) return {};
    QImage image(xcb_get_image_data(reply), kScreenWidth, height, kScreenWidth * 4, QImage::Format_RGB32);
    QImage copy = image.copy();
    std::free(reply);
    return copy;
}

/// How many pixels of row `y` are not the white root.
int inkedWidth(const QImage& image, int y) {
    int n = 0;
    for (int x = 0; x < image.width(); ++x)
        n += (image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF ? 1 : 0;
    return n;
}

void movePointer(xcb_connection_t* connection, int x, int y) {
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    xcb_test_fake_input(connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, screen->root, static_cast<std::int16_t>(x),
                        static_cast<std::int16_t>(y), 0);
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr)); // a round trip
}

} // namespace

TEST(NotchLive, theRestShapeHangsAtTheTopCentreAndOpensUnderThePointer) {
    for (const char* tool : {"/usr/bin/Xvfb", "/usr/bin/trayer"})
        if (!fs::exists(tool)) GTEST_SKIP() << tool << " is not installed";
    ASSERT_TRUE(fs::exists(TAVRIX_APP_BINARY)) << TAVRIX_APP_BINARY;
    tavrix::test::Xvfb server("1280x800x24", {"-wr"});
    ASSERT_TRUE(server.ready()) << "Xvfb did not start";

    char folder[] = "/tmp/tavrix-notch-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const fs::path home = folder;
    for (const char* sub : {"config/Tavrix", "data", "runtime"}) fs::create_directories(home / sub);
    ::chmod((home / "runtime").c_str(), 0700);
    std::ofstream(home / "config/Tavrix/settings.json") << R"({"onboardingDone": true, "openWindowAtLaunch": false})";

    std::vector<std::string> env;
    for (char** v = environ; *v; ++v) {
        const std::string var = *v;
        bool drop = false;
        for (const char* prefix : {"DISPLAY=", "WAYLAND_DISPLAY=", "XDG_", "QT_", "HOME=", "DBUS_SESSION_BUS_ADDRESS="})
            drop = drop || var.rfind(prefix, 0) == 0;
        if (!drop) env.push_back(var);
    }
    for (const std::string& var :
         {"DISPLAY=" + server.display(), "HOME=" + home.string(), "XDG_CONFIG_HOME=" + (home / "config").string(),
          "XDG_DATA_HOME=" + (home / "data").string(), "XDG_RUNTIME_DIR=" + (home / "runtime").string(),
          std::string("QT_QPA_PLATFORM=xcb"), "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (home / "no-bus").string(),
          std::string("TAVRIX_NOTCH=200x32")})
        env.push_back(var);
    std::vector<char*> vars;
    for (auto& v : env) vars.push_back(v.data());
    vars.push_back(nullptr);
    auto spawn = [&](std::vector<std::string> argv) {
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        if (!std::getenv("TAVRIX_LIVE_VERBOSE")) posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        if (::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), vars.data()) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    };
    auto stop = [](pid_t pid) {
        if (pid <= 0) return;
        ::kill(pid, SIGTERM);
        int status = 0;
        for (int i = 0; i < 100 && ::waitpid(pid, &status, WNOHANG) == 0; ++i) std::this_thread::sleep_for(30ms);
        if (::waitpid(pid, &status, WNOHANG) == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
    };
    // A tray host at the bottom keeps the main window shut at launch and the top of the screen free.
    const pid_t tray = spawn({"trayer", "--edge", "bottom", "--widthtype", "request", "--height", "24"});
    std::this_thread::sleep_for(1500ms);
    const pid_t app = spawn({TAVRIX_APP_BINARY});
    ASSERT_GT(app, 0);

    xcb_connection_t* x = xcb_connect(server.display().c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(x));
    const QString shots = tavrix::test::screenshotFolder() + QStringLiteral("/notch");
    QDir().mkpath(shots);

    // At rest: a black shape as wide as the notch and both wings, 32 high, at the top centre.
    QImage rest;
    const bool mapped = tavrix::test::waitUntil(
        [&] {
            rest = grabRoot(x, 340);
            return inkedWidth(rest, 2) > 200;
        },
        20s);
    EXPECT_TRUE(mapped) << "no notch at the top";
    std::this_thread::sleep_for(500ms);
    rest = grabRoot(x, 340);
    rest.save(shots + QStringLiteral("/xvfb-rest-light.png"));
    EXPECT_NEAR(inkedWidth(rest, 2), 380, 12);
    EXPECT_EQ(inkedWidth(rest, 40), 0); // nothing below the notch's height
    EXPECT_EQ(rest.pixel(kScreenWidth / 2, 2) & 0xFFFFFF, 0u);

    // The pointer resting on the notch opens the panel: 620 wide, 306 high, under the notch.
    movePointer(x, kScreenWidth / 2, 10);
    QImage open;
    EXPECT_TRUE(tavrix::test::waitUntil(
        [&] {
            open = grabRoot(x, 340);
            return inkedWidth(open, 300) > 500;
        },
        5s))
        << "the panel did not open";
    std::this_thread::sleep_for(600ms);
    open = grabRoot(x, 340);
    open.save(shots + QStringLiteral("/xvfb-open-light.png"));
    EXPECT_NEAR(inkedWidth(open, 150), 620, 12);
    EXPECT_EQ(inkedWidth(open, 320), 0);

    // Leaving closes it again.
    movePointer(x, 20, 700);
    EXPECT_TRUE(tavrix::test::waitUntil([&] { return inkedWidth(grabRoot(x, 340), 150) == 0; }, 5s)) << "the panel did not close";

    xcb_disconnect(x);
    stop(app);
    stop(tray);
    fs::remove_all(home);
}
