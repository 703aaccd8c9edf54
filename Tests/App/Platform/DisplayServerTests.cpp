// The one choice between X11 and the rest: what each display server allows, where a tray panel goes on it, and
// that the X11-only parts leave a live X server alone while the app's windows are elsewhere (as on Wayland,
// where the X server is XWayland).
#include "LiveProgram.hpp"
#include "Platform/DisplayServer.hpp"
#include "Platform/X11AppWindows.hpp"
#include "Platform/X11GlobalHotKey.hpp"
#include "Platform/X11OpenApps.hpp"
#include "Tray/PanelPopup.hpp"
#include "Waiting.hpp"
#include "XvfbServer.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

using namespace tavrix::app;
using namespace std::chrono_literals;
using Kind = DisplayServer::Kind;

// Only Wayland is without global coordinates, and only X11 and offscreen get the notch panel. The
// name is not matched by a bare prefix: "wayland-egl" counts as Wayland, "waylandx" does not. An
// unknown or empty name falls to Kind::other, which keeps coordinates but has no notch panel.
TEST(DisplayServer, thePlatformNameSaysWhatEachPartMayDo) {
    struct Case {
        const char* platform;
        Kind kind;
        bool globalCoordinates;
        bool notchPanel;
    } cases[] = {
        {"xcb", Kind::x11, true, true},
        {"wayland", Kind::wayland, false, false},
        {"wayland-egl", Kind::wayland, false, false},
        {"offscreen", Kind::offscreen, true, true},
        {"eglfs", Kind::other, true, false},
        {"waylandx", Kind::other, true, false},
        {"", Kind::other, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.platform);
        const Kind kind = DisplayServer::kindOf(QString::fromLatin1(c.platform));
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(DisplayServer::globalCoordinates(kind), c.globalCoordinates);
        EXPECT_EQ(DisplayServer::notchPanel(kind), c.notchPanel);
    }
}

// Near the right edge the panel is held on the screen: 1280 - 372 puts its left side at 908, and
// its top at 24 is the bottom of the 24 pixel high anchor. On Wayland the geometry stays nullopt
// for both anchors, so a stale pointer position cannot matter there. The X11 bypass flag is
// expected for Kind::x11 alone; offscreen gets the same popup without it.
TEST(DisplayServer, aTrayPanelHangsAtItsAnchorWhereThereAreCoordinatesAndIsLeftToTheCompositorOnWayland) {
    const QRect screen(0, 0, 1280, 800);
    const QSize size(372, 560);
    // The pointer was last seen over another window, far from the tray.
    const QRect stale(100, 700, 1, 1);
    struct Case {
        Kind server;
        QRect anchor;
        PanelPopup::Placement expected;
    } cases[] = {
        {Kind::x11,
         {1189, 0, 22, 24},
         {Qt::Popup | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint, QRect(908, 24, 372, 560), true, true}},
        {Kind::x11,
         stale,
         {Qt::Popup | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint, QRect(0, 41, 372, 560), true, true}},
        {Kind::offscreen,
         {1189, 0, 22, 24},
         {Qt::Popup | Qt::FramelessWindowHint, QRect(908, 24, 372, 560), true, false}},
        {Kind::wayland, {1189, 0, 22, 24}, {Qt::Window | Qt::FramelessWindowHint, std::nullopt, true, false}},
        {Kind::wayland, stale, {Qt::Window | Qt::FramelessWindowHint, std::nullopt, true, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.server));
        EXPECT_EQ(PanelPopup::placement(c.server, c.anchor, size, screen, screen), c.expected);
    }
}

namespace {

/// Points $DISPLAY somewhere for the test's span.
class DisplayVariable {
public:
    explicit DisplayVariable(const std::string& display) {
        // Copied into a string at once, because the setenv below may invalidate the pointer getenv
        // returned.
        if (const char* old = std::getenv("DISPLAY")) old_ = old;
        ::setenv("DISPLAY", display.c_str(), 1);
    }
    // A variable that was unset is unset again rather than left empty, since the two are different
    // states of the environment.
    ~DisplayVariable() {
        if (old_)
            ::setenv("DISPLAY", old_->c_str(), 1);
        else
            ::unsetenv("DISPLAY");
    }

private:
    // Empty when DISPLAY was not set at construction.
    std::optional<std::string> old_;
};

} // namespace

