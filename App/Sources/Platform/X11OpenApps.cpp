/*
 * Counts the distinct window classes in the window manager's client list, over an X connection of
 * its own that lives from start() to stop(). start() resolves the atoms, selects property events
 * on the root window, watches the socket and takes a first count. Later socket activity reaches
 * readEvents(), which drains the event queue and calls recount() once if the list changed.
 * recount() turns property replies into ClientWindow values, lets countOpenApps() reduce them and
 * emits countChanged() when the result differs. A null connection_ is the stopped state, which
 * both start() and readEvents() test.
 */
#include "Platform/X11OpenApps.hpp"

#include "Platform/DisplayServer.hpp"
#include "Platform/XcbReply.hpp"

#include <QSocketNotifier>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>

#include <unistd.h>

namespace tavrix::app {

namespace {

template <class T> using Reply = XcbReply<T>;

// Passed as the length of the property request, which X counts in 32-bit units, here window ids:
// of a longer list only the first 4096 are read.
constexpr std::uint32_t kMaxWindows = 4096;

// Copies the values, so the result outlives the reply. The value length is in bytes: 12 bytes give
// 3 atoms. A missing reply, an absent property or another type gives an empty vector.
std::vector<std::uint32_t> atoms(const xcb_get_property_reply_t* reply) {
    std::vector<std::uint32_t> out;
    if (!reply || reply->type != XCB_ATOM_ATOM || reply->format != 32) return out;
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    int n = xcb_get_property_value_length(reply) / 4;
    out.assign(data, data + n);
    return out;
}

} // namespace

// For "term\0Term\0" the first NUL is at 4, the rest is "Term\0" and the result "Term". A missing
// last NUL is accepted; a missing first NUL or an empty class is not.
std::optional<std::string> parseWindowClass(std::string_view value) {
    std::size_t first = value.find('\0');
    if (first == std::string_view::npos) return std::nullopt;
    std::string_view rest = value.substr(first + 1);
    std::size_t second = rest.find('\0');
    std::string_view windowClass = second == std::string_view::npos ? rest : rest.substr(0, second);
    if (windowClass.empty()) return std::nullopt;
    return std::string(windowClass);
}

// The set makes three windows of one class count once. A window without a pid cannot be told from
// a foreign one, so it is counted.
std::int64_t countOpenApps(const std::vector<ClientWindow>& windows, std::uint32_t ownPid) {
    std::set<std::string> classes;
    for (const ClientWindow& w : windows) {
        if (!w.windowClass || !w.normal || w.skipTaskbar) continue;
        if (w.pid && *w.pid == ownPid) continue;
        classes.insert(*w.windowClass);
    }
    return static_cast<std::int64_t>(classes.size());
}

X11OpenApps& X11OpenApps::shared() {
    static X11OpenApps* instance = new X11OpenApps(); // lives with the process
    return *instance;
}

// The 0 has the server create a name it does not know yet, so the atom is valid even before a
// window manager uses it. Each call waits for one round trip.
std::uint32_t X11OpenApps::atom(const char* name) {
    auto cookie = xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection_, cookie, nullptr));
    return reply ? reply->atom : static_cast<std::uint32_t>(XCB_ATOM_NONE);
}

bool X11OpenApps::start(const std::string& display) {
    // A running connection is kept, even when the call names another display.
    if (connection_) return true;
    // $DISPLAY only where the app itself is on X11: XWayland lists no Wayland app's window.
    if (display.empty() && !DisplayServer::x11()) return false;
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(display.empty() ? nullptr : display.c_str(), &screenNumber);
    // xcb_connect() returns an object even on failure, and that object still has to be
    // disconnected.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return false;
    }
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem) {
        xcb_disconnect(connection);
        return false;
    }
    // Members are set only past the failure exits, so a false return leaves the object stopped.
    connection_ = connection;
    root_ = screens.data->root;
    clientList_ = atom("_NET_CLIENT_LIST");
    windowType_ = atom("_NET_WM_WINDOW_TYPE");
    typeNormal_ = atom("_NET_WM_WINDOW_TYPE_NORMAL");
    state_ = atom("_NET_WM_STATE");
    skipTaskbar_ = atom("_NET_WM_STATE_SKIP_TASKBAR");
    pid_ = atom("_NET_WM_PID");
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // An event mask belongs to one client, so this does not disturb what the window manager
    // selected on the root.
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection_);
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { readEvents(); });
    recount();
    return true;
}

