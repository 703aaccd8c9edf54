/*
 * A QML item that shows one SVG in a single flat colour. Both properties share one change signal,
 * which also triggers the repaint, so bindings on either are evaluated again when the other
 * changes.
 */
#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tavrix::app {

/// One of our own symbol pictures (an SVG resource) drawn in `color`.
class TintedPicture : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)

public:
    explicit TintedPicture(QQuickItem* parent = nullptr);

    QString source() const { return source_; }
    void setSource(const QString& source);
    QColor color() const { return color_; }
    void setColor(const QColor& color);

    void paint(QPainter* painter) override;

signals:
    void changed();

private:
    QString source_;
    QColor color_ = Qt::black;
};

} // namespace tavrix::app
