#pragma once

#include "TavrixMark.hpp"

#include <QIcon>
#include <QImage>
#include <QPainterPath>
#include <QRectF>

class QPainter;

namespace tavrix::app {

/// The mark's curve as a painter path.
QPainterPath markPath(const TavrixMark::Wave& wave);

/// The menu-bar pictures of the mark, 20 × 16 points at `devicePixelRatio`: black on transparent, to be
/// tinted by the tray like a template image; the second with the update dot at the top right.
QImage menuBarImage(qreal devicePixelRatio);
QImage menuBarImageWithDot(qreal devicePixelRatio);

/// Draws the logo tile into `rect` (a square) for the light or dark appearance.
void paintLogo(QPainter& painter, const QRectF& rect, bool dark);

/// The app's icon for its windows: the installed one from the icon theme (named after the desktop id), else
/// the light logo tile drawn at the usual sizes.
QIcon appIcon();

} // namespace tavrix::app
