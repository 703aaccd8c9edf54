/*
 * Finds the top-level windows that belong to given processes and either counts them or asks them
 * to close, over a private X connection that lasts for one call. Both public calls run the same
 * routine, which resolves atoms, looks for a live window manager, gathers candidate windows, reads
 * their properties and passes them to a filter that needs no display. Only then do the two part:
 * counting returns at once, while asking sends one message per chosen window. Requests are sent in
 * batches before their replies are read, so the number of waits does not grow with the number of
 * windows.
 */
#include "Platform/X11AppWindows.hpp"

#include "Platform/DisplayServer.hpp"
#include "Platform/XcbReply.hpp"

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include <limits.h>
#include <unistd.h>

namespace tavrix::app {

namespace {

template <class T> using Reply = XcbReply<T>;

// Caps both the root's children looked at and the 32-bit words read from a list property, so a
// huge list is cut rather than read whole.
constexpr std::uint32_t kMaxWindows = 4096;

// Used as indexes into the name and atom arrays, so the order here must match kAtomNames, and
// atomCount must stay last to give their size.
enum Atom {
    supportingCheck,
    supported,
    clientList,
    closeWindow,
    wmPid,
    protocols,
    deleteWindow,
    clientMachine,
    atomCount
};
constexpr std::array<std::string_view, atomCount> kAtomNames{
    "_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED",   "_NET_CLIENT_LIST",
    "_NET_CLOSE_WINDOW",        "_NET_WM_PID",      "WM_PROTOCOLS",
    "WM_DELETE_WINDOW",         "WM_CLIENT_MACHINE"};

// A missing property, another type or another format all give an empty list, so callers need no
// separate error path. The value length is in bytes: 12 bytes give 3 values.
std::vector<std::uint32_t> values32(const xcb_get_property_reply_t* reply, xcb_atom_t type) {
    std::vector<std::uint32_t> out;
    if (!reply || reply->type != type || reply->format != 32) return out;
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    out.assign(data, data + xcb_get_property_value_length(reply) / 4);
    return out;
}

// Only sends the request; the caller collects the reply by the cookie. `words` counts 32-bit
// units, so 64 allows 64 atoms or 256 bytes of text.
xcb_get_property_cookie_t property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name, xcb_atom_t type,
                                   std::uint32_t words) {
    return xcb_get_property(c, 0, window, name, type, 0, words);
}

/// The one window both the root window and itself name as the window manager's check window.
bool windowManagerRuns(xcb_connection_t* c, xcb_window_t root, xcb_atom_t check) {
    Reply<xcb_get_property_reply_t> onRoot(
        xcb_get_property_reply(c, property(c, root, check, XCB_ATOM_WINDOW, 1), nullptr));
    auto named = values32(onRoot.get(), XCB_ATOM_WINDOW);
    if (named.empty()) return false;
    // The root's property can outlive the manager that set it. The named window must therefore
    // still exist and name itself; a failed read gives an empty list and counts as no manager.
    Reply<xcb_get_property_reply_t> onItself(
        xcb_get_property_reply(c, property(c, named[0], check, XCB_ATOM_WINDOW, 1), nullptr));
    auto again = values32(onItself.get(), XCB_ATOM_WINDOW);
    return !again.empty() && again[0] == named[0];
}

/// The root window's children that are shown and left to a window manager (not override-redirect).
std::vector<std::uint32_t> shownChildren(xcb_connection_t* c, xcb_window_t root) {
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
    if (!tree) return {};
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int n = std::min<int>(xcb_query_tree_children_length(tree.get()), kMaxWindows);
    // All attribute requests go out before the first reply is awaited, so the children cost about
    // one round trip together instead of one each.
    std::vector<xcb_get_window_attributes_cookie_t> cookies;
    for (int i = 0; i < n; ++i)
        cookies.push_back(xcb_get_window_attributes(c, children[i]));
    std::vector<std::uint32_t> shown;
    for (int i = 0; i < n; ++i) {
        Reply<xcb_get_window_attributes_reply_t> a(xcb_get_window_attributes_reply(c, cookies[i], nullptr));
        // A child destroyed since the tree was read gives a null reply and is passed over.
        if (a && a->map_state == XCB_MAP_STATE_VIEWABLE && !a->override_redirect) shown.push_back(children[i]);
    }
    return shown;
}

std::string hostName() {
    // Zero-filled and one byte longer than the length passed on, so the name stays terminated even
    // if it is cut.
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

// Queues a 32-bit client message whose remaining data words are zero. `to` receives the event
// while `window` is the one it is about; the two differ when the request goes through the root.
void send(xcb_connection_t* c, xcb_window_t to, std::uint32_t mask, xcb_window_t window, xcb_atom_t type,
          std::array<std::uint32_t, 2> data) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    event.data.data32[0] = data[0];
    event.data.data32[1] = data[1];
    xcb_send_event(c, 0, to, mask, reinterpret_cast<const char*>(&event));
}

} // namespace

// Works on plain data, without a display. With pids {41} and host "a", a deletable window of pid
// 41 is kept if its machine is "a" or unset, and dropped if it is "b".
std::vector<std::uint32_t> windowsToClose(const std::vector<TopWindow>& windows, const std::vector<std::int32_t>& pids,
                                          const std::string& host) {
    std::vector<std::uint32_t> out;
    for (const TopWindow& w : windows) {
        if (!w.pid || !w.deletable) continue;
        if (std::find(pids.begin(), pids.end(), static_cast<std::int32_t>(*w.pid)) == pids.end()) continue;
        // A pid names a process only on the machine the window's client runs on.
        if (w.machine && *w.machine != host) continue;
        out.push_back(w.id);
    }
    return out;
}

