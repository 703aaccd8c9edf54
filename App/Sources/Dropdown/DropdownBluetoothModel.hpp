#pragma once

#include "Monitor.hpp"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace tavrix::app {

/// The dropdown's Bluetooth page: the status, the count and one row per connected device, keyed by its
/// place in the list (two devices may share a name). While the page is on screen the model keeps the
/// page loop running.
class DropdownBluetoothModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(tavrix::app::Monitor* monitor READ monitor WRITE setMonitor NOTIFY inputsChanged)
    /// On screen: starts the page loop; off screen: stops it.
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY inputsChanged)

    Q_PROPERTY(bool hasSnapshot READ hasSnapshot NOTIFY changed)
    /// "On", "Off" or "" (no pill).
    Q_PROPERTY(QString pill READ pill NOTIFY changed)
    Q_PROPERTY(QString pillTone READ pillTone NOTIFY changed)
    Q_PROPERTY(QString count READ count NOTIFY changed)
    /// "N paired, not connected" or "".
    Q_PROPERTY(QString pairedLine READ pairedLine NOTIFY changed)
    /// Why there is no Bluetooth at all ("This computer has no Bluetooth adapter."), or "".
    Q_PROPERTY(QString missingLine READ missingLine NOTIFY changed)
    /// [{name, symbol, percentText, low, fraction, breakdown, hasBattery}]
    Q_PROPERTY(QVariantList devices READ devices NOTIFY changed)
    /// The colour of a low battery: {light, dark}.
    Q_PROPERTY(QVariantMap lowColor READ lowColor CONSTANT)

public:
    explicit DropdownBluetoothModel(QObject* parent = nullptr);
    ~DropdownBluetoothModel() override;

    Monitor* monitor() const { return monitor_; }
    void setMonitor(Monitor* monitor);
    bool active() const { return active_; }
    void setActive(bool active);

    bool hasSnapshot() const { return hasSnapshot_; }
    QString pill() const { return pill_; }
    QString pillTone() const { return pillTone_; }
    QString count() const { return count_; }
    QString pairedLine() const { return pairedLine_; }
    QString missingLine() const { return missingLine_; }
    QVariantList devices() const { return devices_; }
    QVariantMap lowColor() const;

signals:
    void inputsChanged();
    void changed();

private:
    void refresh();
    void startLoop();
    void stopLoop();

    QPointer<Monitor> monitor_;
    bool active_ = false;
    bool looping_ = false;
    bool hasSnapshot_ = false;
    QString pill_, pillTone_, count_, pairedLine_, missingLine_;
    QVariantList devices_;
};

} // namespace tavrix::app
