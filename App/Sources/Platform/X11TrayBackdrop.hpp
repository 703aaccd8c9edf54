#pragma once

#include <QImage>
#include <QRect>

#include <cstdint>
#include <optional>
#include <vector>

namespace tavrix::app {

/// What an XEmbed tray shows of itself, read from the X server in a few requests (called rarely, never per
/// frame): the colours the tray manager asks its icons to use, and the pixels of the tray around an icon.
struct TrayPixelsX11 {
    std::vector<std::uint32_t> colors; ///< _NET_SYSTEM_TRAY_COLORS of the tray manager, when it sets them
    QImage pixels;                     ///< the band of the tray's window that holds the icon, as on screen
    QPoint origin;                     ///< where `pixels` starts, in screen pixels
};

namespace X11TrayBackdrop {

/// Reads the tray of the default screen; `icon` is an embedded icon's rectangle in screen pixels (none when
/// the host gives no geometry: then only the colours). Nothing off X11 or without a tray manager.
TrayPixelsX11 read(const QRect& icon);

/// Reads the panel (a dock window: _NET_WM_WINDOW_TYPE_DOCK) that holds a status-notifier host's icons, whose
/// pixels the host does not show us: the dock under `near` (where the host last reported a click) when there
/// is one, else the largest dock. At most 4096 × 128 pixels of it. Nothing off X11 or without a dock.
TrayPixelsX11 readDock(std::optional<QPoint> near);

} // namespace X11TrayBackdrop

} // namespace tavrix::app
