#pragma once

#include "Alerts/AlertCenter.hpp"
#include "TavrixKit/Alerts/AlertKind.hpp"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <set>

namespace tavrix {
class SettingsStore;
}

namespace tavrix::app {

/// The Alerts pane's state: its working copy of the enabled kinds (taken from the settings when the pane
/// is made, changed only by its own writes), the preset, the groups with their counts, and the test
/// alert's result. Every write stores the "alert." keys and tells the alert centre.
class AlertsPaneModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT

    Q_PROPERTY(tavrix::app::AlertCenter* alerts READ alerts WRITE setAlerts NOTIFY alertsChanged)
    /// "everything", "important", "never" or "custom".
    Q_PROPERTY(QString preset READ preset NOTIFY enabledChanged)
    Q_PROPERTY(QString presetNote READ presetNote NOTIFY enabledChanged)
    /// The preset choice's options: [{value, title}].
    Q_PROPERTY(QVariantList presetOptions READ presetOptions CONSTANT)
    /// [{id, title, detail, count, on, items: [{kind, title, detail, on}]}]
    Q_PROPERTY(QVariantList groups READ groups NOTIFY enabledChanged)
    Q_PROPERTY(QString testResult READ testResult NOTIFY testResultChanged)
    Q_PROPERTY(bool denied READ denied NOTIFY deniedChanged)

public:
    explicit AlertsPaneModel(QObject* parent = nullptr);
    /// A pane over given settings (tests); the QML one uses the app's.
    AlertsPaneModel(SettingsStore& settings, AlertCenter* alerts, QObject* parent = nullptr);

    AlertCenter* alerts() const { return alerts_; }
    void setAlerts(AlertCenter* alerts);

    QString preset() const;
    QString presetNote() const;
    static QVariantList presetOptions();
    QVariantList groups() const;
    QString testResult() const { return testResult_; }
    bool denied() const;
    const std::set<AlertKind>& enabled() const { return enabled_; }

    /// Chooses a preset by name; "custom" (or any other name) changes nothing.
    Q_INVOKABLE void choose(const QString& preset);
    /// Switches the named kinds on or off, then tells the alert centre once.
    Q_INVOKABLE void set(const QStringList& kinds, bool on);
    void set(const std::vector<AlertKind>& kinds, bool on);
    /// Refreshes the notification permission, then sends the test alert and keeps its result.
    Q_INVOKABLE void sendTest();
    /// Refreshes the notification permission (when the pane comes on screen).
    Q_INVOKABLE void refreshAuthorization();

    void classBegin() override {}
    void componentComplete() override;

signals:
    void alertsChanged();
    void enabledChanged();
    void testResultChanged();
    void deniedChanged();

private:
    void tell();

    SettingsStore* settings_ = nullptr;
    QPointer<AlertCenter> alerts_;
    std::set<AlertKind> enabled_;
    QString testResult_;
};

} // namespace tavrix::app
