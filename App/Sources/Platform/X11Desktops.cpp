/*
 * Reads desktop numbers from window properties and asks the window manager to move a window to the
 * current desktop. The Qt overload borrows the application's own X connection and hands over to
 * the overload that does the work, so nothing here opens or closes a connection. Each property
 * read waits for the server, while the move request is only sent, and the window manager decides
 * what happens to it.
 */
#include "Platform/X11Desktops.hpp"

#include "Platform/DisplayServer.hpp"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace tavrix::app::X11Desktops {

namespace {

constexpr std::uint32_t kAllDesktops = 0xFFFFFFFF;

// Looks the name up without creating it: a name no client has ever used gives XCB_ATOM_NONE, which
// lets the caller stop early.
xcb_atom_t atom(xcb_connection_t* c, std::string_view name) {
    auto* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, static_cast<std::uint16_t>(name.size()), name.data()), nullptr);
    if (!reply) return XCB_ATOM_NONE;
    const xcb_atom_t a = reply->atom;
    std::free(reply);
    return a;
}

std::optional<std::uint32_t> cardinal(xcb_connection_t* c, std::uint32_t window, std::string_view name) {
    const xcb_atom_t property = atom(c, name);
    if (property == XCB_ATOM_NONE) return std::nullopt;
    auto* reply = xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    if (!reply) return std::nullopt;
    std::optional<std::uint32_t> value;
    // A missing property, or one of another type, comes back with no value bytes, so the length
    // test rejects it before the copy.
    if (reply->format == 32 && xcb_get_property_value_length(reply) >= 4) {
        std::uint32_t v = 0;
        std::memcpy(&v, xcb_get_property_value(reply), sizeof v);
        value = v;
    }
    std::free(reply);
    return value;
}

} // namespace

std::optional<std::uint32_t> current(xcb_connection_t* connection, std::uint32_t root) {
    if (!connection) return std::nullopt;
    return cardinal(connection, root, "_NET_CURRENT_DESKTOP");
}

std::optional<std::uint32_t> of(xcb_connection_t* connection, std::uint32_t window) {
    if (!connection) return std::nullopt;
    return cardinal(connection, window, "_NET_WM_DESKTOP");
}

bool moveToCurrent(xcb_connection_t* connection, std::uint32_t root, std::uint32_t window) {
    const auto desktop = current(connection, root);
    if (!desktop) return false;
    const auto now = of(connection, window);
    // With the current desktop 2, a window on 2 or on all desktops is left alone and one on 0 is
    // sent to 2. A window with no desktop property is still asked for.
    if (now && (*now == *desktop || *now == kAllDesktops)) return false;

    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom(connection, "_NET_WM_DESKTOP");
    event.data.data32[0] = *desktop;
    event.data.data32[1] = 1; // a request from an ordinary application
    // Sent to the root with the substructure masks, because the window manager listens there; the
    // window itself is only named in the event.
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
    // Pushes the request out without waiting, so true means sent, not moved.
    xcb_flush(connection);
    return true;
}

bool moveToCurrent(QWindow* window) {
    if (!window || !DisplayServer::x11()) return false;
    // Null when Qt does not run on its X11 platform, and then there is no connection to borrow.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return false;
    xcb_connection_t* connection = x11->connection();
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen) return false;
    return moveToCurrent(connection, screen->root, static_cast<std::uint32_t>(window->winId()));
}

} // namespace tavrix::app::X11Desktops
