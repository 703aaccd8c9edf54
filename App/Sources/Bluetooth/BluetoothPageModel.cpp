/*
 * Builds the Bluetooth page's whole state map anew on each input change and announces it only if
 * it differs from the last one. Monitor signals, the permission, the host name and the outcome of
 * a toggle all end in recompute, which calls compute and compares. The host name comes from a
 * process-wide cache filled by a detached thread, which hands the result back through the
 * application's event loop. The monitor is told when the page appears and disappears, and those
 * calls must stay paired across setActive, setMonitor and destruction.
 */
#include "Bluetooth/BluetoothPageModel.hpp"

#include "Bluetooth/BluetoothPage.hpp"
#include "Bluetooth/HostName.hpp"
#include "Controls/VocabularyModels.hpp"
#include "Monitor.hpp"
#include "QtText.hpp"
#include "TavrixKit/Alerts/AlertKind.hpp"
#include "Vocabulary/DeviceKind.hpp"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>

#include <mutex>
#include <optional>
#include <thread>

namespace tavrix::app {

namespace {

/// The host name, read once per process on a thread of its own; the waiting models hear of it on the main
/// thread.
struct HostNameCache {
    // Guards the three fields below, which both the main thread and the reader thread use.
    std::mutex lock;
    // No value means not read yet, which an empty name could not express.
    std::optional<QString> name;
    // Never reset: once the read is done, name answers and the flag is no longer consulted.
    bool reading = false;
    // Guarded pointers, since a page may be destroyed while the name is being read.
    std::vector<QPointer<BluetoothPageModel>> waiting;
};

HostNameCache& cache() {
    static HostNameCache* shared = new HostNameCache; // lives for the process; a reader thread may outlive main
    return *shared;
}

void askHostName(BluetoothPageModel* model) {
    auto& c = cache();
    std::unique_lock guard(c.lock);
    if (c.name) {
        model->setHostName(*c.name);
        return;
    }
    c.waiting.emplace_back(model);
    // The first model to ask starts the reader; later ones only join the waiting list.
    if (c.reading) return;
    c.reading = true;
    std::thread([] {
        QString name = qt(HostName::read());
        auto& c = cache();
        std::lock_guard guard(c.lock);
        c.name = name;
        auto* app = QCoreApplication::instance();
        // With no application object left, the name stays in the cache and no model is told.
        if (!app) return;
        QMetaObject::invokeMethod(
            app,
            [] {
                auto& c = cache();
                std::vector<QPointer<BluetoothPageModel>> waiting;
                QString name;
                {
                    std::lock_guard guard(c.lock);
                    // The list is taken out and the lock released before the models are called,
                    // because setHostName emits signals and their handlers should not run under
                    // the lock.
                    waiting.swap(c.waiting);
                    name = *c.name;
                }
                for (auto& model : waiting)
                    if (model) model->setHostName(name);
            },
            Qt::QueuedConnection);
    }).detach();
}

// The part that connected cards and paired cells have in common. Only the bar's fraction is
// clamped; the text keeps the reported number, so 35 gives 0.35 and "35%", while 104 gives 1.0 and
// "104%".
QVariantMap deviceMap(const BluetoothDevice& device) {
    QVariantList batteries;
    for (const auto& battery : device.batteries) {
        batteries.append(QVariantMap{{QStringLiteral("label"), qt(battery.label)},
                                     {QStringLiteral("fraction"), std::clamp<double>(battery.percent, 0, 100) / 100.0},
                                     {QStringLiteral("low"), BluetoothPage::isLow(battery.percent)},
                                     {QStringLiteral("text"), QString::number(battery.percent) + QLatin1Char('%')}});
    }
    return {{QStringLiteral("name"), qt(device.name)},
            {QStringLiteral("symbol"), qt(DeviceKind::symbol(device))},
            {QStringLiteral("batteries"), batteries},
            {QStringLiteral("hasAddress"), device.address.has_value()}};
}

} // namespace

// Computed at once so that the header keys exist before a monitor is set.
BluetoothPageModel::BluetoothPageModel(QObject* parent) : QObject(parent) {
    state_ = compute();
}

BluetoothPageModel::~BluetoothPageModel() {
    if (active_ && monitor_) monitor_->bluetoothPageDisappeared();
}

// The old monitor hears that the page disappeared before the pointer changes, and the new one that
// it appeared, so an active page stays counted with exactly one monitor. The old connections are
// cut first, so its signals no longer trigger a recompute.
void BluetoothPageModel::setMonitor(Monitor* monitor) {
    if (monitor_ == monitor) return;
    for (const auto& c : connections_)
        disconnect(c);
    connections_.clear();
    if (active_ && monitor_) monitor_->bluetoothPageDisappeared();
    monitor_ = monitor;
    if (active_ && monitor_) monitor_->bluetoothPageAppeared();
    if (monitor_) {
        for (auto signal : {&Monitor::bluetoothChanged, &Monitor::bluetoothBusyChanged, &Monitor::snapshotChanged})
            connections_.append(connect(monitor_, signal, this, &BluetoothPageModel::recompute));
    }
    emit monitorChanged();
    recompute();
}

void BluetoothPageModel::setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    // The name is first asked for when the page becomes active. If the page is closed and reopened
    // before the answer comes, the model waits twice, and the second answer changes nothing.
    if (active_ && !hostNameSet_) askHostName(this);
    if (monitor_) {
        if (active_)
            monitor_->bluetoothPageAppeared();
        else
            monitor_->bluetoothPageDisappeared();
    }
    emit activeChanged();
}

