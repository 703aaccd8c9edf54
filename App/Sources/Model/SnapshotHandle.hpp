#pragma once

#include "TavrixKit/Live/LiveSnapshot.hpp"
#include "TavrixKit/Readers/BluetoothReader.hpp"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace tavrix::app {

/// A live snapshot (and the Bluetooth state) as the view models receive it; `changed` after each new one.
class SnapshotHandle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Snapshots come from the app model")

    Q_PROPERTY(bool valid READ valid NOTIFY changed)
    /// Whether the snapshot has a battery: a view that shows only the battery binds to its figures while it
    /// does, and does nothing each turn on a machine without one.
    Q_PROPERTY(bool hasBattery READ hasBattery NOTIFY changed)

public:
    using QObject::QObject;

    const LiveSnapshot* snapshot() const { return snapshot_.get(); }
    const BluetoothSnapshot* bluetooth() const { return bluetooth_.get(); }
    bool valid() const { return snapshot_ != nullptr; }
    bool hasBattery() const { return snapshot_ && snapshot_->battery.has_value(); }

    void setSnapshot(std::shared_ptr<const LiveSnapshot> snapshot) {
        snapshot_ = std::move(snapshot);
        emit changed();
    }
    void setBluetooth(std::shared_ptr<const BluetoothSnapshot> bluetooth) {
        bluetooth_ = std::move(bluetooth);
        emit changed();
    }

signals:
    void changed();

private:
    std::shared_ptr<const LiveSnapshot> snapshot_;
    std::shared_ptr<const BluetoothSnapshot> bluetooth_;
};

} // namespace tavrix::app
