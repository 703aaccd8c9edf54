#include "Notch/NotchPageModel.hpp"

#include "Monitor.hpp"
#include "Shared/Figures.hpp"
#include "Shared/NumberText.hpp"
#include "ViewContext.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix::app {

namespace {

QVariantMap appRow(const AppUsage& app, const std::string& value, double share) {
    const bool canQuit = app.bundlePath.has_value() && !isTavrix(app, ViewContext::ownBundlePath().toStdString());
    return {{QStringLiteral("id"), qt(app.id())},
            {QStringLiteral("name"), qt(app.name)},
            {QStringLiteral("bundlePath"), qt(app.bundlePath.value_or(std::string()))},
            {QStringLiteral("value"), qt(value)},
            {QStringLiteral("share"), std::isfinite(share) ? std::clamp(share, 0.0, 1.0) : 0.0},
            {QStringLiteral("canQuit"), canQuit}};
}

double rankOf(const AppUsage& app, double cores, double memoryTotal) {
    const double cpu = app.cpu / cores;
    const double memory = app.memoryShare.value_or(static_cast<double>(app.memory) / memoryTotal);
    return std::max(cpu, memory);
}

} // namespace

void NotchPageModel::setStat(const QString& stat) {
    if (stat_ == stat) return;
    stat_ = stat;
    refresh();
}

QObject* NotchPageModel::monitorObject() const {
    return monitor_.data();
}

void NotchPageModel::setMonitorObject(QObject* object) {
    auto* monitor = qobject_cast<Monitor*>(object);
    if (monitor_ == monitor) return;
    disconnect(snapshotConnection_);
    disconnect(bluetoothConnection_);
    monitor_ = monitor;
    if (monitor_) {
        snapshotConnection_ = connect(monitor_, &Monitor::snapshotChanged, this, &NotchPageModel::refresh);
        bluetoothConnection_ = connect(monitor_, &Monitor::bluetoothChanged, this, &NotchPageModel::refresh);
    }
    refresh();
}

bool NotchPageModel::hasSnapshot() const {
    return monitor_ && monitor_->snapshot();
}

QString NotchPageModel::title() const {
    return qt(NotchStat::fromRawValue(stat_.toStdString()).value_or(NotchStat::cpu).title());
}

std::vector<AppUsage> NotchPageModel::usingTheMost(const LiveSnapshot& s, std::size_t count) {
    const double cores = s.cpu ? std::max<double>(1, static_cast<double>(s.cpu->perCore.size())) : 1;
    const double memoryTotal = s.memory && s.memory->total > 0 ? static_cast<double>(s.memory->total) : 1;
    std::vector<AppUsage> out;
    for (const auto& app : s.apps) {
        if (app.bundlePath && app.bundlePath->rfind("/System/Library/", 0) == 0) continue;
        out.push_back(app);
    }
    std::stable_sort(out.begin(), out.end(), [&](const AppUsage& l, const AppUsage& r) {
        return rankOf(l, cores, memoryTotal) > rankOf(r, cores, memoryTotal);
    });
    if (out.size() > count) out.resize(count);
    return out;
}

void NotchPageModel::refresh() {
    const auto stat = NotchStat::fromRawValue(stat_.toStdString()).value_or(NotchStat::cpu);
    static const LiveSnapshot empty;
    const LiveSnapshot* s = monitor_ ? monitor_->snapshot() : nullptr;
    const LiveSnapshot& snapshot = s ? *s : empty;
    const DisplayUnits units = ViewContext::units();
    const Figure figure = stat.value(snapshot, units);
    value_ = qt(figure.value);
    unit_ = qt(figure.unit);
    std::optional<double> top;
    if (monitor_) top = monitor_->graphTop(Metric::network);
    maxLabel_ = qt(stat.maxLabel(snapshot, top, units));
    double f = stat.fraction(snapshot).value_or(std::min(1.0, snapshot.networkInPerSecond / 5'000'000.0));
    fraction_ = std::isfinite(f) ? std::clamp(f, 0.0, 1.0) : 0.0;

    const double volume = snapshot.sound ? snapshot.sound->volume.value_or(0) : 0;
    volume_ = std::isfinite(volume) ? std::clamp(volume, 0.0, 1.0) : 0.0;
    apps_.clear();
    for (const auto& ranked : stat.apps(snapshot, units)) apps_.append(appRow(ranked.app, ranked.value, ranked.share));

    usingTheMost_.clear();
    const double memoryTotal = snapshot.memory && snapshot.memory->total > 0 ? static_cast<double>(snapshot.memory->total) : 1;
    const double cores = snapshot.cpu ? std::max<double>(1, static_cast<double>(snapshot.cpu->perCore.size())) : 1;
    for (const auto& app : usingTheMost(snapshot, 3)) {
        const std::string value = fixed(app.cpu * 100, 0) + "% · " + Format::bytes(app.memory);
        usingTheMost_.append(appRow(app, value, rankOf(app, cores, memoryTotal)));
    }

    devices_.clear();
    if (monitor_ && monitor_->bluetooth()) {
        for (const auto& device : monitor_->bluetooth()->connected) {
            std::string detail;
            for (const auto& b : device.batteries) {
                if (!detail.empty()) detail += " · ";
                detail += b.label + " " + std::to_string(b.percent) + "%";
            }
            devices_.append(QVariantMap{{QStringLiteral("name"), qt(device.name)}, {QStringLiteral("detail"), qt(detail)}});
        }
    }
    emit changed();
}

} // namespace tavrix::app
