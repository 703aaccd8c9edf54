/*
 * Lays out and paints a two-style paragraph. Each change of text, style or width runs relayout(),
 * which rebuilds the stored QTextLayout, publishes the implicit size and first baseline and
 * requests a repaint. paint() only draws that stored layout, so whatever affects the look has to
 * pass through relayout() first.
 */
#include "Controls/InsightText.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLine>
#include <QTextOption>
#include <cmath>

namespace tavrix::app {

InsightText::InsightText(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    // Gives the item a baseline and implicit size before any property is set.
    relayout();
}

void InsightText::setHeadline(const QString& text) {
    if (text == headline_) return;
    headline_ = text;
    emit textChanged();
    relayout();
}

void InsightText::setDetail(const QString& text) {
    if (text == detail_) return;
    detail_ = text;
    emit textChanged();
    relayout();
}

void InsightText::setColor(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    emit styleChanged();
    // The colours are stored in the layout's format ranges, so a repaint alone would still show
    // the old one.
    relayout();
}

void InsightText::setDetailColor(const QColor& color) {
    if (color == detailColor_) return;
    detailColor_ = color;
    emit styleChanged();
    relayout();
}

void InsightText::setPixelSize(int size) {
    // QFont needs a pixel size above zero, so other values leave the present size in place.
    if (size == pixelSize_ || size <= 0) return;
    pixelSize_ = size;
    emit styleChanged();
    relayout();
}

void InsightText::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // Height is ignored because it does not affect wrapping, and relayout() itself sets the
    // implicit height, which may come back here as a height change.
    if (newGeometry.width() != oldGeometry.width()) relayout();
}

void InsightText::relayout() {
    QFont font;
    font.setPixelSize(pixelSize_);
    QString text = headline_ + QLatin1Char(' ') + detail_;

    QTextCharFormat head;
    head.setFontWeight(QFont::DemiBold);
    head.setForeground(color_);
    QTextCharFormat rest;
    rest.setForeground(detailColor_);
    // The ranges meet without a gap, the blank belonging to the second: a headline of 3 characters
    // and a detail of 8 make a text of 12, split into 0 to 3 and 3 to 12.
    QList<QTextLayout::FormatRange> ranges{
        {0, static_cast<int>(headline_.size()), head},
        {static_cast<int>(headline_.size()), static_cast<int>(text.size() - headline_.size()), rest}};

    layout_.clearLayout();
    layout_.setText(text);
    layout_.setFont(font);
    layout_.setFormats(ranges);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout_.setTextOption(option);

    // Without a width yet, the paragraph is laid out on one line (its natural width).
    qreal lineWidth = width() > 0 ? width() : 1e6;
    qreal y = 0;
    qreal natural = 0;
    layout_.beginLayout();
    // createLine() returns an invalid line once the text is used up. Each line needs its width set
    // before its height is known, and y then carries the running total to the next one.
    for (QTextLine line = layout_.createLine(); line.isValid(); line = layout_.createLine()) {
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(0, y));
        y += line.height();
        natural = std::max(natural, line.naturalTextWidth());
    }
    layout_.endLayout();

    qreal baseline = layout_.lineCount() > 0 ? layout_.lineAt(0).ascent() : QFontMetricsF(font).ascent();
    if (baseline != firstBaseline_) {
        firstBaseline_ = baseline;
        emit layoutChanged();
    }
    // Rounded up so that a fractional width or height is not cut short; the width is that of the
    // widest line as wrapped.
    setImplicitWidth(std::ceil(natural));
    setImplicitHeight(std::ceil(y));
    update();
}

void InsightText::paint(QPainter* painter) {
    painter->setPen(color_);
    layout_.draw(painter, QPointF(0, 0));
}

} // namespace tavrix::app
