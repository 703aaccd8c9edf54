#pragma once

#include "Notch/NotchStat.hpp"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace tavrix::app {

class Monitor;

/// The figures of the opened panel's pages for QML: one figure's value, scale and top apps (the figure
/// page), the apps using the most (Home), and the connected devices (More).
class NotchPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString stat READ stat WRITE setStat NOTIFY changed)
    Q_PROPERTY(QObject* monitor READ monitorObject WRITE setMonitorObject NOTIFY changed)
    Q_PROPERTY(bool hasSnapshot READ hasSnapshot NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString value READ value NOTIFY changed)
    Q_PROPERTY(QString unit READ unit NOTIFY changed)
    Q_PROPERTY(QString maxLabel READ maxLabel NOTIFY changed)
    Q_PROPERTY(double fraction READ fraction NOTIFY changed)
    /// [{id, name, bundlePath, value, share, canQuit}], at most three.
    Q_PROPERTY(QVariantList apps READ apps NOTIFY changed)
    /// The apps using the most: [{id, name, bundlePath, value, share, canQuit}], at most three.
    Q_PROPERTY(QVariantList usingTheMost READ usingTheMost NOTIFY changed)
    /// The output's volume, 0…1 (0 without sound figures).
    Q_PROPERTY(double volume READ volume NOTIFY changed)
    /// [{name, detail}] of the connected Bluetooth devices.
    Q_PROPERTY(QVariantList devices READ devices NOTIFY changed)

public:
    using QObject::QObject;

    QString stat() const { return stat_; }
    void setStat(const QString& stat);
    QObject* monitorObject() const;
    void setMonitorObject(QObject* monitor);

    bool hasSnapshot() const;
    QString title() const;
    QString value() const { return value_; }
    QString unit() const { return unit_; }
    QString maxLabel() const { return maxLabel_; }
    double fraction() const { return fraction_; }
    QVariantList apps() const { return apps_; }
    QVariantList usingTheMost() const { return usingTheMost_; }
    QVariantList devices() const { return devices_; }
    double volume() const { return volume_; }

    /// The apps whose bundle path is not a system one, ranked by the larger of their CPU share of all
    /// cores and their share of memory; at most `count`.
    static std::vector<AppUsage> usingTheMost(const LiveSnapshot& snapshot, std::size_t count);

    Q_INVOKABLE void refresh();

signals:
    void changed();

private:
    QString stat_ = QStringLiteral("cpu");
    QPointer<Monitor> monitor_;
    QMetaObject::Connection snapshotConnection_, bluetoothConnection_;
    QString value_, unit_, maxLabel_;
    double fraction_ = 0;
    double volume_ = 0;
    QVariantList apps_, usingTheMost_, devices_;
};

} // namespace tavrix::app
