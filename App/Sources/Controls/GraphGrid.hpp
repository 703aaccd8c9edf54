#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <array>

namespace tavrix::app {

/// The faint grid behind a page graph: three dashed horizontal lines at the top, the middle and the
/// bottom, each kept half a point inside the area.
class GraphGrid : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit GraphGrid(QQuickItem* parent = nullptr);

    QColor color() const { return color_; }
    void setColor(const QColor& color);

    /// The y of the lines for an area `height` high (fractions 0, 0.5 and 1, kept 0.5 inside the edges).
    static std::array<double, 3> lineOffsets(double height);

    void paint(QPainter* painter) override;

signals:
    void colorChanged();

private:
    QColor color_ = Qt::black;
};

} // namespace tavrix::app
