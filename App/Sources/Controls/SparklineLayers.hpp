#pragma once

#include "Vocabulary/Geometry.hpp"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>
#include <vector>

namespace tavrix::app {

/// A graph's points cross between C++ and QML as one list value. Unregistered, each pass through a binding or
/// a call turned the list into a script array of one point object per point, and back again point by point.
struct PointListForeign {
    Q_GADGET
    QML_FOREIGN(QList<QPointF>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(QPointF)
};

/// A line of `width` through `points` in `color`, with round joins and flat ends.
void drawRoundJoinedLine(QPainter& painter, const std::vector<Point>& points, const QColor& color, double width);

/// The graph of a sparkline: a 1.5-point line over a translucent fill down to the bottom edge, showing the
/// last `window` seconds of `points` (x: seconds since 1970, y: value 0…1), the newest point at the right.
class SparklineLayers : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QList<QPointF> points READ points WRITE setPoints NOTIFY pointsChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(double window READ window WRITE setWindow NOTIFY pointsChanged)
    Q_PROPERTY(double fillOpacity READ fillOpacity WRITE setFillOpacity NOTIFY colorChanged)

public:
    explicit SparklineLayers(QQuickItem* parent = nullptr);

    QList<QPointF> points() const { return points_; }
    void setPoints(const QList<QPointF>& points);
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    double window() const { return window_; }
    void setWindow(double window);
    double fillOpacity() const { return fillOpacity_; }
    void setFillOpacity(double opacity);

    void paint(QPainter* painter) override;

signals:
    void pointsChanged();
    void colorChanged();

private:
    QList<QPointF> points_;
    QColor color_ = Qt::black;
    double window_ = 60;
    double fillOpacity_ = 0.14;
};

} // namespace tavrix::app
