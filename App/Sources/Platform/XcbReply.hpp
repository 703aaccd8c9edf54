#pragma once

#include <cstdlib>
#include <memory>

#include <xcb/xcb.h>

namespace tavrix::app {

/// An xcb reply, freed when it goes.
struct XcbFree {
    void operator()(void* p) const { std::free(p); }
};
template <class T> using XcbReply = std::unique_ptr<T, XcbFree>;

/// A round trip: returns once the server has handled every request sent on `connection` before it.
inline void xcbSync(xcb_connection_t* connection) {
    XcbReply<xcb_get_input_focus_reply_t> reply(
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

} // namespace tavrix::app
