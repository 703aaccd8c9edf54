/*
 * Paints the theme's icon for the current name over the whole item, or draws a grey tile with a
 * pale bar when the name is empty or the theme has no such icon. A new name only schedules a
 * repaint; the icon is looked up afresh in each paint.
 */
#include "Onboarding/ThemeIconPicture.hpp"

#include <QIcon>
#include <QPainter>

namespace tavrix::app {

ThemeIconPicture::ThemeIconPicture(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void ThemeIconPicture::setName(const QString& name) {
    if (name_ == name) return;
    name_ = name;
    emit nameChanged();
    update();
}

void ThemeIconPicture::paint(QPainter* painter) {
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(0, 0, width(), height());
    const QIcon icon = name_.isEmpty() ? QIcon() : QIcon::fromTheme(name_);
    if (!icon.isNull()) {
        icon.paint(painter, box.toRect());
        return;
    }
    // The fallback is laid out in twentieths of the width: at 40 × 40 a unit is 2, so the tile
    // spans 4 to 36 and the bar is 20 × 5 at (10, 10).
    const double unit = width() / 20;
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(0x8E, 0x8E, 0x93));
    painter->drawRoundedRect(box.adjusted(2 * unit, 2 * unit, -2 * unit, -2 * unit), 4 * unit, 4 * unit);
    painter->setBrush(QColor(255, 255, 255, 200));
    painter->drawRoundedRect(QRectF(5 * unit, 5 * unit, 10 * unit, 2.5 * unit), unit, unit);
}

} // namespace tavrix::app
