#pragma once

#include "SnapshotHandle.hpp"

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace tavrix::app {

/// The battery gauge's rules for the views.
class BatteryBarFigures : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    /// The snapshot's battery as the gauge draws it: {present, percent, charging, plugged, level, fill};
    /// `present` false (and the rest empty) without a battery.
    Q_INVOKABLE QVariantMap battery(tavrix::app::SnapshotHandle* snapshot) const;
};

} // namespace tavrix::app
