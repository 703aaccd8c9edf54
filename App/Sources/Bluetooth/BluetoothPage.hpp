#pragma once

#include "TavrixKit/Readers/BluetoothReader.hpp"
#include "Vocabulary/Stat.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavrix::app {

/// The Bluetooth page's texts and rules, each a pure function of the snapshot and the device.
namespace BluetoothPage {

/// The battery percent at or below which a battery counts as low (the first Bluetooth alert level).
inline constexpr std::int64_t lowLevel = 20;

/// The connected device with the lowest battery (first in list order on a tie) and that percent.
std::optional<std::pair<const BluetoothDevice*, std::int64_t>> lowest(const std::vector<BluetoothDevice>& devices);

/// The header's four stats: Paired, Discoverable, Bluetooth name, Lowest battery.
std::vector<Stat> headerStats(const BluetoothSnapshot* snapshot, const std::string& hostName);

/// The one-line warning about the lowest battery.
struct Insight {
    std::string headline;
    std::string detail;
    bool operator==(const Insight&) const = default;
};
/// Absent unless a connected device's battery is at or below 20 %.
std::optional<Insight> insight(const BluetoothSnapshot& snapshot, bool batteryAlertEnabled);

/// What the "Bluetooth is off" state says: why there is no Bluetooth when the machine lacks it, else how to
/// turn it on.
std::string offMessage(const BluetoothSnapshot& snapshot);

/// "strong" from -60 dBm, "good" from -75, "weak" below.
std::string signalWord(std::int64_t rssi);
/// The text left of a card's Disconnect button.
std::string footnote(const BluetoothDevice& device, bool failed);
/// A card's second line: the kind label (or "Device"), and "in use".
std::string cardSubtitle(const BluetoothDevice& device, bool inUse);
/// A paired row's second line: the failure, else the kind label (or "Device").
std::string pairedSubtitle(const BluetoothDevice& device, bool failed);
/// The battery's bar colour: low (orange) at or below 20 %.
bool isLow(std::int64_t percent);

} // namespace BluetoothPage

} // namespace tavrix::app
