#include "Dropdown/DropdownPageModel.hpp"

#include "Controls/VocabularyModels.hpp"
#include "Dropdown/Dropdown.hpp"
#include "Monitor.hpp"
#include "ViewContext.hpp"
#include "Vocabulary/AppColumn.hpp"
#include "Vocabulary/AppTable.hpp"
#include "Vocabulary/Format.hpp"
#include "Vocabulary/Stat.hpp"
#include "Vocabulary/StorageBar.hpp"

namespace tavrix::app {

DropdownPageModel::DropdownPageModel(QObject* parent) : InlineQuitModel(parent) {}

void DropdownPageModel::setMonitor(Monitor* monitor) {
    if (monitor_ == monitor) return;
    if (monitor_) disconnect(monitor_, nullptr, this, nullptr);
    monitor_ = monitor;
    if (monitor) connect(monitor->snapshotHandle(), &SnapshotHandle::changed, this, &DropdownPageModel::refresh);
    emit inputsChanged();
    refresh();
}

void DropdownPageModel::setSection(const QString& section) {
    if (section_ == section) return;
    section_ = section;
    // A page starts with no hover and no question.
    resetQuit();
    emit inputsChanged();
    refresh();
}

void DropdownPageModel::setActive(bool active) {
    if (active_ == active) return;
    active_ = active;
    emit inputsChanged();
    if (active) refresh();
}

void DropdownPageModel::refresh() {
    if (!active_) return;
    QVariantList apps, statList;
    QString batteryStatus;
    std::optional<double> storageUsed;
    auto section = Section::fromRawValue(section_.toStdString());
    const LiveSnapshot* s = monitor_ ? monitor_->snapshot() : nullptr;
    QString title = section ? qt(Dropdown::pageTitle(*section)) : QStringLiteral("Apps");
    const auto& sets = DropdownPage::columns();
    auto set = section ? sets.find(*section) : sets.end();
    const bool hasApps = set != sets.end() && !set->second.empty();
    const bool twoColumns = hasApps && set->second.size() > 1;
    if (s && section) {
        if (hasApps) {
            DisplayUnits units = ViewContext::units();
            const std::string own = ViewContext::ownBundlePath().toStdString();
            for (const auto& app : Dropdown::pageApps(*section, *s)) {
                auto symbol = appIconSymbol(app);
                apps.append(QVariantMap{
                    {QStringLiteral("id"), qt(app.id())},
                    {QStringLiteral("name"), qt(AppTable::oneLine(app.name))},
                    {QStringLiteral("app"),
                     QVariantMap{{QStringLiteral("bundlePath"), app.bundlePath ? qt(*app.bundlePath) : QString()},
                                 {QStringLiteral("iconSymbol"), symbol ? qt(*symbol) : QString()}}},
                    {QStringLiteral("first"), qt(set->second[0].value(app, units))},
                    {QStringLiteral("second"), twoColumns ? qt(set->second[1].value(app, units)) : QString()},
                    {QStringLiteral("offersQuit"), AppTable::offersQuit(app, own)},
                });
            }
        }
        if (auto metric = Section(*section).metric()) {
            std::vector<Stat> stats = metric->stats(*s, ViewContext::statContext());
            for (std::size_t i = 0; i < stats.size() && i < 4; ++i)
                statList.append(statForQml(stats[i]));
        }
        if (s->battery) batteryStatus = qt(Format::batteryStatus(*s->battery));
        storageUsed = StorageBar::used(s->diskAvailable, s->diskCapacity);
    }
    if (title != title_ || hasApps != hasApps_ || twoColumns != twoColumns_) {
        title_ = std::move(title);
        hasApps_ = hasApps;
        twoColumns_ = twoColumns;
        emit layoutChanged();
    }
    if (apps != apps_) {
        apps_ = std::move(apps);
        emit appsChanged();
    }
    if (statList != stats_) {
        stats_ = std::move(statList);
        emit statsChanged();
    }
    if (batteryStatus != batteryStatus_) {
        batteryStatus_ = std::move(batteryStatus);
        emit batteryStatusChanged();
    }
    if (storageUsed != storageUsed_) {
        storageUsed_ = storageUsed;
        emit storageUsedChanged();
    }
}

std::vector<AppUsage> DropdownPageModel::quitCandidates(const LiveSnapshot& snapshot) const {
    auto section = Section::fromRawValue(section_.toStdString());
    return section ? Dropdown::pageApps(*section, snapshot) : std::vector<AppUsage>{};
}

} // namespace tavrix::app
