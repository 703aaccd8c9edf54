// The one choice between X11 and the rest: what each display server allows, where a tray panel goes on it, and
// that the X11-only parts leave a live X server alone while the app's windows are elsewhere (as on Wayland,
// where the X server is XWayland).
#include "LiveProgram.hpp"
#include "Platform/DisplayServer.hpp"
#include "Platform/GlobalHotKeyX11.hpp"
#include "Platform/OpenAppsX11.hpp"
#include "Platform/X11AppWindows.hpp"
#include "Tray/PanelPopup.hpp"
#include "Waiting.hpp"
#include "XvfbServer.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

using namespace tavrix::app;
using namespace std::chrono_literals;
using Kind = DisplayServer::Kind;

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
        if (const char* old = std::getenv("DISPLAY")) old_ = old;
        ::setenv("DISPLAY", display.c_str(), 1);
    }
    ~DisplayVariable() {
        if (old_) ::setenv("DISPLAY", old_->c_str(), 1);
        else ::unsetenv("DISPLAY");
    }

private:
    std::optional<std::string> old_;
};

} // namespace

TEST(DisplayServer, offX11NoPartTalksToTheXServerInDISPLAY) {
    if (!std::filesystem::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_NE(DisplayServer::current(), Kind::x11) << "the test runs with the app's windows off X11";
    tavrix::test::Xvfb server("640x480x24", {"-noreset"});
    ASSERT_TRUE(server.ready()) << "Xvfb did not start";
    DisplayVariable display(server.display());

    // A window of another app that takes close requests, reachable when the server is named outright.
    tavrix::test::Child client({TAVRIX_X11_WINDOW_CLIENT, "window"}, {"DISPLAY=" + server.display(), "PATH=/usr/bin:/bin"});
    X11AppWindows named(server.display());
    ASSERT_TRUE(tavrix::test::waitUntil([&] { return named.askToClose({client.pid()}) > 0; }, 20s))
        << "the client's window never showed";

    EXPECT_EQ(X11AppWindows().askToClose({client.pid()}), 0) << "a window on $DISPLAY was asked to close";

    GlobalHotKeyX11::setDisplay({});
    GlobalHotKeyX11::registerHotKey([] {});
    EXPECT_FALSE(GlobalHotKeyX11::isRegistered()) << "the hot key was grabbed on $DISPLAY";
    GlobalHotKeyX11::shutdown();

    EXPECT_FALSE(OpenAppsX11::shared().start()) << "the open apps were counted on $DISPLAY";
    EXPECT_FALSE(OpenAppsX11::shared().count());
    OpenAppsX11::shared().stop();
}