void BluetoothPageModel::setPermission(const QString& permission) {
    if (permission == permission_) return;
    permission_ = permission;
    recompute();
}

void BluetoothPageModel::setHostName(const QString& name) {
    // Set even when the name is unchanged or empty, so a name given from outside also stops a
    // later lookup.
    hostNameSet_ = true;
    if (name == hostName_) return;
    hostName_ = name;
    recompute();
}

void BluetoothPageModel::toggle(const QString& name, bool connect) {
    if (!monitor_ || !monitor_->bluetooth()) return;
    const std::string key = name.toStdString();
    // The old failure is forgotten before the new attempt, so its text leaves the page while the
    // attempt runs.
    failed_.erase(key);
    recompute();
    const auto& snapshot = *monitor_->bluetooth();
    const BluetoothDevice* device = nullptr;
    // Connected devices are searched before paired ones and the first match is kept, so a
    // connected device wins over a paired one of the same name.
    for (const auto* list : {&snapshot.connected, &snapshot.paired})
        for (const auto& d : *list)
            if (!device && d.name == key) device = &d;
    if (!device) return;
    QPointer<BluetoothPageModel> self(this);
    // The answer may come after the page is gone, hence the guarded pointer. A failure is
    // remembered only while permission is granted; otherwise the banner already covers it.
    monitor_->setConnected(connect, *device, [self, key](bool ok) {
        if (!self) return;
        if (!ok && self->permission_ == QLatin1String("granted")) self->failed_.insert(key);
        self->recompute();
    });
}

void BluetoothPageModel::recompute() {
    QVariantMap next = compute();
    if (next == state_) return;
    state_ = std::move(next);
    emit stateChanged();
}

