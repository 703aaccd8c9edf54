#include "Platform/X11TrayBackdrop.hpp"

#include "Platform/DisplayServer.hpp"
#include "Platform/XcbReply.hpp"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <unistd.h>

namespace tavrix::app::X11TrayBackdrop {

namespace {

template <class T> using Reply = XcbReply<T>;

struct Disconnect {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};

// How far around the icon the tray's pixels are read (within the panel that holds it).
constexpr int kBandReach = 160;

xcb_atom_t atom(xcb_connection_t* c, const std::string& name) {
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 1, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// The pixels of `rect` of the root window, as an RGB image; null unless the screen stores 24-bit colour in
// 32-bit pixels (what every X server of a desktop does).
QImage grab(xcb_connection_t* c, const xcb_screen_t* screen, const QRect& rect) {
    Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(
        c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, static_cast<std::int16_t>(rect.x()),
                      static_cast<std::int16_t>(rect.y()), static_cast<std::uint16_t>(rect.width()),
                      static_cast<std::uint16_t>(rect.height()), ~0u),
        nullptr));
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
bool ours(xcb_connection_t* c, xcb_window_t window) {
    Reply<xcb_get_property_reply_t> pid(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, atom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 0, 1), nullptr));
    if (!pid || pid->format != 32 || xcb_get_property_value_length(pid.get()) < 4) return false;
    return *static_cast<const std::uint32_t*>(xcb_get_property_value(pid.get())) ==
           static_cast<std::uint32_t>(::getpid());
}

// Whether `window` says it is a dock (a panel).
bool isDock(xcb_connection_t* c, xcb_window_t window, xcb_atom_t type, xcb_atom_t dock) {
    Reply<xcb_get_property_reply_t> types(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, type, XCB_ATOM_ATOM, 0, 16), nullptr));
    if (!types || types->format != 32) return false;
    const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(types.get()));
    const int count = xcb_get_property_value_length(types.get()) / 4;
    return std::find(values, values + count, dock) != values + count;
}

} // namespace

TrayPixelsX11 readDock(std::optional<QPoint> near) {
    TrayPixelsX11 out;
    if (!DisplayServer::x11()) return out;
    int screenNumber = 0;
    std::unique_ptr<xcb_connection_t, Disconnect> c(xcb_connect(nullptr, &screenNumber));
    if (xcb_connection_has_error(c.get())) return out;
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(c.get()));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem) return out;
    const xcb_screen_t* screen = screens.data;
    const xcb_atom_t type = atom(c.get(), "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t dock = atom(c.get(), "_NET_WM_WINDOW_TYPE_DOCK");
    const QRect desktop(0, 0, screen->width_in_pixels, screen->height_in_pixels);

    // The top-level windows and, under a window manager that frames docks, their children.
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c.get(), xcb_query_tree(c.get(), screen->root), nullptr));
    if (!tree) return out;
    const xcb_window_t* top = xcb_query_tree_children(tree.get());
    std::optional<QRect> best;
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c.get(), xcb_get_window_attributes(c.get(), top[i]), nullptr));
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
        bool docked = isDock(c.get(), top[i], type, dock);
        if (!docked) {
            Reply<xcb_query_tree_reply_t> inner(
                xcb_query_tree_reply(c.get(), xcb_query_tree(c.get(), top[i]), nullptr));
            if (inner) {
                const xcb_window_t* children = xcb_query_tree_children(inner.get());
                for (int j = 0; j < xcb_query_tree_children_length(inner.get()) && !docked; ++j)
                    docked = isDock(c.get(), children[j], type, dock);
            }
        }
        if (!docked || ours(c.get(), top[i])) continue;
        Reply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(c.get(), xcb_get_geometry(c.get(), top[i]), nullptr));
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
    int screenNumber = 0;
    std::unique_ptr<xcb_connection_t, Disconnect> c(xcb_connect(nullptr, &screenNumber));
    if (xcb_connection_has_error(c.get())) return out;
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(c.get()));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem) return out;
    const xcb_screen_t* screen = screens.data;

    const xcb_atom_t selection = atom(c.get(), "_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber));
    Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c.get(), xcb_get_selection_owner(c.get(), selection), nullptr));
    if (!owner || owner->owner == XCB_WINDOW_NONE) return out;
    const xcb_atom_t colors = atom(c.get(), "_NET_SYSTEM_TRAY_COLORS");
    Reply<xcb_get_property_reply_t> property(xcb_get_property_reply(
        c.get(), xcb_get_property(c.get(), 0, owner->owner, colors, XCB_ATOM_CARDINAL, 0, 12), nullptr));
    if (property && property->format == 32) {
        const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(property.get()));
        out.colors.assign(values, values + xcb_get_property_value_length(property.get()) / 4);
    }

    if (!icon.isValid() || icon.isEmpty()) return out;
    // The top-level window under the icon is the panel that holds the tray.
    const QPoint centre = icon.center();
    Reply<xcb_translate_coordinates_reply_t> under(xcb_translate_coordinates_reply(
        c.get(),
        xcb_translate_coordinates(c.get(), screen->root, screen->root, static_cast<std::int16_t>(centre.x()),
                                  static_cast<std::int16_t>(centre.y())),
        nullptr));
    if (!under || under->child == XCB_WINDOW_NONE) return out;
    // Until the host has embedded the icon its geometry is not yet in the tray, and what lies under it may be
    // one of our own windows (not yet drawn): read nothing rather than the wrong pixels.
    if (ours(c.get(), under->child)) return out;
    Reply<xcb_get_geometry_reply_t> panel(
        xcb_get_geometry_reply(c.get(), xcb_get_geometry(c.get(), under->child), nullptr));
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
