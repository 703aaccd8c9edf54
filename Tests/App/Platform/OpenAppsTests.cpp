// The open-app count: the rule over client windows, and the window manager's list on a private Xvfb server.
#include "Platform/X11OpenApps.hpp"
#include "QmlHarness.hpp"
#include "XvfbServer.hpp"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace tavrix::app;
using namespace std::string_literals;

namespace {

// Creates the atom when the server does not know the name yet (the 0 argument), which a fresh
// server without a window manager needs. The reply belongs to the caller and is freed here; a
// failed request gives XCB_ATOM_NONE.
xcb_atom_t intern(xcb_connection_t* c, const char* name) {
    auto* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// xcb only queues requests. Waiting for any reply sends the queue and returns after the server has
// handled everything before it, so earlier property changes are in place.
void sync(xcb_connection_t* c) {
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

} // namespace

TEST(OpenApps, countsDistinctClassesOfNormalTaskbarWindowsButOurs) {
    // By default a window is one that counts: normal, on the taskbar and with no known process id.
    auto window = [](std::optional<std::string> cls, bool normal = true, bool skip = false,
                     std::optional<std::uint32_t> pid = std::nullopt) {
        return ClientWindow{cls, normal, skip, pid};
    };
    struct Case {
        std::vector<ClientWindow> windows;
        std::int64_t count;
    };
    const Case cases[] = {
        {{}, 0},
        {{window("Editor"), window("Editor"), window("Player")}, 2},
        {{window("Editor"), window("Dock", false), window("Tray", true, true)}, 1},
        {{window("Editor", true, false, 42), window("Tavrix", true, false, 7)}, 1}, // pid 7 is ours
        {{window(std::nullopt), window("Editor")}, 1},                              // no class: skipped
    };
    for (const Case& c : cases)
        EXPECT_EQ(countOpenApps(c.windows, 7), c.count);
    // The property holds two zero-terminated strings, instance then class, and only the class is
    // returned. The s suffix keeps the inner zeros, where a plain literal would end at the first.
    EXPECT_EQ(parseWindowClass("editor\0Editor\0"s), "Editor");
    EXPECT_EQ(parseWindowClass("editor\0Editor"s), "Editor");
    EXPECT_EQ(parseWindowClass("editor"), std::nullopt);
    // An empty class is no class, just like a missing one.
    EXPECT_EQ(parseWindowClass("editor\0\0"s), std::nullopt);
    EXPECT_EQ(parseWindowClass(""), std::nullopt);
}

TEST(OpenAppsLive, followsTheClientListOnTheRootWindow) {
    tavrix::test::Xvfb server;
    if (server.display().empty()) GTEST_SKIP() << "Xvfb did not start";
    xcb_connection_t* c = xcb_connect(server.display().c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_atom_t list = intern(c, "_NET_CLIENT_LIST"), state = intern(c, "_NET_WM_STATE"),
                     skip = intern(c, "_NET_WM_STATE_SKIP_TASKBAR");
    // The windows are never mapped and carry no window type, yet they count: being on the list is
    // what matters, and no type passes as normal.
    auto make = [&](const std::string& wmClass, bool skipTaskbar) {
        xcb_window_t w = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, 0, nullptr);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            static_cast<std::uint32_t>(wmClass.size()), wmClass.data());
        if (skipTaskbar) xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, state, XCB_ATOM_ATOM, 32, 1, &skip);
        return w;
    };
    std::vector<xcb_window_t> windows{make("a\0Editor\0"s, false), make("b\0Editor\0"s, false),
                                      make("c\0Player\0"s, false), make("d\0Panel\0"s, true)};
    auto setList = [&](const std::vector<xcb_window_t>& ids) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, list, XCB_ATOM_WINDOW, 32,
                            static_cast<std::uint32_t>(ids.size()), ids.data());
        // Without this the change could still sit in the client's queue while the test waits for
        // its effect.
        sync(c);
    };

    // The watcher is shared by the whole process and outlives this test, so it is stopped at the
    // end, before the server goes away.
    X11OpenApps& apps = X11OpenApps::shared();
    ASSERT_TRUE(apps.start(server.display()));
    EXPECT_EQ(apps.count(), std::nullopt); // no window manager keeps a list yet
    setList(windows);
    tavrix::test::pump(150);
    // Two Editor windows make one class, Player is the second, and Panel asks to be left off the
    // taskbar.
    EXPECT_EQ(apps.count(), 2);
    setList({windows[0], windows[1], windows[3]});
    tavrix::test::pump(150);
    EXPECT_EQ(apps.count(), 1);
    xcb_destroy_window(c, windows[1]); // gone while still listed: skipped
    // One connection's requests are handled in order, so the window is already destroyed when the
    // list naming it arrives. Only Player remains.
    setList({windows[1], windows[2]});
    tavrix::test::pump(150);
    EXPECT_EQ(apps.count(), 1);
    xcb_delete_property(c, screen->root, list);
    sync(c);
    tavrix::test::pump(150);
    // A removed list gives no count rather than 0: unknown is kept apart from no open apps.
    EXPECT_EQ(apps.count(), std::nullopt);
    apps.stop();
    xcb_disconnect(c);
}
