/*
 * Paints a moving highlight clipped to the item's rounded bounds. The setters only store a value
 * and emit a signal; the constructor ties both signals to update(), so a changed value schedules a
 * repaint and an equal one costs nothing. paint() then reads the stored values together with the
 * item's current size.
 */
#include "Controls/ChargeFlowBand.hpp"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace tavrix::app {

ChargeFlowBand::ChargeFlowBand(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
    connect(this, &ChargeFlowBand::offsetChanged, this, [this] { update(); });
    connect(this, &ChargeFlowBand::shapeChanged, this, [this] { update(); });
}

void ChargeFlowBand::setOffset(double offset) {
    if (offset == offset_) return;
    offset_ = offset;
    emit offsetChanged();
}

void ChargeFlowBand::setBandWidth(double width) {
    if (width == bandWidth_) return;
    bandWidth_ = width;
    emit shapeChanged();
}

void ChargeFlowBand::setRadius(double radius) {
    if (radius == radius_) return;
    radius_ = radius;
    emit shapeChanged();
}

void ChargeFlowBand::paint(QPainter* painter) {
    const double w = width();
    const double h = height();
    // Written as negated comparisons so that NaN is turned away too.
    if (!(bandWidth_ > 0) || !(w > 0) || !(h > 0)) return;
    const QRectF band(offset_, 0, bandWidth_, h);
    const QRectF host(0, 0, w, h);
    if (!band.intersects(host)) return;

    // The gradient spans the whole band, not just its visible part, so the colours keep their
    // place while it slides in: offset -20 and width 40 put the brightest point at x = 0.
    QLinearGradient gradient(band.left(), 0, band.right(), 0);
    gradient.setColorAt(0, QColor(255, 255, 255, 0));
    gradient.setColorAt(0.5, QColor::fromRgbF(1, 1, 1, 0.55f));
    gradient.setColorAt(1, QColor(255, 255, 255, 0));

    // The host's rounded corners, as a rectangle draws them: never rounder than half its shorter side.
    const double r = std::clamp(radius_, 0.0, std::min(w, h) / 2);
    // A radius of 30 on a 100 by 20 item has become 10 here; square corners skip the path work.
    if (r > 0) {
        QPainterPath shape;
        shape.addRoundedRect(host, r, r);
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->fillPath(shape.intersected([&] {
            QPainterPath p;
            p.addRect(band.intersected(host));
            return p;
        }()),
                          gradient);
    } else {
        painter->fillRect(band.intersected(host), gradient);
    }
}

} // namespace tavrix::app
