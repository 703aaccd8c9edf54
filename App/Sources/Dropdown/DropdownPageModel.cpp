#include "Dropdown/DropdownPageModel.hpp"

#include "Shared/AppTable.hpp"
#include "Dropdown/Dropdown.hpp"
#include "Monitor.hpp"
#include "Shared/AppColumn.hpp"
#include "Shared/Figures.hpp"
#include "Shared/Format.hpp"
#include "Shared/Stat.hpp"
#include "Shared/StorageBar.hpp"
#include "Shared/VocabularyModels.hpp"
#include "ViewContext.hpp"

namespace tavrix::app {

DropdownPageModel::DropdownPageModel(QObject* parent) : QObject(parent) {}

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
    quit_ = {};
    emit inputsChanged();
    emit hoverChanged();
    emit confirmingChanged();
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
    apps_.clear();
    stats_.clear();
    batteryStatus_.clear();
    storageUsed_ = QVariant::fromValue(nullptr);
    auto section = Section::fromRawValue(section_.toStdString());
    const LiveSnapshot* s = monitor_ ? monitor_->snapshot() : nullptr;
    title_ = section ? qt(Dropdown::pageTitle(*section)) : QStringLiteral("Apps");
    const auto& sets = DropdownPage::columns();
    auto set = section ? sets.find(*section) : sets.end();
    hasApps_ = set != sets.end() && !set->second.empty();
    twoColumns_ = hasApps_ && set->second.size() > 1;
    if (s && section) {
        if (hasApps_) {
            DisplayUnits units = ViewContext::units();
            const std::string own = ViewContext::ownBundlePath().toStdString();
            for (const auto& app : Dropdown::pageApps(*section, *s)) {
                auto symbol = appIconSymbol(app);
                apps_.append(QVariantMap{
                    {QStringLiteral("id"), qt(app.id())},
                    {QStringLiteral("name"), qt(AppTable::oneLine(app.name))},
                    {QStringLiteral("app"),
                     QVariantMap{{QStringLiteral("bundlePath"), app.bundlePath ? qt(*app.bundlePath) : QString()},
                                 {QStringLiteral("iconSymbol"), symbol ? qt(*symbol) : QString()}}},
                    {QStringLiteral("first"), qt(set->second[0].value(app, units))},
                    {QStringLiteral("second"), twoColumns_ ? qt(set->second[1].value(app, units)) : QString()},
                    {QStringLiteral("offersQuit"), AppTable::offersQuit(app, own)},
                });
            }
        }
        if (auto metric = Section(*section).metric()) {
            std::vector<Stat> stats = metric->stats(*s, ViewContext::statContext());
            for (std::size_t i = 0; i < stats.size() && i < 4; ++i)
                stats_.append(statForQml(stats[i]));
        }
        if (s->battery) batteryStatus_ = qt(Format::batteryStatus(*s->battery));
        if (auto used = StorageBar::used(s->diskAvailable, s->diskCapacity)) storageUsed_ = *used;
    }
    emit changed();
}

void DropdownPageModel::enter(const QString& appId) {
    if (quit_.enter(appId)) emit hoverChanged();
}

void DropdownPageModel::leave(const QString& appId) {
    if (quit_.leave(appId)) emit hoverChanged();
}

void DropdownPageModel::requestQuit(const QString& appId) {
    if (quit_.request(apps_, appId)) emit confirmingChanged();
}

void DropdownPageModel::cancelQuit() {
    if (quit_.cancel()) emit confirmingChanged();
}

void DropdownPageModel::confirmQuit() {
    QString id = quit_.confirming;
    cancelQuit();
    auto section = Section::fromRawValue(section_.toStdString());
    const LiveSnapshot* s = monitor_ ? monitor_->snapshot() : nullptr;
    if (id.isEmpty() || !s || !section) return;
    for (const auto& app : Dropdown::pageApps(*section, *s)) {
        if (qt(app.id()) != id) continue;
        if (!AppTable::offersQuit(app, ViewContext::ownBundlePath().toStdString())) return;
        AppUsage shown = app;
        shown.name = AppTable::oneLine(app.name);
        monitor_->quitWithToast(shown);
        return;
    }
}

} // namespace tavrix::app
