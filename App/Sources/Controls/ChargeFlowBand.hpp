#pragma once

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace tavrix::app {

/// The charging sweep's band drawn into its host's shape: a horizontal white gradient, clear at both edges
/// and brightest in its middle, `bandWidth` wide with its left edge at `offset`, and nothing outside the
/// host's rounded rectangle of corner `radius` (the item's own bounds). Takes no clicks.
class ChargeFlowBand : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(double offset READ offset WRITE setOffset NOTIFY offsetChanged)
    Q_PROPERTY(double bandWidth READ bandWidth WRITE setBandWidth NOTIFY shapeChanged)
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY shapeChanged)

public:
    explicit ChargeFlowBand(QQuickItem* parent = nullptr);

    double offset() const { return offset_; }
    void setOffset(double offset);
    double bandWidth() const { return bandWidth_; }
    void setBandWidth(double width);
    double radius() const { return radius_; }
    void setRadius(double radius);

    void paint(QPainter* painter) override;

signals:
    void offsetChanged();
    void shapeChanged();

private:
    double offset_ = 0;
    double bandWidth_ = 0;
    double radius_ = 0;
};

} // namespace tavrix::app
