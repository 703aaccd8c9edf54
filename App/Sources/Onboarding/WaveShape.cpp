/*
 * Strokes the mark's wave from its start up to a fraction of its length. Each setter stores a
 * changed value, emits the shared signal and schedules a repaint, so animating the trim makes the
 * line grow.
 */
#include "Onboarding/WaveShape.hpp"

#include "MarkImages.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <algorithm>

namespace tavrix::app {

WaveShape::WaveShape(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

Rect WaveShape::designRect(Rect r) {
    // The span is 90 of the square's 100 units, hence the scale. For a width of 180 at x 0 the
    // square starts at -10 and is 200 wide, so 5 and 95 fall on 0 and 180.
    return {r.x - r.width * 5 / 90, r.y - r.height * 5 / 90, r.width * 100 / 90, r.height * 100 / 90};
}

void WaveShape::setTrim(double trim) {
    // Clamped before the comparison, so an overshoot to 1.2 when the trim is already 1 causes no
    // signal or repaint.
    trim = std::clamp(trim, 0.0, 1.0);
    if (trim_ == trim) return;
    trim_ = trim;
    emit changed();
    update();
}

void WaveShape::setColor(const QColor& color) {
    if (color_ == color) return;
    color_ = color;
    emit changed();
    update();
}

void WaveShape::setLineWidth(double width) {
    if (lineWidth_ == width) return;
    lineWidth_ = width;
    emit changed();
    update();
}

void WaveShape::paint(QPainter* painter) {
    if (trim_ <= 0) return;
    const QPainterPath path = markPath(TavrixMark::wave(designRect({0, 0, width(), height()})));
    painter->setRenderHint(QPainter::Antialiasing);
    QPen pen(color_, lineWidth_, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    if (trim_ >= 1) {
        painter->drawPath(path);
        return;
    }
    // The drawn part: the path followed by length up to the trim.
    constexpr int steps = 160;
    QPainterPath part(path.pointAtPercent(0));
    // At least one step, so a tiny trim still draws. A trim of 0.503 gives 80 whole steps, and the
    // closing lineTo adds the rest from 0.5 to 0.503; the min keeps a forced first step from
    // passing the trim.
    const int last = std::max(1, static_cast<int>(steps * trim_));
    for (int i = 1; i <= last; ++i)
        part.lineTo(path.pointAtPercent(std::min(trim_, static_cast<double>(i) / steps)));
    part.lineTo(path.pointAtPercent(trim_));
    painter->drawPath(part);
}

} // namespace tavrix::app
