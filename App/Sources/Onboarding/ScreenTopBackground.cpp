/*
 * Paints the picture in layers inside a rounded clip: the fill, two glows, then the strip on top,
 * which darkens whatever lies below it. The clip is lifted before the outline is drawn last.
 */
#include "Onboarding/ScreenTopBackground.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace tavrix::app {

ScreenTopBackground::ScreenTopBackground(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void ScreenTopBackground::paint(QPainter* painter) {
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, width(), height());
    QPainterPath shape;
    shape.addRoundedRect(box, 12, 12);
    painter->setClipPath(shape);
    painter->fillRect(box, QColor(18, 23, 34));

    auto glow = [&](QPointF centre, double radius, QColor colour) {
        QRadialGradient gradient(centre, radius);
        gradient.setColorAt(0, colour);
        // The outer stop keeps the hue at alpha 0, so the area beyond the radius stays unchanged
        // although the whole box is filled.
        colour.setAlpha(0);
        gradient.setColorAt(1, colour);
        painter->fillRect(box, gradient);
    };
    glow({0.2 * width(), 1.4 * height()}, 320, QColor(59, 42, 74));
    glow({0.9 * width(), 0}, 280, QColor(31, 58, 90));

    painter->fillRect(QRectF(0, 0, width(), 32), QColor(0, 0, 0, static_cast<int>(0.28 * 255)));
    painter->setClipping(false);
    painter->setPen(QPen(QColor(255, 255, 255, static_cast<int>(0.08 * 255)), 1));
    painter->setBrush(Qt::NoBrush);
    // Half a pixel inwards keeps the 1-wide line inside the item; the radius shrinks alike, 12 -
    // 0.5 = 11.5.
    painter->drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 11.5, 11.5);
}

} // namespace tavrix::app