// A live server and a willing window come first, so that the zero and false results further down
// mean the X11 parts kept away, not that there was nothing to reach.
TEST(DisplayServer, offX11NoPartTalksToTheXServerInDISPLAY) {
    if (!std::filesystem::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_NE(DisplayServer::current(), Kind::x11) << "the test runs with the app's windows off X11";
    // With -noreset the server keeps its state when its last client disconnects; clients come and
    // go during this test.
    tavrix::test::Xvfb server("640x480x24", {"-noreset"});
    ASSERT_TRUE(server.ready()) << "Xvfb did not start";
    // Declared after the server, so DISPLAY gets its old value back before the server object is
    // destroyed.
    DisplayVariable display(server.display());

    // A window of another app that takes close requests, reachable when the server is named outright.
    tavrix::test::Child client({TAVRIX_X11_WINDOW_CLIENT, "window"},
                               {"DISPLAY=" + server.display(), "PATH=/usr/bin:/bin"});
    X11AppWindows named(server.display());
    // The close request is its own probe: it is repeated until it reaches a window, as the client
    // process needs time to start and show one.
    ASSERT_TRUE(tavrix::test::waitUntil([&] { return named.askToClose({client.pid()}) > 0; }, 20s))
        << "the client's window never showed";

    // The same question for the same process, but without a server name; only DISPLAY could lead
    // to the window now.
    EXPECT_EQ(X11AppWindows().askToClose({client.pid()}), 0) << "a window on $DISPLAY was asked to close";

    X11GlobalHotKey::setDisplay({});
    // Registering reports no result here, so whether a grab was made is asked through
    // isRegistered.
    X11GlobalHotKey::registerHotKey([] {});
    EXPECT_FALSE(X11GlobalHotKey::isRegistered()) << "the hot key was grabbed on $DISPLAY";
    X11GlobalHotKey::shutdown();

    EXPECT_FALSE(X11OpenApps::shared().start()) << "the open apps were counted on $DISPLAY";
    EXPECT_FALSE(X11OpenApps::shared().count());
    X11OpenApps::shared().stop();
}

// Null and empty variables count alike as unset. With no platform named, either display is enough;
// a named one needs its own variable, so "xcb" with only WAYLAND_DISPLAY set still fails. In a
// list such as "wayland;xcb" one usable entry is enough, and options after a colon, as in
// "xcb:no-grab", do not hide the platform. Platforms that need no display server, like offscreen,
// yield the empty string.
TEST(DisplayServer, noDisplayIsFoundOnlyWhenThePlatformNeedsOneThatIsNotNamed) {
    struct Case {
        const char* platform;
        const char* display;
        const char* wayland;
        const char* says; ///< empty: a display is there
    } cases[] = {
        {nullptr, nullptr, nullptr, "no display found: neither DISPLAY nor WAYLAND_DISPLAY is set"},
        {"", "", "", "no display found: neither DISPLAY nor WAYLAND_DISPLAY is set"},
        {nullptr, ":0", nullptr, ""},
        {nullptr, nullptr, "wayland-0", ""},
        {"xcb", nullptr, "wayland-0", "no display found: DISPLAY is not set (QT_QPA_PLATFORM=xcb)"},
        {"wayland", ":0", nullptr, "no display found: WAYLAND_DISPLAY is not set (QT_QPA_PLATFORM=wayland)"},
        {"wayland;xcb", ":0", nullptr, ""},
        {"xcb:no-grab", ":1", nullptr, ""},
        {"offscreen", nullptr, nullptr, ""},
        {"vnc", nullptr, nullptr, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DisplayServer::missingDisplay(c.platform, c.display, c.wayland), c.says)
            << (c.platform ? c.platform : "(unset)") << " " << (c.display ? c.display : "-") << " "
            << (c.wayland ? c.wayland : "-");
}

TEST(DisplayServer, theProgramWithoutADisplaySaysSoInOneLineAndExits1) {
    // The process id keeps the directories of test runs going on side by side apart.
    const std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("tavrix-nodisplay-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home);
    // Nothing but a home and a path: no DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM.
    const std::string command = "env -i HOME=" + home.string() + " PATH=/usr/bin:/bin '" + TAVRIX_APP_BINARY + "' 2>&1";
    // The command ends in 2>&1, so this one pipe carries both output streams and the text compared
    // below is all the program printed.
    FILE* out = ::popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string said;
    char buffer[512];
    // Reads until fread returns 0 at the end of the output, which comes when the program has
    // closed its end of the pipe.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;)
        said.append(buffer, n);
    // The result is a wait status, not an exit code: it has to pass WIFEXITED before WEXITSTATUS
    // means anything, and a program killed by a signal fails there.
    const int status = ::pclose(out);
    ASSERT_TRUE(WIFEXITED(status)) << said;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(said, "tavrix: no display found: neither DISPLAY nor WAYLAND_DISPLAY is set\n");
    EXPECT_TRUE(std::filesystem::is_empty(home)); // nothing made on the way out
    std::filesystem::remove_all(home);
}
