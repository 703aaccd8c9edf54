#pragma once

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace tavrix::app {

/// The dark picture of a screen's top edge: a night-blue fill with a violet glow below its lower left and a
/// blue glow at its top right, and the menu-bar strip, in a rounded rectangle of radius 12. The same in the
/// light and the dark appearance.
class ScreenTopBackground : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit ScreenTopBackground(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;
};

} // namespace tavrix::app
