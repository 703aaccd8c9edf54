/*
 * Words the Bluetooth page from a snapshot, a device and a few flags, keeping no state of its own.
 * The header stats and the warning line both take their device from lowest, so they name the same
 * one.
 */
#include "Bluetooth/BluetoothPage.hpp"

#include "TavrixKit/Alerts/AlertRules.hpp"
#include "Vocabulary/BluetoothMissing.hpp"
#include "Vocabulary/DeviceKind.hpp"
#include "Vocabulary/Format.hpp"

namespace tavrix::app::BluetoothPage {

// The returned pointer points into the given vector and is valid only while that vector lives
// unchanged. Devices that report no battery are skipped: with 40, none, 15 and 15, the third
// device is returned with 15.
std::optional<std::pair<const BluetoothDevice*, std::int64_t>> lowest(const std::vector<BluetoothDevice>& devices) {
    std::optional<std::pair<const BluetoothDevice*, std::int64_t>> found;
    for (const auto& device : devices) {
        auto battery = device.lowestBattery();
        if (!battery) continue;
        if (!found || battery->percent < found->second) found = std::make_pair(&device, battery->percent);
    }
    return found;
}

std::vector<Stat> headerStats(const BluetoothSnapshot* snapshot, const std::string& hostName) {
    std::string paired = kMissing;
    std::string discoverable = kMissing;
    std::string low = "None reported";
    if (snapshot) {
        // The count adds both lists, so 1 connected and 2 paired devices read "3 devices". Without
        // a snapshot the placeholders above stay.
        const auto n = snapshot->connected.size() + snapshot->paired.size();
        paired = n == 1 ? "1 device" : std::to_string(n) + " devices";
        discoverable = snapshot->isDiscoverable ? "On" : "Off";
        if (auto l = lowest(snapshot->connected)) low = l->first->name + " · " + std::to_string(l->second) + "%";
    }
    auto stat = [](std::string label, std::string value, bool wide) {
        Stat s;
        s.label = std::move(label);
        s.value = std::move(value);
        s.wide = wide;
        return s;
    };
    return {
        stat("Paired", paired, false),
        stat("Discoverable", discoverable, false),
        stat("Bluetooth name", hostName.empty() ? std::string(kMissing) : hostName, true),
        stat("Lowest battery", low, true),
    };
}

std::optional<Insight> insight(const BluetoothSnapshot& snapshot, bool batteryAlertEnabled) {
    auto l = lowest(snapshot.connected);
    if (!l) return std::nullopt;
    const auto levels = AlertRules::bluetoothLevels;
    if (l->second > levels[0]) return std::nullopt;
    Insight line;
    line.headline = l->first->name + " battery is at " + std::to_string(l->second) + "%.";
    // A further reminder is promised only while the second level still lies ahead and the alert is
    // on. At or below that level, or with the alert off, the advice is to charge.
    if (batteryAlertEnabled && l->second > levels[1])
        line.detail = "Tavrix will remind you again at " + std::to_string(levels[1]) + "%.";
    else
        line.detail = "Charge it soon.";
    return line;
}

std::string offMessage(const BluetoothSnapshot& snapshot) {
    std::string missing = bluetoothMissingLine(snapshot);
    return missing.empty() ? "Turn it on in System Settings to see your devices." : missing;
}

std::string signalWord(std::int64_t rssi) {
    if (rssi >= -60) return "strong";
    if (rssi >= -75) return "good";
    return "weak";
}

// The first match wins: failure, then low battery, then signal. A device without a battery counts
// as 100 and so is never low. At 20% and -70 dBm the text is "Charge it soon", at 21% it is
// "Signal: good"; with neither a low battery nor a signal value it is empty.
std::string footnote(const BluetoothDevice& device, bool failed) {
    if (failed) return "Couldn’t disconnect";
    auto battery = device.lowestBattery();
    if ((battery ? battery->percent : 100) <= lowLevel) return "Charge it soon";
    if (device.rssi) return "Signal: " + signalWord(*device.rssi);
    return {};
}

std::string cardSubtitle(const BluetoothDevice& device, bool inUse) {
    std::string line = DeviceKind::label(device).value_or("Device");
    if (inUse) line += " · in use";
    return line;
}

std::string pairedSubtitle(const BluetoothDevice& device, bool failed) {
    if (failed) return "Couldn’t connect. Is it on and nearby?";
    return DeviceKind::label(device).value_or("Device");
}

bool isLow(std::int64_t percent) {
    return percent <= lowLevel;
}

} // namespace tavrix::app::BluetoothPage