// reachable_ reads the member, not the parameter, which has already been moved from; this relies
// on display_ being declared first.
X11AppWindows::X11AppWindows(std::string display)
    : display_(std::move(display)), reachable_(!display_.empty() || DisplayServer::x11()) {}

// Returns how many windows were sent a request, not how many closed; 0 also when the display
// cannot be asked.
int X11AppWindows::askToClose(const std::vector<std::int32_t>& pids) {
    return closable(pids, true);
}

// Returns -1 when the display cannot be asked, so that "no windows" and "not known" stay apart.
int X11AppWindows::openWindows(const std::vector<std::int32_t>& pids) {
    return closable(pids, false);
}

int X11AppWindows::closable(const std::vector<std::int32_t>& pids, bool ask) {
    // Comes before the reachability test, so an empty list counts as 0 windows even without a
    // display.
    if (pids.empty()) return 0;
    // What is answered when the display cannot be asked: no window was asked, or the count is unknown.
    const int unknown = ask ? 0 : -1;
    if (!reachable_) return unknown;
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(display_.empty() ? nullptr : display_.c_str(), &screenNumber);
    // xcb_connect hands back an object even when it fails, and that too must be disconnected; the
    // owner does so on every return path.
    std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> connection(c, xcb_disconnect);
    if (!c || xcb_connection_has_error(c)) return unknown;
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Steps to the screen the display name selects: ":0.1" gives screenNumber 1, so one step is
    // taken.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem == 0 || !screens.data) return unknown;
    const xcb_window_t root = screens.data->root;

    std::array<xcb_intern_atom_cookie_t, atomCount> atomCookies;
    for (int i = 0; i < atomCount; ++i)
        atomCookies[i] = xcb_intern_atom(c, 0, static_cast<std::uint16_t>(kAtomNames[i].size()), kAtomNames[i].data());
    std::array<xcb_atom_t, atomCount> atoms{};
    for (int i = 0; i < atomCount; ++i) {
        Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, atomCookies[i], nullptr));
        if (!reply) return unknown;
        atoms[i] = reply->atom;
    }

    const bool manager = windowManagerRuns(c, root, atoms[supportingCheck]);
    bool throughManager = false;
    std::vector<std::uint32_t> candidates;
    if (manager) {
        Reply<xcb_get_property_reply_t> supportedReply(
            xcb_get_property_reply(c, property(c, root, atoms[supported], XCB_ATOM_ATOM, kMaxWindows), nullptr));
        auto list = values32(supportedReply.get(), XCB_ATOM_ATOM);
        // A manager may run without listing this request. Its client list is still used then, but
        // the message goes straight to each window.
        throughManager = std::find(list.begin(), list.end(), atoms[closeWindow]) != list.end();
        Reply<xcb_get_property_reply_t> clients(
            xcb_get_property_reply(c, property(c, root, atoms[clientList], XCB_ATOM_WINDOW, kMaxWindows), nullptr));
        candidates = values32(clients.get(), XCB_ATOM_WINDOW);
    } else {
        candidates = shownChildren(c, root);
    }

    // Every window's properties in one go: the requests first, then the replies.
    struct Asked {
        // Filled by position below, so the order of these fields must match the order of the
        // requests.
        xcb_get_property_cookie_t pid, protocols, machine;
    };
    std::vector<Asked> cookies;
    for (std::uint32_t w : candidates)
        cookies.push_back({property(c, w, atoms[wmPid], XCB_ATOM_CARDINAL, 1),
                           property(c, w, atoms[protocols], XCB_ATOM_ATOM, 64),
                           property(c, w, atoms[clientMachine], XCB_ATOM_STRING, 64)});
    std::vector<TopWindow> windows;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        TopWindow w;
        w.id = candidates[i];
        Reply<xcb_get_property_reply_t> pid(xcb_get_property_reply(c, cookies[i].pid, nullptr));
        if (auto v = values32(pid.get(), XCB_ATOM_CARDINAL); !v.empty()) w.pid = v[0];
        Reply<xcb_get_property_reply_t> protocolList(xcb_get_property_reply(c, cookies[i].protocols, nullptr));
        auto list = values32(protocolList.get(), XCB_ATOM_ATOM);
        w.deletable = std::find(list.begin(), list.end(), atoms[deleteWindow]) != list.end();
        Reply<xcb_get_property_reply_t> machine(xcb_get_property_reply(c, cookies[i].machine, nullptr));
        // Without a readable name `machine` stays unset, which the filter takes as local.
        if (machine && machine->type == XCB_ATOM_STRING && machine->format == 8) {
            std::string_view text(static_cast<const char*>(xcb_get_property_value(machine.get())),
                                  static_cast<std::size_t>(xcb_get_property_value_length(machine.get())));
            w.machine = std::string(text.substr(0, text.find('\0')));
        }
        windows.push_back(std::move(w));
    }

    const auto chosen = windowsToClose(windows, pids, hostName());
    if (!ask) return static_cast<int>(chosen.size());
    for (std::uint32_t w : chosen) {
        if (throughManager) {
            // Source 2: a request on the user's behalf, as a pager or taskbar sends it.
            send(c, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT, w,
                 atoms[closeWindow], {XCB_CURRENT_TIME, 2});
        } else {
            // With an empty event mask the server delivers the event to the client that created
            // the window. The first data word names the protocol, the second carries the time.
            send(c, w, XCB_EVENT_MASK_NO_EVENT, w, atoms[protocols], {atoms[deleteWindow], XCB_CURRENT_TIME});
        }
    }
    // Wait for the server to take the requests before the connection goes.
    xcbSync(c);
    return static_cast<int>(chosen.size());
}

} // namespace tavrix::app
