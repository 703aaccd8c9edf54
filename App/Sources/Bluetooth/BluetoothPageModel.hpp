#pragma once

#include "Monitor.hpp"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <set>
#include <string>

namespace tavrix::app {

/// What the Bluetooth page shows, from the app model's Bluetooth snapshot, busy devices and sound output:
/// the header, the connected cards, the paired rows and the battery line, as one `state` map that changes
/// only when something on the page changes. Connects and disconnects through the app model and remembers the
/// devices whose last attempt failed while the page lives.
class BluetoothPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(tavrix::app::Monitor* monitor READ monitor WRITE setMonitor NOTIFY monitorChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    /// "granted", "notAsked" or "denied". Linux asks no per-app permission: it stays "granted".
    Q_PROPERTY(QString permission READ permission WRITE setPermission NOTIFY stateChanged)
    /// The computer's Bluetooth name, read once off the main thread.
    Q_PROPERTY(QString hostName READ hostName WRITE setHostName NOTIFY stateChanged)
    Q_PROPERTY(QVariantMap state READ state NOTIFY stateChanged)

public:
    explicit BluetoothPageModel(QObject* parent = nullptr);
    ~BluetoothPageModel() override;

    Monitor* monitor() const { return monitor_; }
    void setMonitor(Monitor* monitor);
    bool active() const { return active_; }
    void setActive(bool active);
    QString permission() const { return permission_; }
    void setPermission(const QString& permission);
    QString hostName() const { return hostName_; }
    void setHostName(const QString& name);
    QVariantMap state() const { return state_; }

    /// Connects (true) or disconnects the device of that name.
    Q_INVOKABLE void toggle(const QString& name, bool connect);

signals:
    void monitorChanged();
    void activeChanged();
    void stateChanged();

private:
    void recompute();
    QVariantMap compute() const;

    QPointer<Monitor> monitor_;
    bool active_ = false;
    QString permission_ = QStringLiteral("granted");
    QString hostName_;
    bool hostNameSet_ = false;
    std::set<std::string> failed_;
    QVariantMap state_;
    QList<QMetaObject::Connection> connections_;
};

} // namespace tavrix::app
