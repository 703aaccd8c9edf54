#pragma once

#include <QColor>
#include <QList>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace tavrix::app {

/// The bar of a split bar: one segment per part, left to right, 2 points apart, clipped to a capsule,
/// with no track behind it.
class SplitBarStrip : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QList<qreal> values READ values WRITE setValues NOTIFY changed)
    Q_PROPERTY(QList<QColor> colors READ colors WRITE setColors NOTIFY changed)

public:
    explicit SplitBarStrip(QQuickItem* parent = nullptr);

    QList<qreal> values() const { return values_; }
    void setValues(const QList<qreal>& values);
    QList<QColor> colors() const { return colors_; }
    void setColors(const QList<QColor>& colors);

    void paint(QPainter* painter) override;

signals:
    void changed();

private:
    QList<qreal> values_;
    QList<QColor> colors_;
};

} // namespace tavrix::app