void X11OpenApps::stop() {
    // The notifier goes before the disconnect closes the descriptor it watches.
    notifier_.reset();
    if (connection_) xcb_disconnect(connection_);
    connection_ = nullptr;
    if (count_) {
        count_.reset();
        emit countChanged();
    }
}

void X11OpenApps::readEvents() {
    bool changed = false;
    while (connection_) {
        xcb_generic_event_t* event = xcb_poll_for_event(connection_);
        if (!event) break;
        // The top bit marks an event sent by another client: 0x9c & 0x7f is 0x1c, PropertyNotify's
        // 28.
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
            auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event);
            if (notify->window == root_ && notify->atom == clientList_) changed = true;
        }
        std::free(event);
    }
    // Polling returns null for an empty queue and for a dead connection alike, so the two are told
    // apart here.
    if (connection_ && xcb_connection_has_error(connection_)) {
        stop();
        return;
    }
    if (changed) recount();
}

void X11OpenApps::recount() {
    // Stays empty when there is no list, which is not the same answer as a count of 0.
    std::optional<std::int64_t> count;
    Reply<xcb_get_property_reply_t> list(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, root_, clientList_, XCB_ATOM_WINDOW, 0, kMaxWindows), nullptr));
    if (list && list->type == XCB_ATOM_WINDOW && list->format == 32) {
        const auto* ids = static_cast<const std::uint32_t*>(xcb_get_property_value(list.get()));
        const int n = xcb_get_property_value_length(list.get()) / 4;
        // All requests first, then the replies: one wait for the whole list. A window that has gone answers
        // with an error and is skipped.
        struct Pending {
            xcb_get_property_cookie_t windowClass, type, state, pid;
        };
        std::vector<Pending> pending;
        pending.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            pending.push_back({xcb_get_property(connection_, 0, ids[i], XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256),
                               xcb_get_property(connection_, 0, ids[i], windowType_, XCB_ATOM_ATOM, 0, 32),
                               xcb_get_property(connection_, 0, ids[i], state_, XCB_ATOM_ATOM, 0, 32),
                               xcb_get_property(connection_, 0, ids[i], pid_, XCB_ATOM_CARDINAL, 0, 1)});
        }
        std::vector<ClientWindow> windows;
        for (const Pending& p : pending) {
            // All four replies are fetched before a window is skipped, so none stays behind in
            // xcb's queue. Taking the error here also keeps it out of the event queue.
            xcb_generic_error_t* error = nullptr;
            Reply<xcb_get_property_reply_t> cls(xcb_get_property_reply(connection_, p.windowClass, &error));
            bool gone = error != nullptr;
            std::free(error);
            error = nullptr;
            Reply<xcb_get_property_reply_t> type(xcb_get_property_reply(connection_, p.type, &error));
            std::free(error);
            error = nullptr;
            Reply<xcb_get_property_reply_t> state(xcb_get_property_reply(connection_, p.state, &error));
            std::free(error);
            error = nullptr;
            Reply<xcb_get_property_reply_t> pid(xcb_get_property_reply(connection_, p.pid, &error));
            std::free(error);
            if (gone || !cls) continue;
            ClientWindow w;
            if (cls->type == XCB_ATOM_STRING && cls->format == 8) {
                std::string_view value(static_cast<const char*>(xcb_get_property_value(cls.get())),
                                       static_cast<std::size_t>(xcb_get_property_value_length(cls.get())));
                w.windowClass = parseWindowClass(value);
            }
            auto types = atoms(type.get());
            w.normal = types.empty() || std::find(types.begin(), types.end(), typeNormal_) != types.end();
            auto states = atoms(state.get());
            w.skipTaskbar = std::find(states.begin(), states.end(), skipTaskbar_) != states.end();
            if (pid && pid->type == XCB_ATOM_CARDINAL && pid->format == 32 &&
                xcb_get_property_value_length(pid.get()) == 4)
                w.pid = *static_cast<const std::uint32_t*>(xcb_get_property_value(pid.get()));
            windows.push_back(std::move(w));
        }
        count = countOpenApps(windows, static_cast<std::uint32_t>(::getpid()));
    }
    // A connection lost midway looks like windows that have gone, so the short count is dropped.
    if (connection_ && xcb_connection_has_error(connection_)) count.reset();
    if (count != count_) {
        // Stored before the signal, so a slot that calls count() gets the new value.
        count_ = count;
        emit countChanged();
    }
}

} // namespace tavrix::app
