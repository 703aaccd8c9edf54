#include "Controls/SparklineLayers.hpp"

#include "Vocabulary/SparklineGeometry.hpp"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace tavrix::app {

void drawRoundJoinedLine(QPainter& painter, const std::vector<Point>& points, const QColor& color, double width) {
    if (points.size() < 2) return;
    QPen pen(color, width);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::FlatCap);
    painter.setBrush(Qt::NoBrush);
    if (color.alpha() < 255 || painter.opacity() < 1) {
        // Where pieces overlap, a see-through colour would show them: one outline.
        QPainterPath line;
        line.moveTo(points.front().x, points.front().y);
        for (std::size_t i = 1; i < points.size(); ++i)
            line.lineTo(points[i].x, points[i].y);
        painter.setPen(pen);
        painter.drawPath(line);
        return;
    }
    // Qt's raster engine strokes a wide path through its general outliner, ten times the cost of the same
    // shape as separate segments (which it rasterises line by line) plus a disc of the line's width at each
    // corner. Where the line turns by less than 15°, the join adds under a tenth of a pixel: no disc.
    std::vector<QLineF> segments;
    segments.reserve(points.size() - 1);
    for (std::size_t i = 1; i < points.size(); ++i) {
        const QPointF a(points[i - 1].x, points[i - 1].y), b(points[i].x, points[i].y);
        if (a != b) segments.emplace_back(a, b);
    }
    if (segments.empty()) return;
    painter.setPen(pen);
    painter.drawLines(segments.data(), static_cast<int>(segments.size()));
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    const double slightTurn = std::cos(15.0 * M_PI / 180.0);
    for (std::size_t i = 1; i < segments.size(); ++i) {
        const QLineF &in = segments[i - 1], &out = segments[i];
        const double along = in.dx() * out.dx() + in.dy() * out.dy();
        if (along >= slightTurn * in.length() * out.length()) continue;
        painter.drawEllipse(out.p1(), width / 2, width / 2);
    }
    painter.setBrush(Qt::NoBrush);
}

// SparklineLayers

SparklineLayers::SparklineLayers(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &SparklineLayers::pointsChanged, this, [this] { update(); });
    connect(this, &SparklineLayers::colorChanged, this, [this] { update(); });
}

void SparklineLayers::setPoints(const QList<QPointF>& points) {
    // A graph repaints only when its series changed.
    if (points == points_) return;
    points_ = points;
    emit pointsChanged();
}

void SparklineLayers::setColor(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    emit colorChanged();
}

void SparklineLayers::setWindow(double window) {
    if (window == window_) return;
    window_ = window;
    emit pointsChanged();
}

void SparklineLayers::setFillOpacity(double opacity) {
    if (opacity == fillOpacity_) return;
    fillOpacity_ = opacity;
    emit colorChanged();
}

void SparklineLayers::paint(QPainter* painter) {
    std::vector<GraphPoint> series;
    series.reserve(static_cast<std::size_t>(points_.size()));
    for (const QPointF& p : points_)
        series.push_back({wallTimeFromSeconds1970(p.x()), p.y()});
    auto paths = SparklinePaths::build(series, window_, width(), height());
    if (paths.line.empty()) return;
    QPainterPath fill;
    fill.moveTo(paths.fill.front().x, paths.fill.front().y);
    for (std::size_t i = 1; i < paths.fill.size(); ++i)
        fill.lineTo(paths.fill[i].x, paths.fill[i].y);
    fill.closeSubpath();
    QColor fillColor = color_;
    fillColor.setAlphaF(static_cast<float>(fillOpacity_));
    // The translucent fill looks the same without antialiasing under the antialiased line, at a fraction
    // of the cost.
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->fillPath(fill, fillColor);
    painter->setRenderHint(QPainter::Antialiasing, true);

    drawRoundJoinedLine(*painter, paths.line, color_, 1.5);
}

} // namespace tavrix::app
