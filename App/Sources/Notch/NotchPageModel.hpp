#pragma once

#include "Notch/NotchRows.hpp"
#include "Notch/NotchStat.hpp"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace tavrix::app {

class Monitor;

/// The figures of the opened panel's pages for QML: one figure's value, graph, scale and top apps (the
/// figure page), the apps using the most (Home), and the other figures and connected devices (More).
/// Lists are kept by id, so their rows follow their app or device.
class NotchPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString stat READ stat WRITE setStat NOTIFY changed)
    Q_PROPERTY(QObject* monitor READ monitorObject WRITE setMonitorObject NOTIFY changed)
    /// The figures on Home ("notchHomeStats" as read); More lists the others.
    Q_PROPERTY(QStringList home READ home WRITE setHome NOTIFY changed)
    /// The height given to the "Using the most" list; decides how many rows it has.
    Q_PROPERTY(double listHeight READ listHeight WRITE setListHeight NOTIFY changed)
    /// Whether a shown view reads it; an inactive model keeps its last figures and follows no new sample.
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY changed)

    Q_PROPERTY(bool hasSnapshot READ hasSnapshot NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString value READ value NOTIFY changed)
    Q_PROPERTY(QString unit READ unit NOTIFY changed)
    Q_PROPERTY(QString maxLabel READ maxLabel NOTIFY changed)
    /// The figure's metric colour ({light, dark}) and its series over the last minute.
    Q_PROPERTY(QVariantMap color READ color NOTIFY changed)
    Q_PROPERTY(QList<QPointF> series READ series NOTIFY changed)
    /// The figure's top apps: {id, name, app, value, share, barShare, help, canQuit}, at most three.
    Q_PROPERTY(tavrix::app::NotchRows* apps READ appRows CONSTANT)
    /// The apps using the most, as many as `rowCount`: {id, name, app, canQuit, cpu, memory, cpuText,
    /// memoryText, cpuHelp, memoryHelp}.
    Q_PROPERTY(tavrix::app::NotchRows* usingTheMost READ usingTheMostRows CONSTANT)
    Q_PROPERTY(int rowCount READ rowCount NOTIFY changed)
    Q_PROPERTY(double rowHeight READ rowHeight NOTIFY changed)
    /// The figures that are not on Home, in their declared order.
    Q_PROPERTY(QStringList others READ others NOTIFY changed)
    /// Whether any Bluetooth device is connected, and the first four: {id, name, symbol, pills: [{label,
    /// text, low}]}.
    Q_PROPERTY(bool hasDevices READ hasDevices NOTIFY changed)
    Q_PROPERTY(tavrix::app::NotchRows* devices READ deviceRows CONSTANT)

public:
    using QObject::QObject;

    QString stat() const { return stat_; }
    void setStat(const QString& stat);
    QObject* monitorObject() const;
    void setMonitorObject(QObject* monitor);
    QStringList home() const { return home_; }
    void setHome(const QStringList& home);
    double listHeight() const { return listHeight_; }
    void setListHeight(double height);
    bool active() const { return active_; }
    void setActive(bool active);

    bool hasSnapshot() const;
    QString title() const;
    QString value() const { return value_; }
    QString unit() const { return unit_; }
    QString maxLabel() const { return maxLabel_; }
    QVariantMap color() const { return color_; }
    QList<QPointF> series() const { return series_; }
    NotchRows* appRows() { return &apps_; }
    NotchRows* usingTheMostRows() { return &usingTheMost_; }
    NotchRows* deviceRows() { return &devices_; }
    int rowCount() const { return listRows(listHeight_); }
    double rowHeight() const;
    QStringList others() const;
    bool hasDevices() const { return hasDevices_; }

    /// Rows of a list area `height` high: one per 36 points, at least one (one for a height that is not
    /// finite or not positive).
    static int listRows(double height);
    /// A share of the total as its figure's page writes it: the whole percent, or "<1" below 0.01.
    static std::string shareText(double share);
    /// A battery pill's text: "80%" for a device with fewer than two batteries, else a short label first
    /// ("Case 55%", "L 80%").
    static std::string pillText(const std::string& label, std::int64_t percent, std::size_t batteries);

    Q_INVOKABLE void refresh();

signals:
    void changed();

private:
    QString stat_ = QStringLiteral("cpu");
    QPointer<Monitor> monitor_;
    QMetaObject::Connection snapshotConnection_, bluetoothConnection_;
    QStringList home_ = {QStringLiteral("cpu"), QStringLiteral("memory"), QStringLiteral("battery")};
    double listHeight_ = 0;
    bool active_ = true;
    QString value_, unit_, maxLabel_;
    QVariantMap color_;
    QList<QPointF> series_;
    bool hasDevices_ = false;
    NotchRows apps_, usingTheMost_, devices_;
};

} // namespace tavrix::app
