/*
 * Turns the monitor's latest Bluetooth reading into ready-to-show strings and device rows. Two
 * inputs steer it, the monitor and whether the page is active, and both setters start or stop the
 * monitor's page loop through startLoop() and stopLoop(). While active, each bluetoothChanged
 * signal leads to refresh(), which rebuilds all the page's values and then emits changed once.
 */
#include "Dropdown/DropdownBluetoothModel.hpp"

#include "Monitor.hpp"
#include "QtColors.hpp"
#include "QtText.hpp"
#include "TavrixKit/Alerts/AlertRules.hpp"
#include "Vocabulary/AppTable.hpp"
#include "Vocabulary/BluetoothMissing.hpp"
#include "Vocabulary/DeviceKind.hpp"

#include <algorithm>

namespace tavrix::app {

DropdownBluetoothModel::DropdownBluetoothModel(QObject* parent) : QObject(parent) {}

DropdownBluetoothModel::~DropdownBluetoothModel() {
    // Gives the monitor the closing call that matches an earlier bluetoothPageAppeared() if the
    // model goes while its page is active.
    stopLoop();
}

QVariantMap DropdownBluetoothModel::lowColor() const {
    return colorPair(AdaptiveColor::adaptive(0xE0782A, 0xFF9F45));
}

void DropdownBluetoothModel::setMonitor(Monitor* monitor) {
    if (monitor_ == monitor) return;
    // Must run before monitor_ is replaced, since stopLoop() calls whatever monitor_ points to and
    // the old monitor is the one that was told the page appeared.
    stopLoop();
    if (monitor_) disconnect(monitor_, nullptr, this, nullptr);
    monitor_ = monitor;
    if (monitor) connect(monitor, &Monitor::bluetoothChanged, this, &DropdownBluetoothModel::refresh);
    emit inputsChanged();
    if (active_) startLoop();
    refresh();
}

void DropdownBluetoothModel::setActive(bool active) {
    if (active_ == active) return;
    active_ = active;
    emit inputsChanged();
    if (active) {
        startLoop();
        refresh();
    } else {
        stopLoop();
    }
}

void DropdownBluetoothModel::startLoop() {
    // looping_ pairs the calls to the monitor one to one. Without a monitor the flag stays false,
    // so a later setMonitor() can still start the loop.
    if (!monitor_ || looping_) return;
    looping_ = true;
    monitor_->bluetoothPageAppeared();
}

void DropdownBluetoothModel::stopLoop() {
    if (!looping_) return;
    looping_ = false;
    // The QPointer is null once the monitor is destroyed; the flag is cleared before this test, so
    // a new monitor can start a loop.
    if (monitor_) monitor_->bluetoothPageDisappeared();
}

void DropdownBluetoothModel::refresh() {
    // Off screen the last values stay as they are; setActive(true) refreshes to catch up.
    if (!active_) return;
    devices_.clear();
    const auto* snapshot = monitor_ && monitor_->bluetooth() ? &*monitor_->bluetooth() : nullptr;
    hasSnapshot_ = snapshot != nullptr;
    // Everything is reset first, so without a reading the page has no pill, a neutral tone and
    // empty lines.
    pill_.clear();
    pillTone_ = QStringLiteral("neutral");
    count_.clear();
    pairedLine_.clear();
    missingLine_.clear();
    if (snapshot) {
        missingLine_ = qt(bluetoothMissingLine(*snapshot));
        pill_ = snapshot->isOn ? QStringLiteral("On") : QStringLiteral("Off");
        pillTone_ = snapshot->isOn ? QStringLiteral("good") : QStringLiteral("neutral");
        count_ = snapshot->isOn ? QString::number(snapshot->connected.size()) : QStringLiteral("0");
        if (!snapshot->paired.empty())
            pairedLine_ = QString::number(snapshot->paired.size()) + QStringLiteral(" paired, not connected");
        const std::int64_t lowAt = AlertRules::bluetoothLevels.front();
        for (const auto& device : snapshot->connected) {
            auto lowest = device.lowestBattery();
            std::string breakdown;
            // A breakdown is made only for two or more batteries, as a single one is already told
            // by percentText. Labels L and R at 80 and 75 give "L 80% · R 75%".
            if (device.batteries.size() >= 2) {
                for (const auto& b : device.batteries) {
                    if (!breakdown.empty()) breakdown += " \xC2\xB7 ";
                    breakdown += AppTable::oneLine(b.label) + " " + std::to_string(b.percent) + "%";
                }
            }
            // The threshold itself counts as low, and a device without a battery reading is never
            // low.
            bool low = lowest && lowest->percent <= lowAt;
            // The fraction is clamped for the meter: 64 gives 0.64 and 120 gives 1.0. A missing
            // battery also gives 0.0, so hasBattery is what tells it from an empty one.
            devices_.append(QVariantMap{
                {QStringLiteral("name"), qt(AppTable::oneLine(device.name))},
                {QStringLiteral("symbol"), qt(DeviceKind::symbol(device))},
                {QStringLiteral("hasBattery"), lowest.has_value()},
                {QStringLiteral("percentText"), lowest ? QString::number(lowest->percent) + "%" : QString()},
                {QStringLiteral("low"), low},
                {QStringLiteral("fraction"), lowest ? std::clamp(lowest->percent / 100.0, 0.0, 1.0) : 0.0},
                {QStringLiteral("breakdown"), qt(breakdown)},
            });
        }
    }
    emit changed();
}

} // namespace tavrix::app
