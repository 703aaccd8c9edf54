/*
 * Paints a four-colour diagonal gradient in a rounded rectangle, with an optional white light on
 * top. Each setter ignores an unchanged value; otherwise it stores the value, emits the shared
 * change signal and requests a repaint, through which the value reaches paint.
 */
#include "Updates/ChangelogGradient.hpp"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace tavrix::app {

ChangelogGradient::ChangelogGradient(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void ChangelogGradient::setRadius(double radius) {
    if (radius_ == radius) return;
    radius_ = radius;
    emit changed();
    update();
}

void ChangelogGradient::setGlow(bool glow) {
    if (glow_ == glow) return;
    glow_ = glow;
    emit changed();
    update();
}

void ChangelogGradient::paint(QPainter* painter) {
    const QRectF rect(0, 0, width(), height());
    if (rect.isEmpty()) return;
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(rect, radius_, radius_);

    // The line runs between the item's corners, so the stops stretch with its size, while the
    // light's radius below stays fixed.
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    gradient.setColorAt(0, QColor(0x27, 0x72, 0xAF));
    gradient.setColorAt(1.0 / 3, QColor(0x50, 0x48, 0xC4));
    gradient.setColorAt(2.0 / 3, QColor(0xBE, 0x2B, 0xC0));
    gradient.setColorAt(1, QColor(0xE0, 0x78, 0x2A));
    painter->fillPath(shape, gradient);

    if (glow_) {
        QRadialGradient light(rect.topLeft(), 320);
        // 0.35 * 255 is 89.25, which rounds to an alpha of 89.
        light.setColorAt(0, QColor(255, 255, 255, qRound(0.35 * 255)));
        light.setColorAt(1, QColor(255, 255, 255, 0));
        painter->fillPath(shape, light);
    }
}

} // namespace tavrix::app
