/*
 * Draws three dashed horizontal lines across the item, taking their heights from lineOffsets() and
 * their colour from a setter that repaints only on a real change.
 */
#include "Controls/GraphGrid.hpp"

#include <QPainter>
#include <QPen>
#include <algorithm>

namespace tavrix::app {

GraphGrid::GraphGrid(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void GraphGrid::setColor(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    emit colorChanged();
    update();
}

// A height of 100 gives 0.5, 50 and 99.5: the half-unit inset keeps the full thickness of a line
// one unit wide inside the item.
std::array<double, 3> GraphGrid::lineOffsets(double height) {
    std::array<double, 3> offsets{};
    const double fractions[3] = {0, 0.5, 1};
    for (int i = 0; i < 3; ++i)
        offsets[static_cast<std::size_t>(i)] = std::min(std::max(height * fractions[i], 0.5), height - 0.5);
    return offsets;
}

void GraphGrid::paint(QPainter* painter) {
    QPen pen(color_, 1);
    // The dash pattern counts in pen widths: 1.5 on, 3.5 off.
    pen.setDashPattern({1.5, 3.5});
    // Square caps would lengthen each dash by half a pen width at both ends, turning 1.5 on and
    // 3.5 off into 2.5 and 2.5.
    pen.setCapStyle(Qt::FlatCap);
    painter->setPen(pen);
    for (double y : lineOffsets(height()))
        painter->drawLine(QPointF(0, y), QPointF(width(), y));
}

} // namespace tavrix::app