QVariantMap BluetoothPageModel::compute() const {
    // Points into the monitor's own snapshot, so it is used only within this call.
    const BluetoothSnapshot* snapshot = monitor_ && monitor_->bluetooth() ? &*monitor_->bluetooth() : nullptr;
    QVariantMap state;
    QVariantList stats;
    for (const auto& stat : BluetoothPage::headerStats(snapshot, hostName_.toStdString()))
        stats.append(statForQml(stat));
    state.insert(QStringLiteral("stats"), stats);
    state.insert(QStringLiteral("hasSnapshot"), snapshot != nullptr);
    // False both when Bluetooth is off and when nothing is known yet; hasSnapshot tells the two
    // apart.
    state.insert(QStringLiteral("isOn"), snapshot && snapshot->isOn);
    state.insert(QStringLiteral("offMessage"), snapshot ? qt(BluetoothPage::offMessage(*snapshot)) : QString());
    state.insert(QStringLiteral("hero"),
                 snapshot && snapshot->isOn ? QString::number(snapshot->connected.size()) : QStringLiteral("0"));
    const bool denied = permission_ == QLatin1String("denied");
    const bool granted = permission_ == QLatin1String("granted");
    state.insert(QStringLiteral("showBanner"), snapshot && snapshot->isOn && !granted);
    state.insert(QStringLiteral("denied"), denied);
    state.insert(QStringLiteral("bannerMessage"),
                 denied
                     ? QStringLiteral("Tavrix was turned off in System Settings › Privacy & Security › Bluetooth. "
                                      "Batteries still show.")
                     : QStringLiteral("Connect, Disconnect and signal strength need it. Batteries show either way."));
    // Without a snapshot the map ends here, with no "connected" or "pairedRows" key. Past this
    // point monitor_ is known to be set, because the snapshot came from it.
    if (!snapshot) return state;

    std::optional<std::string> output;
    if (monitor_ && monitor_->snapshot() && monitor_->snapshot()->sound && monitor_->snapshot()->sound->output)
        output = monitor_->snapshot()->sound->output->name;
    const auto& busy = monitor_->bluetoothBusy();
    // Busy devices are kept by address, so one without an address is never busy; the same lack
    // also keeps its button disabled.
    auto isBusy = [&](const BluetoothDevice& d) { return d.address && busy.contains(*d.address); };

    QVariantList connected;
    for (const auto& device : snapshot->connected) {
        const bool failed = failed_.contains(device.name);
        QVariantMap card = deviceMap(device);
        // A device counts as in use when the current sound output carries exactly its name.
        card.insert(QStringLiteral("subtitle"),
                    qt(BluetoothPage::cardSubtitle(device, output && *output == device.name)));
        card.insert(QStringLiteral("footnote"), qt(BluetoothPage::footnote(device, failed)));
        card.insert(QStringLiteral("busy"), isBusy(device));
        card.insert(QStringLiteral("enabled"), device.address.has_value() && !denied && !isBusy(device));
        connected.append(card);
    }
    state.insert(QStringLiteral("connected"), connected);

    QVariantList rows;
    // Splits the paired list into rows of two and fills an odd last row with an empty cell. Three
    // devices give the rows (0, 1) and (2, empty).
    for (std::size_t i = 0; i < snapshot->paired.size(); i += 2) {
        QVariantList cells;
        for (std::size_t j = i; j < i + 2; ++j) {
            if (j >= snapshot->paired.size()) {
                cells.append(QVariant());
                continue;
            }
            const auto& device = snapshot->paired[j];
            QVariantMap cell = deviceMap(device);
            cell.insert(QStringLiteral("subtitle"),
                        qt(BluetoothPage::pairedSubtitle(device, failed_.contains(device.name))));
            cell.insert(QStringLiteral("busy"), isBusy(device));
            cell.insert(QStringLiteral("enabled"), device.address.has_value() && !denied && !isBusy(device));
            cells.append(cell);
        }
        // The explicit QVariant keeps the row as one nested element; appending the bare list would
        // join its cells onto rows.
        rows.append(QVariant(cells));
    }
    state.insert(QStringLiteral("pairedRows"), rows);

    // Stays false when the monitor has no settings, and the insight then promises no later
    // reminder.
    bool alertOn = false;
    if (monitor_ && monitor_->services().settings)
        alertOn = enabledAlertKinds(*monitor_->services().settings).contains(AlertKind::bluetoothBattery);
    // The two insight keys exist only when there is a warning to show.
    if (auto line = BluetoothPage::insight(*snapshot, alertOn)) {
        state.insert(QStringLiteral("insightHeadline"), qt(line->headline));
        state.insert(QStringLiteral("insightDetail"), qt(line->detail));
    }
    return state;
}

} // namespace tavrix::app
