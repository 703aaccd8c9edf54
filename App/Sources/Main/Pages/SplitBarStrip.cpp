/*
 * Paints a row of colored segments whose widths DetailCards::splitBarWidths works out from the
 * values and the item's width. The setters return early on equal lists, so a binding that assigns
 * the same content again causes no signal and no repaint.
 */
#include "Main/Pages/SplitBarStrip.hpp"

#include "Main/Pages/DetailCards.hpp"

#include <QPainter>
#include <QPainterPath>

namespace tavrix::app {

SplitBarStrip::SplitBarStrip(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void SplitBarStrip::setValues(const QList<qreal>& values) {
    if (values == values_) return;
    values_ = values;
    emit changed();
    update();
}

void SplitBarStrip::setColors(const QList<QColor>& colors) {
    if (colors == colors_) return;
    colors_ = colors;
    emit changed();
    update();
}

void SplitBarStrip::paint(QPainter* painter) {
    auto widths = DetailCards::splitBarWidths(std::vector<double>(values_.begin(), values_.end()), width());
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(0, 0, width(), height()), height() / 2, height() / 2);
    // The clip must be set before the fills: it rounds the outer ends of segments that are plain
    // rectangles.
    painter->setClipPath(capsule);
    painter->setPen(Qt::NoPen);
    double x = 0;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        // The lists may differ in length; a segment without a color is gray.
        QColor color = i < static_cast<std::size_t>(colors_.size()) ? colors_[static_cast<qsizetype>(i)] : Qt::gray;
        if (widths[i] > 0) painter->fillRect(QRectF(x, 0, widths[i], height()), color);
        x += widths[i] + 2;
    }
}

} // namespace tavrix::app
