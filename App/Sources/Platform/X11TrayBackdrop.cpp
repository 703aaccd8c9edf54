#include "Platform/X11TrayBackdrop.hpp"

#include "Platform/DisplayServer.hpp"
#include "Platform/XcbReply.hpp"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include <unistd.h>

namespace tavrix::app::X11TrayBackdrop {

namespace {

template <class T> using Reply = XcbReply<T>;

struct Disconnect {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};

// The X server as this process already reaches it: Qt's own connection, so a reading every few seconds makes
// no new connection (and reads no authority file); else, before Qt is up or under another platform plugin, a
// connection of our own for the one reading.
class Connection {
public:
    Connection() {
        auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        c_ = x11 ? x11->connection() : nullptr;
        if (c_) {
            shared_ = true;
            char* host = nullptr;
            int display = 0;
            if (xcb_parse_display(nullptr, &host, &display, &screen_))
                std::free(host);
            else
                screen_ = 0;
        } else {
            own_.reset(xcb_connect(nullptr, &screen_));
            c_ = own_.get();
        }
    }
    xcb_connection_t* get() const { return c_; }
    bool broken() const { return !c_ || xcb_connection_has_error(c_); }
    /// Whether this is Qt's connection, which lives as long as the app (so its atoms may be kept).
    bool shared() const { return shared_; }
    int screenNumber() const { return screen_; }
    /// The screen the display names.
    const xcb_screen_t* screen() const {
        auto screens = xcb_setup_roots_iterator(xcb_get_setup(c_));
        for (int i = 0; i < screen_ && screens.rem; ++i)
            xcb_screen_next(&screens);
        return screens.rem ? screens.data : nullptr;
    }

private:
    xcb_connection_t* c_ = nullptr;
    std::unique_ptr<xcb_connection_t, Disconnect> own_;
    int screen_ = 0;
    bool shared_ = false;
};

// The server's answer to one request, or none. An error comes back here as no answer: on Qt's connection it
// would otherwise go to Qt's event queue and be logged as a fault of the app (a window that went meanwhile).
template <class R, class Cookie>
Reply<R> ask(R* (*answer)(xcb_connection_t*, Cookie, xcb_generic_error_t**), xcb_connection_t* c, Cookie cookie) {
    xcb_generic_error_t* error = nullptr;
    Reply<R> reply(answer(c, cookie, &error));
    std::free(error);
    return reply;
}

// How far around the icon the tray's pixels are read (within the panel that holds it).
constexpr int kBandReach = 160;

// An atom that exists, or none; on Qt's connection, found once (an atom never changes while the server runs).
xcb_atom_t atom(const Connection& connection, const std::string& name) {
    static std::map<std::string, xcb_atom_t> known;
    if (connection.shared())
        if (auto it = known.find(name); it != known.end()) return it->second;
    xcb_connection_t* c = connection.get();
    auto reply =
        ask(xcb_intern_atom_reply, c, xcb_intern_atom(c, 1, static_cast<std::uint16_t>(name.size()), name.c_str()));
    const xcb_atom_t found = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    if (connection.shared() && found != XCB_ATOM_NONE) known[name] = found;
    return found;
}

// The pixels of `rect` of the root window, as an RGB image; null unless the screen stores 24-bit colour in
// 32-bit pixels (what every X server of a desktop does).
QImage grab(xcb_connection_t* c, const xcb_screen_t* screen, const QRect& rect) {
    auto image = ask(xcb_get_image_reply, c,
                     xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, static_cast<std::int16_t>(rect.x()),
                                   static_cast<std::int16_t>(rect.y()), static_cast<std::uint16_t>(rect.width()),
                                   static_cast<std::uint16_t>(rect.height()), ~0u));
    if (!image || (image->depth != 24 && image->depth != 32)) return {};
    const xcb_setup_t* setup = xcb_get_setup(c);
    bool fourBytes = false;
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem; xcb_format_next(&formats))
        if (formats.data->depth == image->depth) fourBytes = formats.data->bits_per_pixel == 32;
    const int length = xcb_get_image_data_length(image.get());
    if (!fourBytes || length < rect.width() * rect.height() * 4) return {};
    const bool lsb = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
    const std::uint8_t* data = xcb_get_image_data(image.get());
    const int stride = length / rect.height();
    QImage out(rect.size(), QImage::Format_RGB32);
    for (int y = 0; y < rect.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < rect.width(); ++x) {
            const std::uint8_t* p = data + y * stride + x * 4;
            const std::uint32_t v = lsb ? (p[0] | p[1] << 8 | p[2] << 16) : (p[3] | p[2] << 8 | p[1] << 16);
            row[x] = 0xFF000000u | v;
        }
    }
    return out;
}

// Whether `window` is one of this process's own (its _NET_WM_PID, as Qt and the toolkits set it).
bool ours(const Connection& connection, xcb_window_t window) {
    xcb_connection_t* c = connection.get();
    auto pid = ask(xcb_get_property_reply, c,
                   xcb_get_property(c, 0, window, atom(connection, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 0, 1));
    if (!pid || pid->format != 32 || xcb_get_property_value_length(pid.get()) < 4) return false;
    return *static_cast<const std::uint32_t*>(xcb_get_property_value(pid.get())) ==
           static_cast<std::uint32_t>(::getpid());
}

// Whether `window` says it is a dock (a panel).
bool isDock(xcb_connection_t* c, xcb_window_t window, xcb_atom_t type, xcb_atom_t dock) {
    auto types = ask(xcb_get_property_reply, c, xcb_get_property(c, 0, window, type, XCB_ATOM_ATOM, 0, 16));
    if (!types || types->format != 32) return false;
    const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(types.get()));
    const int count = xcb_get_property_value_length(types.get()) / 4;
    return std::find(values, values + count, dock) != values + count;
}

} // namespace

