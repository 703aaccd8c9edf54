/*
 * Two QML items that paint the bare mark and the logo tile at whatever size the item has. Their
 * setters emit changed only for a new value, and that one signal both notifies bindings and
 * schedules a repaint.
 */
#include "MarkShapes.hpp"

#include "MarkImages.hpp"
#include "TavrixMark.hpp"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace tavrix::app {

// TavrixMarkShape

TavrixMarkShape::TavrixMarkShape(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &TavrixMarkShape::changed, this, [this] { update(); });
}

void TavrixMarkShape::setColor(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    emit changed();
}

void TavrixMarkShape::setLineWidth(double width) {
    if (width == lineWidth_) return;
    lineWidth_ = width;
    emit changed();
}

void TavrixMarkShape::paint(QPainter* painter) {
    painter->setRenderHint(QPainter::Antialiasing);
    QPen pen(color_, lineWidth_);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    // The curve is fitted to the item's current size, but the pen width is not scaled with it.
    painter->drawPath(markPath(TavrixMark::glyph({0, 0, width(), height()})));
}

// LogoTile

LogoTile::LogoTile(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &LogoTile::changed, this, [this] { update(); });
}

void LogoTile::setDark(bool dark) {
    if (dark == dark_) return;
    dark_ = dark;
    emit changed();
}

void LogoTile::paint(QPainter* painter) {
    // Uses the largest centred square: an item of 100 × 60 gets a side of 60 at x 20, y 0.
    qreal side = std::min(width(), height());
    paintLogo(*painter, QRectF((width() - side) / 2, (height() - side) / 2, side, side), dark_);
}

} // namespace tavrix::app
