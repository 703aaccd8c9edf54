#pragma once

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace tavrix::app {

/// A change's picture in a rounded frame over a faint backdrop: fitted and centred when it is at least as
/// wide as tall, otherwise filling the frame from its top and cut off below. Painted, so the rounded clip
/// works in the software scene graph.
class ChangePicture : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY changed)
    Q_PROPERTY(QColor backdrop READ backdrop WRITE setBackdrop NOTIFY changed)
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY changed)

public:
    explicit ChangePicture(QQuickItem* parent = nullptr);

    QUrl source() const { return source_; }
    void setSource(const QUrl& source);
    QColor backdrop() const { return backdrop_; }
    void setBackdrop(const QColor& color);
    double radius() const { return radius_; }
    void setRadius(double radius);

    void paint(QPainter* painter) override;

signals:
    void changed();

private:
    QUrl source_;
    QImage picture_;
    QColor backdrop_ = Qt::transparent;
    double radius_ = 8;
};

} // namespace tavrix::app
