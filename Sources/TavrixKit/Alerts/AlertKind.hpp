#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace tavrix {

class SettingsStore;

/// What an alert warns about. The position of a case is its index; the raw value is the case name.
enum class AlertKind {
    appCPU,
    memoryGrowing,
    diskWrites,
    memoryPressure,
    diskFull,
    hotMac,
    bluetoothBattery,
    microphone,
    heavyOnBattery,
    gpuBusy,
    appCrashed,
    throttling,
    restart,
    macBattery,
    charged,
    offline,
};

/// Every kind, in declaration order.
inline constexpr std::array<AlertKind, 16> allAlertKinds{
    AlertKind::appCPU,         AlertKind::memoryGrowing, AlertKind::diskWrites,       AlertKind::memoryPressure,
    AlertKind::diskFull,       AlertKind::hotMac,        AlertKind::bluetoothBattery, AlertKind::microphone,
    AlertKind::heavyOnBattery, AlertKind::gpuBusy,       AlertKind::appCrashed,       AlertKind::throttling,
    AlertKind::restart,        AlertKind::macBattery,    AlertKind::charged,          AlertKind::offline,
};

/// The case name ("appCPU" ... "offline").
std::string_view rawValue(AlertKind kind);
/// The kind whose case name is exactly `raw` (case matters); absent for any other text.
std::optional<AlertKind> alertKind(std::string_view raw);

/// The seven kinds worth telling by default: memoryPressure, diskFull, hotMac, bluetoothBattery, appCrashed,
/// macBattery and offline.
bool isImportant(AlertKind kind);
/// Whether a kind with no "alert." setting is on; the same seven kinds.
inline bool isOnByDefault(AlertKind kind) {
    return isImportant(kind);
}

/// The kinds switched on in the settings: "alert." + raw value holding a Boolean decides; when the key is
/// absent or holds anything else, the kind is on exactly when it is on by default. Read afresh at each call.
std::set<AlertKind> enabledAlertKinds(const SettingsStore& settings);

/// One alert produced by a rule.
struct SystemAlert {
    AlertKind kind = AlertKind::appCPU;
    /// The repeat-suppression key: the raw value alone for a Mac-wide alert, else the raw value, "|" and the
    /// subject (an app id, an app name, a device name and a level). Also the notification's thread identifier.
    std::string key;
    std::string title;
    std::string body;
    std::optional<std::string> appName;
    /// Present only when the alert names an app that has a bundle path (so it can offer "Quit").
    std::optional<std::string> bundlePath;

    bool operator==(const SystemAlert&) const = default;
};

} // namespace tavrix

template <> struct std::hash<tavrix::AlertKind> {
    std::size_t operator()(tavrix::AlertKind k) const noexcept { return static_cast<std::size_t>(k); }
};
