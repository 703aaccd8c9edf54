#pragma once

#include <QObject>
#include <QString>

#include <QStringList>

#include <memory>

namespace tavrix {
class SettingsStore;
}

namespace tavrix::app {

/// The notch settings the notch's views draw with, followed live: what stands on each side, the side
/// style and labels, and the Home page's figures.
class NotchSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString left READ left NOTIFY changed)
    Q_PROPERTY(QString right READ right NOTIFY changed)
    Q_PROPERTY(bool gauges READ gauges NOTIFY changed)
    Q_PROPERTY(bool labels READ labels NOTIFY changed)
    Q_PROPERTY(QStringList home READ home NOTIFY changed)

public:
    explicit NotchSettings(SettingsStore& settings, QObject* parent = nullptr);
    ~NotchSettings() override;

    QString left() const;
    QString right() const;
    bool gauges() const;
    bool labels() const;
    /// The Home page's figures (raw values), at most three.
    QStringList home() const;

signals:
    void changed();

private:
    SettingsStore& settings_;
    struct Subscriptions;
    std::unique_ptr<Subscriptions> subscriptions_;
};

} // namespace tavrix::app
