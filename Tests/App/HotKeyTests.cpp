// The X11 hot key on a private Xvfb server, pressed through XTest.
#include "Platform/GlobalHotKeyX11.hpp"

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

// POSIX leaves this declaration to the program. The server is started with the test's own
// environment.
extern char** environ;

using namespace tavrix::app;
using namespace std::chrono_literals;

namespace {

/// Xvfb on a free display number; stopped when the test ends.
class Xvfb {
public:
    // A failed start does not throw. It leaves ready_ false, and the test checks that before it
    // connects.
    Xvfb() {
        // The first number depends on the process id, so that test processes running side by side
        // tend to start apart: id 12345 begins at 70 + 45 = 115. The search ends at the first
        // server that starts.
        for (int n = 70 + getpid() % 100; n < 300 && pid_ <= 0; ++n) {
            // A socket or a lock file is enough to treat a number as taken.
            if (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)) ||
                std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock"))
                continue;
            display_ = ":" + std::to_string(n);
            std::string binary = "/usr/bin/Xvfb";
            std::vector<std::string> args{binary, display_, "-screen", "0", "640x480x24", "-nolisten", "tcp"};
            // These pointers lead into the strings of args, which must stay unchanged until the
            // spawn. The list has to end with a null pointer.
            std::vector<char*> argv;
            for (auto& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
            // The id is unspecified after a failed spawn, so it is set back to -1. The loop
            // condition and the destructor both rely on that.
            if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
            posix_spawn_file_actions_destroy(&actions);
        }
        // Wait for the server to take connections.
        auto deadline = std::chrono::steady_clock::now() + 10s;
        // A started process does not take connections yet, so the proof is a connection that
        // works. xcb_connect returns an object even on failure, and it has to be disconnected
        // either way.
        while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
            xcb_connection_t* c = xcb_connect(display_.c_str(), nullptr);
            bool ok = !xcb_connection_has_error(c);
            xcb_disconnect(c);
            if (ok) {
                ready_ = true;
                break;
            }
            std::this_thread::sleep_for(50ms);
        }
    }
    // Waiting after the signal reaps the child and makes sure the server is gone when the
    // destructor returns.
    ~Xvfb() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    bool ready() const { return ready_; }
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
    bool ready_ = false;
};

// Keycodes depend on the server's keyboard map, so the symbol is looked up there. The result is 0
// when the symbol or the reply is missing, which is no valid keycode since those start at 8.
std::uint8_t keycodeOf(xcb_connection_t* c, xcb_keysym_t wanted) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    int count = setup->max_keycode - setup->min_keycode + 1;
    auto* mapping = xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, setup->min_keycode, static_cast<std::uint8_t>(count)), nullptr);
    std::uint8_t result = 0;
    if (!mapping) return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping);
    // The table is flat, with one run of symbols per keycode. With 7 symbols per code and a lowest
    // code of 8, index 2 * 7 + 1 = 15 belongs to keycode 10. The first match ends both loops.
    for (int code = 0; code < count && !result; ++code)
        for (int k = 0; k < mapping->keysyms_per_keycode; ++k)
            if (syms[code * mapping->keysyms_per_keycode + k] == wanted) {
                result = static_cast<std::uint8_t>(setup->min_keycode + code);
                break;
            }
    std::free(mapping);
    return result;
}

/// Presses and releases Alt+Super+M through XTest.
void pressShortcut(xcb_connection_t* c) {
    const std::uint8_t alt = keycodeOf(c, 0xffe9), super = keycodeOf(c, 0xffeb), m = keycodeOf(c, 0x6d);
    // The modifiers go down before M and come up after it, so the press of M arrives with both
    // held.
    for (auto code : {alt, super, m})
        xcb_test_fake_input(c, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    for (auto code : {m, super, alt})
        xcb_test_fake_input(c, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); // a round trip: the server has them
}

// Runs for the full span even when events came early, which the check that nothing happens after
// unregistering needs.
void pump(std::chrono::milliseconds span) {
    auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(5ms);
    }
}

} // namespace

TEST(GlobalHotKeyX11, theShortcutRunsTheLatestActionOnceAndNothingAfterUnregistering) {
    if (!std::filesystem::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    Xvfb server;
    ASSERT_TRUE(server.ready()) << "Xvfb did not start";
    xcb_connection_t* keyboard = xcb_connect(server.display().c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(keyboard));

    // Set before the first registration, so the grab is made on the private server and not on the
    // user's desktop.
    GlobalHotKeyX11::setDisplay(server.display());
    int first = 0, second = 0;
    GlobalHotKeyX11::registerHotKey([&] { ++first; });
    GlobalHotKeyX11::registerHotKey([&] { ++second; }); // one grab, the newer action
    ASSERT_TRUE(GlobalHotKeyX11::isRegistered());
    pressShortcut(keyboard);
    pump(500ms);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);

    GlobalHotKeyX11::unregisterHotKey();
    pressShortcut(keyboard);
    pump(300ms);
    EXPECT_EQ(second, 1);

    GlobalHotKeyX11::registerHotKey([&] { ++second; });
    pressShortcut(keyboard);
    pump(500ms);
    EXPECT_EQ(second, 2);

    // The actions hold references to the local counters, so they are dropped here, while the
    // counters and the server still exist.
    GlobalHotKeyX11::shutdown();
    GlobalHotKeyX11::setDisplay({});
    xcb_disconnect(keyboard);
}
