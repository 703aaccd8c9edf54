/*
 * Turns the monitor's current snapshot into the values one dropdown page binds to. The setters
 * store an input, announce it and then call refresh(), which a new snapshot also triggers through
 * the handle's changed signal. refresh() builds the page in locals, compares each group with its
 * member and emits only for the groups that differ. The rows it stores also answer the inherited
 * quit question, while quitCandidates() derives the apps afresh when that question is confirmed.
 */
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
    // Runs for a null monitor too: without a snapshot the lists, battery text and storage fraction
    // become empty, and the views are told.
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
    // Snapshots that arrive while the page is inactive are ignored by refresh(), so it catches up
    // here. On going inactive the last values stay in place.
    if (active) refresh();
}

void DropdownPageModel::refresh() {
    if (!active_) return;
    QVariantList apps, statList;
    std::vector<PageAppRow> rows;
    QString batteryStatus;
    std::optional<double> storageUsed;
    // A text that names no section leaves this empty: the title falls back to "Apps" and both
    // lists stay empty.
    auto section = Section::fromRawValue(section_.toStdString());
    const LiveSnapshot* s = monitor_ ? monitor_->snapshot() : nullptr;
    QString title = section ? qt(Dropdown::pageTitle(*section)) : QStringLiteral("Apps");
    const auto& sets = DropdownPage::columns();
    auto set = section ? sets.find(*section) : sets.end();
    // Decided by the section's columns, not by the apps found, so a page keeps its list layout
    // while it has no apps or no snapshot yet.
    const bool hasApps = set != sets.end() && !set->second.empty();
    const bool twoColumns = hasApps && set->second.size() > 1;
    if (s && section) {
        if (hasApps) {
            DisplayUnits units = ViewContext::units();
            const std::string own = ViewContext::ownBundlePath().toStdString();
            for (const auto& app : Dropdown::pageApps(*section, *s)) {
                auto symbol = appIconSymbol(app);
                PageAppRow row{qt(app.id()),
                               qt(AppTable::oneLine(app.name)),
                               app.bundlePath ? qt(*app.bundlePath) : QString(),
                               symbol ? qt(*symbol) : QString(),
                               qt(set->second[0].value(app, units)),
                               twoColumns ? qt(set->second[1].value(app, units)) : QString(),
                               AppTable::offersQuit(app, own)};
                apps.append(QVariantMap{
                    {QStringLiteral("id"), row.id},
                    {QStringLiteral("name"), row.name},
                    {QStringLiteral("app"), QVariantMap{{QStringLiteral("bundlePath"), row.bundlePath},
                                                        {QStringLiteral("iconSymbol"), row.iconSymbol}}},
                    {QStringLiteral("first"), row.first},
                    {QStringLiteral("second"), row.second},
                    {QStringLiteral("offersQuit"), row.offersQuit},
                });
                // Must come after the map is built: the map copies the row's strings, and the move
                // empties them.
                rows.push_back(std::move(row));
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
    // The three layout values share one signal, so all are stored before it fires. It goes out
    // ahead of the row updates below.
    if (title != title_ || hasApps != hasApps_ || twoColumns != twoColumns_) {
        title_ = std::move(title);
        hasApps_ = hasApps;
        twoColumns_ = twoColumns;
        emit layoutChanged();
    }
    appRows_.update(std::move(rows));
    if (apps != apps_) {
        // Taken before the move, while both sizes can still be compared. Five apps replaced by
        // five others change the list but not the count.
        const bool counted = apps.size() != apps_.size();
        apps_ = std::move(apps);
        emit appsChanged();
        if (counted) emit appCountChanged();
    }
    if (statList != stats_) {
        stats_ = std::move(statList);
        emit statsChanged();
    }
    if (batteryStatus != batteryStatus_) {
        batteryStatus_ = std::move(batteryStatus);
        emit batteryStatusChanged();
    }
    // Optionals also differ by presence, so a fraction that appears or vanishes is told as well.
    if (storageUsed != storageUsed_) {
        storageUsed_ = storageUsed;
        emit storageUsedChanged();
    }
}

// Forms the list the way refresh() does, but from the snapshot passed in, so the ids are
// comparable with those of the shown rows.
std::vector<AppUsage> DropdownPageModel::quitCandidates(const LiveSnapshot& snapshot) const {
    auto section = Section::fromRawValue(section_.toStdString());
    return section ? Dropdown::pageApps(*section, snapshot) : std::vector<AppUsage>{};
}

} // namespace tavrix::app
