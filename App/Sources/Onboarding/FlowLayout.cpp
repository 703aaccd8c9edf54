/*
 * Packs items of given sizes into wrapping rows and applies the result to the visible children of
 * a Qt Quick item. The row arithmetic is in static functions that touch no item: sizeThatFits and
 * place both call arrange, so they agree only when given the same sizes, width and spacing.
 * Setters, child changes and width changes merely call polish(), and Qt then runs updatePolish
 * once before the next frame, however many changes came in.
 */
#include "Onboarding/FlowLayout.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix::app {

std::vector<FlowLayout::Row> FlowLayout::arrange(const std::vector<QSizeF>& sizes, double width, double spacing) {
    std::vector<Row> rows(1);
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const double w = sizes[i].width();
        const double h = sizes[i].height();
        Row* r = &rows.back();
        // An exact fit stays in the row: at width 100 and spacing 4, a 60 wide item takes a 36
        // wide neighbour (60 + 4 + 36 = 100), while 37 wraps.
        if (!r->indices.empty() && width < r->width + spacing + w) {
            Row next;
            next.y = r->y + r->height + spacing;
            rows.push_back(next);
            // push_back may move the rows in memory, so the old pointer must not be used after it.
            r = &rows.back();
        }
        // The gap is added only between items, never after the last, since place() centres by this
        // width.
        if (!r->indices.empty()) r->width += spacing;
        r->indices.push_back(static_cast<int>(i));
        r->width += w;
        r->height = std::max(r->height, h);
    }
    return rows;
}

QSizeF FlowLayout::sizeThatFits(std::optional<double> proposedWidth, const std::vector<QSizeF>& sizes, double spacing) {
    const double width = proposedWidth && std::isfinite(*proposedWidth) ? *proposedWidth : unspecifiedWidth;
    const auto rows = arrange(sizes, width, spacing);
    // With no items the single empty row gives height 0.
    return {width, rows.back().y + rows.back().height};
}

std::vector<QPointF> FlowLayout::place(const QRectF& bounds, const std::vector<QSizeF>& sizes, double spacing,
                                       bool leading) {
    std::vector<QPointF> points(sizes.size());
    for (const Row& row : arrange(sizes, bounds.width(), spacing)) {
        // A 60 wide row in 100 wide bounds starts 20 from the left when centred.
        double x = leading ? bounds.x() : bounds.x() + (bounds.width() - row.width) * 0.5;
        for (int index : row.indices) {
            points[static_cast<std::size_t>(index)] = QPointF(x, bounds.y() + row.y);
            x += sizes[static_cast<std::size_t>(index)].width() + spacing;
        }
    }
    return points;
}

FlowLayout::FlowLayout(QQuickItem* parent) : QQuickItem(parent) {}

void FlowLayout::setSpacing(double spacing) {
    if (spacing_ == spacing) return;
    spacing_ = spacing;
    emit layoutChanged();
    polish();
}

void FlowLayout::setLeading(bool leading) {
    if (leading_ == leading) return;
    leading_ = leading;
    emit layoutChanged();
    polish();
}

void FlowLayout::itemChange(ItemChange change, const ItemChangeData& data) {
    if (change == ItemChildAddedChange && data.item) {
        connect(data.item, &QQuickItem::implicitWidthChanged, this, &QQuickItem::polish);
        connect(data.item, &QQuickItem::implicitHeightChanged, this, &QQuickItem::polish);
        connect(data.item, &QQuickItem::visibleChanged, this, &QQuickItem::polish);
    }
    if (change == ItemChildAddedChange || change == ItemChildRemovedChange) polish();
    QQuickItem::itemChange(change, data);
}

void FlowLayout::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // The rows depend on the width alone, so a new height, such as the one updatePolish causes,
    // needs no new pass.
    if (newGeometry.width() != oldGeometry.width()) polish();
}

void FlowLayout::updatePolish() {
    std::vector<QQuickItem*> items;
    std::vector<QSizeF> sizes;
    for (QQuickItem* child : childItems()) {
        // A Repeater among the children only makes the items.
        if (!child->isVisible() || child->inherits("QQuickRepeater")) continue;
        items.push_back(child);
        sizes.emplace_back(child->implicitWidth(), child->implicitHeight());
    }
    const std::optional<double> proposed = width() > 0 ? std::optional<double>(width()) : std::nullopt;
    const QSizeF size = sizeThatFits(proposed, sizes, spacing_);
    setImplicitSize(size.width(), size.height());
    // The bounds have the claimed width, so place() breaks the rows just as the height was
    // counted.
    const auto points = place(QRectF(0, 0, size.width(), size.height()), sizes, spacing_, leading_);
    for (std::size_t i = 0; i < items.size(); ++i) {
        items[i]->setPosition(points[i]);
        items[i]->setSize(sizes[i]);
    }
}

} // namespace tavrix::app
