#pragma once

#include "Dropdown/InlineQuitModel.hpp"
#include "Dropdown/PageAppRows.hpp"

#include "Monitor.hpp"

#include <QObject>
#include <QPointer>

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace tavrix::app {

/// One metric page of the dropdown: its list title, the top five apps with their one or two values, the
/// battery status line and the storage fraction, and the row hover and quit question.
class DropdownPageModel : public InlineQuitModel {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(tavrix::app::Monitor* monitor READ monitor WRITE setMonitor NOTIFY inputsChanged)
    Q_PROPERTY(QString section READ section WRITE setSection NOTIFY inputsChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY inputsChanged)

    // Each property notifies only when a turn changed its value.
    Q_PROPERTY(QString title READ title NOTIFY layoutChanged)
    Q_PROPERTY(bool hasApps READ hasApps NOTIFY layoutChanged)
    Q_PROPERTY(bool twoColumns READ twoColumns NOTIFY layoutChanged)
    /// [{id, name, app: {bundlePath, iconSymbol}, first, second, offersQuit}]
    Q_PROPERTY(QVariantList apps READ apps NOTIFY appsChanged)
    /// The same apps as rows, one per place: a turn reports only the roles that changed in each.
    Q_PROPERTY(tavrix::app::PageAppRows* appRows READ appRows CONSTANT)
    Q_PROPERTY(int appCount READ appCount NOTIFY appCountChanged)
    /// The first four stats of the page's metric.
    Q_PROPERTY(QVariantList stats READ stats NOTIFY statsChanged)
    Q_PROPERTY(QString batteryStatus READ batteryStatus NOTIFY batteryStatusChanged)
    /// The start-up volume's used fraction, or null.
    Q_PROPERTY(QVariant storageUsed READ storageUsed NOTIFY storageUsedChanged)

public:
    explicit DropdownPageModel(QObject* parent = nullptr);

    Monitor* monitor() const { return monitor_; }
    void setMonitor(Monitor* monitor);
    QString section() const { return section_; }
    void setSection(const QString& section);
    bool active() const { return active_; }
    void setActive(bool active);

    QString title() const { return title_; }
    bool hasApps() const { return hasApps_; }
    bool twoColumns() const { return twoColumns_; }
    QVariantList apps() const { return apps_; }
    PageAppRows* appRows() { return &appRows_; }
    int appCount() const { return static_cast<int>(apps_.size()); }
    QVariantList stats() const { return stats_; }
    QString batteryStatus() const { return batteryStatus_; }
    QVariant storageUsed() const { return storageUsed_ ? QVariant(*storageUsed_) : QVariant::fromValue(nullptr); }

signals:
    void inputsChanged();
    void layoutChanged();
    void appsChanged();
    void appCountChanged();
    void statsChanged();
    void batteryStatusChanged();
    void storageUsedChanged();

protected:
    QVariantList quitRows() const override { return apps_; }
    std::vector<AppUsage> quitCandidates(const LiveSnapshot& snapshot) const override;
    Monitor* quitMonitor() const override { return monitor_; }

private:
    void refresh();

    QPointer<Monitor> monitor_;
    QString section_;
    bool active_ = true;
    QString title_, batteryStatus_;
    bool hasApps_ = false;
    bool twoColumns_ = false;
    QVariantList apps_, stats_;
    PageAppRows appRows_;
    std::optional<double> storageUsed_;
};

} // namespace tavrix::app
