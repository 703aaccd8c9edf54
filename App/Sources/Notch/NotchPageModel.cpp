/*
 * Turns the monitor's latest sample into the texts, graph points and rows the opened panel binds
 * to. `refresh` does nearly all of the work: it reads the snapshot, the history and the Bluetooth
 * state, replaces the cached fields and the three row lists, and then emits `changed` once. The
 * setters call it when their new value alters what must be converted, and only emit `changed` when
 * the affected properties are worked out on reading. The monitor's two signals lead to the same
 * `refresh`, which does nothing while the model is inactive.
 */
#include "Notch/NotchPageModel.hpp"

#include "Monitor.hpp"
#include "Notch/NotchPrefs.hpp"
#include "QtColors.hpp"
#include "TavrixKit/Alerts/AlertRules.hpp"
#include "TavrixKit/Support/Clock.hpp"
#include "ViewContext.hpp"
#include "Vocabulary/AppTable.hpp"
#include "Vocabulary/DeviceKind.hpp"
#include "Vocabulary/Format.hpp"
#include "Vocabulary/NumberText.hpp"
#include "Vocabulary/UsingTheMost.hpp"

#include <algorithm>
#include <cmath>
#include <map>

namespace tavrix::app {

namespace {

constexpr std::size_t kMostDevices = 4;

// The keys that figure rows and "using the most" rows have in common; `refresh` adds the rest. An
// app without a bundle path cannot be quit from here, nor can Tavrix itself.
QVariantMap appBase(const AppUsage& app) {
    const bool canQuit = app.bundlePath.has_value() && !isTavrix(app, ViewContext::ownBundlePath().toStdString());
    const auto symbol = appIconSymbol(app);
    return {{QStringLiteral("id"), qt(app.id())},
            {QStringLiteral("name"), qt(app.name)},
            {QStringLiteral("app"),
             QVariantMap{{QStringLiteral("bundlePath"), qt(app.bundlePath.value_or(std::string()))},
                         {QStringLiteral("iconSymbol"), symbol ? qt(std::string(*symbol)) : QString()}}},
            {QStringLiteral("canQuit"), canQuit}};
}

double finiteShare(double share) {
    // `std::clamp` would pass NaN through, so anything not finite becomes 0 first; this covers a
    // division by a zero scale in `refresh`.
    return std::isfinite(share) ? std::clamp(share, 0.0, 1.0) : 0.0;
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
    // An object that is not a `Monitor` casts to null, and so detaches the current monitor just as
    // null does.
    if (monitor_ == monitor) return;
    // Without this the previous monitor, if still alive, would go on triggering refreshes.
    disconnect(snapshotConnection_);
    disconnect(bluetoothConnection_);
    monitor_ = monitor;
    if (monitor_) {
        snapshotConnection_ = connect(monitor_, &Monitor::snapshotChanged, this, &NotchPageModel::refresh);
        bluetoothConnection_ = connect(monitor_, &Monitor::bluetoothChanged, this, &NotchPageModel::refresh);
    }
    refresh();
}

void NotchPageModel::setHome(const QStringList& home) {
    if (home_ == home) return;
    home_ = home;
    // Only `others` depends on the home figures, and it is computed on each read, so no refresh is
    // needed.
    emit changed();
}

void NotchPageModel::setListHeight(double height) {
    // NaN never equals itself, so without the second test setting NaN again would notify every
    // time.
    if (listHeight_ == height || (std::isnan(listHeight_) && std::isnan(height))) return;
    const int before = listRows(listHeight_);
    listHeight_ = height;
    // Only a new row count changes which apps are listed. From 100 to 107 there are still two
    // rows, and just `rowHeight` moves, from 50 to 53.5.
    if (listRows(height) != before)
        refresh();
    else
        emit changed();
}

void NotchPageModel::setActive(bool active) {
    if (active_ == active) return;
    active_ = active;
    // Samples that came while inactive were skipped, so waking has to catch up at once.
    if (active_)
        refresh();
    else
        emit changed();
}

bool NotchPageModel::hasSnapshot() const {
    return monitor_ && monitor_->snapshot();
}

QString NotchPageModel::title() const {
    // Falls back to the CPU figure for an unknown name, as `refresh` does, so title and value
    // agree.
    return qt(NotchStat::fromRawValue(stat_.toStdString()).value_or(NotchStat::cpu).title());
}

int NotchPageModel::listRows(double height) {
    if (!std::isfinite(height) || height <= 0) return 1;
    // The cap of 1000 is applied before the cast, which keeps a huge height within the range of
    // `int`.
    return std::max(1, static_cast<int>(std::min(height / 36.0, 1000.0)));
}

double NotchPageModel::rowHeight() const {
    const double h = std::isfinite(listHeight_) && listHeight_ > 0 ? listHeight_ : 36.0;
    // The rows share the whole height: 100 gives two rows of 50, while 20 gives one row of 20.
    return h / listRows(listHeight_);
}

std::string NotchPageModel::shareText(double share) {
    // Written as a negation so that NaN also ends here instead of reaching the integer cast.
    if (!(share >= 0.01)) return "<1";
    return std::to_string(static_cast<long long>(std::round(std::min(share, 1.0) * 100)));
}

std::string NotchPageModel::pillText(const std::string& label, std::int64_t percent, std::size_t batteries) {
    const std::string number = std::to_string(percent) + "%";
    if (batteries < 2) return number;
    const std::string shortLabel = label == "Case" ? label : label.substr(0, 1);
    return shortLabel + " " + number;
}

QStringList NotchPageModel::others() const {
    std::optional<std::string> stored;
    if (!home_.isEmpty()) stored = home_.join(QLatin1Char(',')).toStdString();
    const auto home = NotchPrefs::home(stored);
    QStringList out;
    for (const auto kind : NotchStat::allCases) {
        const NotchStat stat(kind);
        if (std::find(home.begin(), home.end(), stat) == home.end()) out.append(qt(std::string(stat.rawValue())));
    }
    return out;
}

void NotchPageModel::refresh() {
    // A hidden page's figures and graph would be converted for nobody, and its graph redrawn off screen.
    if (!active_) return;
    const auto stat = NotchStat::fromRawValue(stat_.toStdString()).value_or(NotchStat::cpu);
    // Stands in when there is no monitor or no sample yet, so the code below needs no null checks
    // on the snapshot.
    static const LiveSnapshot empty;
    const LiveSnapshot* s = monitor_ ? monitor_->snapshot() : nullptr;
    const LiveSnapshot& snapshot = s ? *s : empty;
    const DisplayUnits units = ViewContext::units();
    const Figure figure = stat.value(snapshot, units);
    value_ = qt(figure.value);
    unit_ = qt(figure.unit);
    std::optional<double> top;
    if (monitor_) top = monitor_->graphTop(stat.metric());
    maxLabel_ = qt(stat.maxLabel(snapshot, top, units));
    color_ = colorPair(stat.metric().color());

    // Cleared first, so a metric without history leaves an empty graph and not the previous
    // figure's.
    series_.clear();
    if (monitor_) {
        const auto history = monitor_->history();
        if (const auto it = history.find(stat.metric()); it != history.end()) {
            for (const GraphPoint& p : it->second)
                series_.append(QPointF(secondsSince1970(p.time), p.value));
        }
    }

    QVariantList apps;
    for (const auto& ranked : stat.apps(snapshot, units)) {
        QVariantMap row = appBase(ranked.app);
        const double share = finiteShare(ranked.share);
        row.insert(QStringLiteral("value"), qt(ranked.value));
        row.insert(QStringLiteral("share"), share);
        // Keeps a sliver of bar visible: a share of 0.01 draws as 0.04, while `share` stays exact.
        row.insert(QStringLiteral("barShare"), std::max(share, 0.04));
        row.insert(QStringLiteral("help"), qt(shareText(ranked.share) + "% of the total"));
        apps.append(row);
    }
    apps_.setRows(apps);

    std::vector<AppUsage> most = usingTheMost(snapshot);
    // Cut before `tops` runs, so the scale comes from the listed apps only.
    if (most.size() > static_cast<std::size_t>(rowCount())) most.resize(static_cast<std::size_t>(rowCount()));
    const UsageTops scale = tops(most);
    QVariantList mostRows;
    for (const auto& app : most) {
        QVariantMap row = appBase(app);
        // Bars are relative to the scale, not to the total: a CPU of 0.3 against a top of 0.6
        // fills half.
        const double cpu = app.cpu / scale.cpu, memory = static_cast<double>(app.memory) / scale.memory;
        row.insert(QStringLiteral("cpu"), finiteShare(cpu));
        row.insert(QStringLiteral("memory"), finiteShare(memory));
        row.insert(QStringLiteral("cpuText"), qt(fixed(app.cpu * 100, 0) + "%"));
        row.insert(QStringLiteral("cpuHelp"), qt("CPU " + fixed(app.cpu * 100, 1) + "%"));
        row.insert(QStringLiteral("memoryText"), qt(Format::bytes(app.memory)));
        row.insert(QStringLiteral("memoryHelp"), qt("Memory " + Format::bytes(app.memory)));
        mostRows.append(row);
    }
    usingTheMost_.setRows(mostRows);

    QVariantList devices;
    hasDevices_ = false;
    if (monitor_ && monitor_->bluetooth()) {
        const auto& connected = monitor_->bluetooth()->connected;
        // Looks at the whole list, not just the devices that get a row.
        hasDevices_ = !connected.empty();
        const std::int64_t low = AlertRules::bluetoothLevels.front();
        std::map<std::string, int> seen; // two devices of one name keep one row each
        for (std::size_t i = 0; i < std::min(connected.size(), kMostDevices); ++i) {
            const auto& device = connected[i];
            QVariantList pills;
            for (const auto& b : device.batteries) {
                pills.append(
                    QVariantMap{{QStringLiteral("label"), qt(b.label)},
                                {QStringLiteral("text"), qt(pillText(b.label, b.percent, device.batteries.size()))},
                                {QStringLiteral("low"), b.percent <= low}});
            }
            // The first device keeps its plain id; later ones with the same id get a newline and
            // 1, 2 and so on, which keeps row ids distinct.
            const int repeat = seen[device.id()]++;
            const std::string id = repeat == 0 ? device.id() : device.id() + "\n" + std::to_string(repeat);
            devices.append(QVariantMap{{QStringLiteral("id"), qt(id)},
                                       {QStringLiteral("name"), qt(device.name)},
                                       {QStringLiteral("symbol"), qt(DeviceKind::symbol(device))},
                                       {QStringLiteral("pills"), pills}});
        }
    }
    // Outside the condition, so the rows are emptied when the monitor or its Bluetooth state is
    // gone.
    devices_.setRows(devices);
    emit changed();
}

} // namespace tavrix::app