TrayPixelsX11 readDock(std::optional<QPoint> near) {
    TrayPixelsX11 out;
    if (!DisplayServer::x11()) return out;
    const Connection c;
    if (c.broken()) return out;
    const xcb_screen_t* screen = c.screen();
    if (!screen) return out;
    const xcb_atom_t type = atom(c, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t dock = atom(c, "_NET_WM_WINDOW_TYPE_DOCK");
    const QRect desktop(0, 0, screen->width_in_pixels, screen->height_in_pixels);

    // The top-level windows and, under a window manager that frames docks, their children.
    auto tree = ask(xcb_query_tree_reply, c.get(), xcb_query_tree(c.get(), screen->root));
    if (!tree) return out;
    const xcb_window_t* top = xcb_query_tree_children(tree.get());
    std::optional<QRect> best;
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        auto attributes = ask(xcb_get_window_attributes_reply, c.get(), xcb_get_window_attributes(c.get(), top[i]));
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
        bool docked = isDock(c.get(), top[i], type, dock);
        if (!docked) {
            auto inner = ask(xcb_query_tree_reply, c.get(), xcb_query_tree(c.get(), top[i]));
            if (inner) {
                const xcb_window_t* children = xcb_query_tree_children(inner.get());
                for (int j = 0; j < xcb_query_tree_children_length(inner.get()) && !docked; ++j)
                    docked = isDock(c.get(), children[j], type, dock);
            }
        }
        if (!docked || ours(c, top[i])) continue;
        auto geometry = ask(xcb_get_geometry_reply, c.get(), xcb_get_geometry(c.get(), top[i]));
        if (!geometry) continue;
        const QRect rect = QRect(geometry->x + geometry->border_width, geometry->y + geometry->border_width,
                                 geometry->width, geometry->height)
                               .intersected(desktop);
        if (rect.isEmpty()) continue;
        const bool holds = near && rect.contains(*near);
        const bool bestHolds = best && near && best->contains(*near);
        if (!best || (holds && !bestHolds) ||
            (holds == bestHolds && qint64(rect.width()) * rect.height() > qint64(best->width()) * best->height()))
            best = rect;
    }
    if (!best) return out;
    // A long panel is read around the host's point (or its middle), a thin band of it.
    const QPoint centre = near && best->contains(*near) ? *near : best->center();
    QRect band = *best;
    if (band.width() > 4096) band = QRect(centre.x() - 2048, band.y(), 4096, band.height()).intersected(*best);
    if (band.height() > 128) band = QRect(band.x(), centre.y() - 64, band.width(), 128).intersected(*best);
    out.pixels = grab(c.get(), screen, band);
    out.origin = band.topLeft();
    return out;
}

TrayPixelsX11 read(const QRect& icon) {
    TrayPixelsX11 out;
    if (!DisplayServer::x11()) return out;
    const Connection c;
    if (c.broken()) return out;
    const xcb_screen_t* screen = c.screen();
    if (!screen) return out;

    const xcb_atom_t selection = atom(c, "_NET_SYSTEM_TRAY_S" + std::to_string(c.screenNumber()));
    auto owner = ask(xcb_get_selection_owner_reply, c.get(), xcb_get_selection_owner(c.get(), selection));
    if (!owner || owner->owner == XCB_WINDOW_NONE) return out;
    const xcb_atom_t colors = atom(c, "_NET_SYSTEM_TRAY_COLORS");
    auto property = ask(xcb_get_property_reply, c.get(),
                        xcb_get_property(c.get(), 0, owner->owner, colors, XCB_ATOM_CARDINAL, 0, 12));
    if (property && property->format == 32) {
        const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(property.get()));
        out.colors.assign(values, values + xcb_get_property_value_length(property.get()) / 4);
    }

    if (!icon.isValid() || icon.isEmpty()) return out;
    // The top-level window under the icon is the panel that holds the tray.
    const QPoint centre = icon.center();
    auto under =
        ask(xcb_translate_coordinates_reply, c.get(),
            xcb_translate_coordinates(c.get(), screen->root, screen->root, static_cast<std::int16_t>(centre.x()),
                                      static_cast<std::int16_t>(centre.y())));
    if (!under || under->child == XCB_WINDOW_NONE) return out;
    // Until the host has embedded the icon its geometry is not yet in the tray, and what lies under it may be
    // one of our own windows (not yet drawn): read nothing rather than the wrong pixels.
    if (ours(c, under->child)) return out;
    auto panel = ask(xcb_get_geometry_reply, c.get(), xcb_get_geometry(c.get(), under->child));
    if (!panel) return out;
    const QRect panelRect(panel->x + panel->border_width, panel->y + panel->border_width, panel->width, panel->height);
    if (!panelRect.contains(icon)) return out;
    const QRect band = icon.adjusted(-kBandReach, -kBandReach, kBandReach, kBandReach)
                           .intersected(panelRect)
                           .intersected(QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels));
    if (band.isEmpty()) return out;
    out.pixels = grab(c.get(), screen, band);
    out.origin = band.topLeft();
    return out;
}

} // namespace tavrix::app::X11TrayBackdrop
