#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace tavrix::app {

/// The product mark fitted into the item and stroked in `color` (round caps and joins).
class TavrixMarkShape : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(double lineWidth READ lineWidth WRITE setLineWidth NOTIFY changed)

public:
    explicit TavrixMarkShape(QQuickItem* parent = nullptr);

    QColor color() const { return color_; }
    void setColor(const QColor& color);
    double lineWidth() const { return lineWidth_; }
    void setLineWidth(double width);

    void paint(QPainter* painter) override;

signals:
    void changed();

private:
    QColor color_ = Qt::black;
    double lineWidth_ = 1.8;
};

/// The logo tile: the mark stroked in blue on a rounded square, light or dark.
class LogoTile : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY changed)

public:
    explicit LogoTile(QQuickItem* parent = nullptr);

    bool dark() const { return dark_; }
    void setDark(bool dark);

    void paint(QPainter* painter) override;

signals:
    void changed();

private:
    bool dark_ = false;
};

} // namespace tavrix::app
