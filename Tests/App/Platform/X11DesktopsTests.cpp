// Moving a window to the current desktop, on a private Xvfb server where the test plays the window manager.
#include "Platform/X11Desktops.hpp"
#include "XvfbServer.hpp"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

using namespace tavrix::app;

namespace {

// Interns the name with only_if_exists at 0, so the server creates an atom it does not have yet.
// The call blocks for the reply, and a failed request yields XCB_ATOM_NONE.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    auto* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return a;
}

// Writes one 32-bit item in place of any earlier value. The focus query is only a round trip: the
// server handles one connection's requests in order, so once its reply is here the property is set
// for other connections too.
void setCardinal(xcb_connection_t* c, xcb_window_t window, const char* name, std::uint32_t value) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom(c, name), XCB_ATOM_CARDINAL, 32, 1, &value);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

/// The desktop asked for in the first _NET_WM_DESKTOP client message for `window` the window manager got.
std::optional<std::uint32_t> requestedDesktop(xcb_connection_t* wm, xcb_window_t window) {
    // Once this reply has arrived, the events the server sent to this connection before it can be
    // read by the polling below.
    std::free(xcb_get_input_focus_reply(wm, xcb_get_input_focus(wm), nullptr));
    const xcb_atom_t type = atom(wm, "_NET_WM_DESKTOP");
    std::optional<std::uint32_t> desktop;
    while (xcb_generic_event_t* event = xcb_poll_for_event(wm)) {
        // The top bit marks events that came through SendEvent, as client messages do, so it is
        // masked off before comparing.
        if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
            // Only the first match is kept, yet the loop runs on until the queue is empty, so
            // nothing left over can be taken for the next case's answer.
            if (!desktop && message->type == type && message->window == window) desktop = message->data.data32[0];
        }
        std::free(event);
    }
    return desktop;
}

} // namespace

TEST(X11Desktops, aWindowIsAskedOntoTheCurrentDesktopOnlyWhenItIsElsewhere) {
    if (!std::filesystem::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    tavrix::test::Xvfb server;
    ASSERT_TRUE(server.ready()) << "Xvfb did not start";

    // The window manager's connection listens for requests on the root window; the app's sends them.
    xcb_connection_t* wm = xcb_connect(server.display().c_str(), nullptr);
    xcb_connection_t* app = xcb_connect(server.display().c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(wm));
    ASSERT_FALSE(xcb_connection_has_error(app));
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(wm)).data;
    const xcb_window_t root = screen->root;
    // Requests to a window manager are sent to the root with these event masks. Only one client at
    // a time may select SubstructureRedirect on a window, so this needs a server without another
    // window manager.
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(wm, root, XCB_CW_EVENT_MASK, &mask);
    const xcb_window_t window = xcb_generate_id(app);
    xcb_create_window(app, XCB_COPY_FROM_PARENT, window, root, 0, 0, 100, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, 0, nullptr);
    xcb_flush(app);

    // An empty desktop means the property is absent; an empty `requested` means that no message
    // may arrive and the call must answer false.
    struct Case {
        const char* name;
        std::optional<std::uint32_t> currentDesktop;
        std::optional<std::uint32_t> windowDesktop;
        std::optional<std::uint32_t> requested;
    };
    // In the second case the current desktop is 2 and the window is on 0, so a message carrying 2
    // is expected. 0xFFFFFFFF is the value for a window shown on all desktops, which needs no
    // move.
    const Case cases[] = {
        {"no window manager desktops", std::nullopt, std::nullopt, std::nullopt},
        {"on another desktop", 2, 0, 2},
        {"not placed yet", 1, std::nullopt, 1},
        {"already there", 3, 3, std::nullopt},
        {"on every desktop", 1, 0xFFFFFFFF, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both properties outlive a case. Without the deletes, "not placed yet" would still find
        // the window on desktop 0 from the case before it.
        xcb_delete_property(wm, root, atom(wm, "_NET_CURRENT_DESKTOP"));
        xcb_delete_property(wm, window, atom(wm, "_NET_WM_DESKTOP"));
        if (c.currentDesktop) setCardinal(wm, root, "_NET_CURRENT_DESKTOP", *c.currentDesktop);
        if (c.windowDesktop) setCardinal(wm, window, "_NET_WM_DESKTOP", *c.windowDesktop);
        requestedDesktop(wm, window); // drop what came before

        EXPECT_EQ(X11Desktops::moveToCurrent(app, root, window), c.requested.has_value());
        // A round trip on the app's connection: the server has handled its request before the window manager looks.
        std::free(xcb_get_input_focus_reply(app, xcb_get_input_focus(app), nullptr));
        EXPECT_EQ(requestedDesktop(wm, window), c.requested);
    }

    EXPECT_FALSE(X11Desktops::moveToCurrent(nullptr, root, window));
    xcb_disconnect(app);
    xcb_disconnect(wm);
}
