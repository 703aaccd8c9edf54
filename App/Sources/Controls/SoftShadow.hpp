#pragma once

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace tavrix::app {

/// A blurred shadow of a rounded rectangle, painted (no shader effect). The item is the shadow's whole
/// extent: the shape is its rectangle inset by `margin` on every side, blurred with `blur` points of
/// radius. Place it `margin` outside the shape it shades, moved by the shadow's offset.
class SoftShadow : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(double blur READ blur WRITE setBlur NOTIFY changed)
    Q_PROPERTY(double margin READ margin WRITE setMargin NOTIFY changed)
    Q_PROPERTY(double shapeRadius READ shapeRadius WRITE setShapeRadius NOTIFY changed)

public:
    explicit SoftShadow(QQuickItem* parent = nullptr);

    QColor color() const { return color_; }
    void setColor(const QColor& color);
    double blur() const { return blur_; }
    void setBlur(double blur);
    double margin() const { return margin_; }
    void setMargin(double margin);
    double shapeRadius() const { return shapeRadius_; }
    void setShapeRadius(double radius);

    void paint(QPainter* painter) override;

signals:
    void changed();

private:
    void set(double& field, double value);

    QColor color_ = QColor(0, 0, 0, 80);
    double blur_ = 10;
    double margin_ = 20;
    double shapeRadius_ = 0;
    QImage cache_;
    QSize cacheSize_;
};

} // namespace tavrix::app
