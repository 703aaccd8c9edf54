#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

class QWindow;

namespace tavrix::app {

/// Where the app's windows open: inside the screen's available area (the work area the window manager
/// leaves free of panels and docks), with their title bar on screen.
namespace WindowPlacement {

/// The title bar taken for a window the window manager has not framed yet (its real frame is unknown until
/// it is mapped).
inline constexpr QMargins assumedFrame{0, 32, 0, 0};

/// The window's own rectangle (without its frame) for a window that wants `wanted` and can shrink no
/// further than `minimum`, in `area` with the window manager's `frame` around it. The size is `wanted`,
/// shrunk to the room the area leaves but never below `minimum`. Without `at` the window is centred in
/// that room; with it (a window already on screen) it keeps `at` as far as it fits, moving only back
/// inside, and its height is cut to the room below its top edge (never below `minimum`), so that it grows
/// and shrinks downward. A window larger than the room sits at the room's top left, so its title bar stays
/// reachable.
QRect fit(QSize wanted, QSize minimum, QRect area, QMargins frame, std::optional<QPoint> at = std::nullopt);

/// Sizes `window` to `wanted` (shrunk as `fit` says, for the window's minimum size) and places it on its
/// screen's available area: with `keepPlace` (a window shown before) it keeps its place as far as it fits;
/// otherwise it opens centred on the screen that holds the pointer. Main thread only.
/// Returns the rectangle given.
QRect place(QWindow& window, QSize wanted, bool keepPlace);

} // namespace WindowPlacement

} // namespace tavrix::app
