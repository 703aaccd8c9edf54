// The X11 hot key on a private Xvfb server, pressed through XTest.
#include "Platform/X11GlobalHotKey.hpp"
#include "XvfbServer.hpp"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace tavrix::app;
using tavrix::test::Xvfb;
using namespace std::chrono_literals;

namespace {

// Looks the keysym up in the server's own keyboard mapping, since keycodes depend on the layout.
// Returns 0 when it is not found or the reply is missing; X keycodes start at 8, so 0 is never a
// real key.
std::uint8_t keycodeOf(xcb_connection_t* c, xcb_keysym_t wanted) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    // Both ends are included: keycodes 8 to 255 make 248 rows.
    int count = setup->max_keycode - setup->min_keycode + 1;
    auto* mapping = xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, setup->min_keycode, static_cast<std::uint8_t>(count)), nullptr);
    std::uint8_t result = 0;
    if (!mapping) return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping);
    for (int code = 0; code < count && !result; ++code)
        for (int k = 0; k < mapping->keysyms_per_keycode; ++k)
            if (syms[code * mapping->keysyms_per_keycode + k] == wanted) {
                // Rows count from min_keycode, so row 50 with a minimum of 8 is keycode 58. A
                // nonzero result also ends the outer loop.
                result = static_cast<std::uint8_t>(setup->min_keycode + code);
                break;
            }
    // xcb hands the reply over to the caller, and syms points into it, so it is freed only after
    // the search.
    std::free(mapping);
    return result;
}

/// Presses and releases Alt+Super+M through XTest.
void pressShortcut(xcb_connection_t* c) {
    const std::uint8_t alt = keycodeOf(c, 0xffe9), super = keycodeOf(c, 0xffeb), m = keycodeOf(c, 0x6d);
    // The modifiers go down first, so that they are already held when M arrives; the releases run
    // in the opposite order.
    for (auto code : {alt, super, m})
        xcb_test_fake_input(c, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    for (auto code : {m, super, alt})
        xcb_test_fake_input(c, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); // a round trip: the server has them
}

// Runs for the whole span with no early exit, so it serves both to let a press arrive and to show
// that none does.
void pump(std::chrono::milliseconds span) {
    auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(5ms);
    }
}

} // namespace

TEST(X11GlobalHotKey, theShortcutRunsTheLatestActionOnceAndNothingAfterUnregistering) {
    if (!std::filesystem::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    Xvfb server;
    ASSERT_TRUE(server.ready()) << "Xvfb did not start";
    // A connection of the test's own, so the key presses come from a different client than the hot
    // key's.
    xcb_connection_t* keyboard = xcb_connect(server.display().c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(keyboard));

    X11GlobalHotKey::setDisplay(server.display());
    int first = 0, second = 0;
    X11GlobalHotKey::registerHotKey([&] { ++first; });
    // With two registrations before one press, first staying 0 shows the action was replaced, and
    // second being 1 shows the press was delivered once.
    X11GlobalHotKey::registerHotKey([&] { ++second; }); // one grab, the newer action
    ASSERT_TRUE(X11GlobalHotKey::isRegistered());
    pressShortcut(keyboard);
    pump(500ms);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);

    X11GlobalHotKey::unregisterHotKey();
    // The same press as before; the wait gives a leftover grab time to show itself.
    pressShortcut(keyboard);
    pump(300ms);
    EXPECT_EQ(second, 1);

    X11GlobalHotKey::registerHotKey([&] { ++second; });
    pressShortcut(keyboard);
    pump(500ms);
    EXPECT_EQ(second, 2);

    // Shut down while the private server still runs, then forget its name: both calls act on
    // static state that outlasts this test, while the server ends with it.
    X11GlobalHotKey::shutdown();
    X11GlobalHotKey::setDisplay({});
    xcb_disconnect(keyboard);
}
