#pragma once

#include "TavrixMark.hpp"

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace tavrix::app {

/// The mark's pulse wave with its visible span (x 5 to 95 of the design square) filling the item, stroked
/// with round caps from its start up to `trim` (0 to 1) of its length, so that it can draw itself.
class WaveShape : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(double trim READ trim WRITE setTrim NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(double lineWidth READ lineWidth WRITE setLineWidth NOTIFY changed)

public:
    explicit WaveShape(QQuickItem* parent = nullptr);

    /// The rectangle the design square is drawn into so that its inner span 5…95 fills `r`.
    static Rect designRect(Rect r);

    double trim() const { return trim_; }
    void setTrim(double trim);
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    double lineWidth() const { return lineWidth_; }
    void setLineWidth(double width);

    void paint(QPainter* painter) override;

signals:
    void changed();

private:
    double trim_ = 1;
    QColor color_ = Qt::white;
    double lineWidth_ = 2;
};

} // namespace tavrix::app
