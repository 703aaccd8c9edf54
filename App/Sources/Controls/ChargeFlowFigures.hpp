#pragma once

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace tavrix::app {

/// The charging sweep's geometry for the views.
class ChargeFlowFigures : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(double period READ period CONSTANT)

public:
    using QObject::QObject;

    /// Milliseconds per sweep.
    double period() const;
    /// {width, from, to} of the band's left edge in a host of this size; width 0 when the host has no area.
    Q_INVOKABLE QVariantMap band(double width, double height) const;
};

} // namespace tavrix::app
