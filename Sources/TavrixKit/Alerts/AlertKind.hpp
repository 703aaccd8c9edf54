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

/// What is known of each kind: one row per case, in declaration order.
struct AlertKindInfo {
    AlertKind kind;
    std::string_view rawValue; ///< the case name
    bool important;            ///< worth telling by default
    bool perApp;               ///< its key's subject is an app id, and it is judged only while the app is listed
};

inline constexpr std::array<AlertKindInfo, 16> alertKindTable{{
    {AlertKind::appCPU, "appCPU", false, true},
    {AlertKind::memoryGrowing, "memoryGrowing", false, true},
    {AlertKind::diskWrites, "diskWrites", false, true},
    {AlertKind::memoryPressure, "memoryPressure", true, false},
    {AlertKind::diskFull, "diskFull", true, false},
    {AlertKind::hotMac, "hotMac", true, false},
    {AlertKind::bluetoothBattery, "bluetoothBattery", true, false},
    {AlertKind::microphone, "microphone", false, false},
    {AlertKind::heavyOnBattery, "heavyOnBattery", false, true},
    {AlertKind::gpuBusy, "gpuBusy", false, false},
    {AlertKind::appCrashed, "appCrashed", true, false},
    {AlertKind::throttling, "throttling", false, false},
    {AlertKind::restart, "restart", false, false},
    {AlertKind::macBattery, "macBattery", true, false},
    {AlertKind::charged, "charged", false, false},
    {AlertKind::offline, "offline", true, false},
}};

/// Every kind, in declaration order.
inline constexpr std::array<AlertKind, alertKindTable.size()> allAlertKinds = [] {
    std::array<AlertKind, alertKindTable.size()> kinds{};
    for (std::size_t i = 0; i < kinds.size(); ++i)
        kinds[i] = alertKindTable[i].kind;
    return kinds;
}();

static_assert(
    [] {
        for (std::size_t i = 0; i < alertKindTable.size(); ++i)
            if (static_cast<std::size_t>(alertKindTable[i].kind) != i) return false;
        return true;
    }(),
    "the table lists every kind in declaration order");

/// The case name ("appCPU" ... "offline").
std::string_view rawValue(AlertKind kind);
/// The kind whose case name is exactly `raw` (case matters); absent for any other text.
std::optional<AlertKind> alertKind(std::string_view raw);

/// The seven kinds worth telling by default: memoryPressure, diskFull, hotMac, bluetoothBattery, appCrashed,
/// macBattery and offline.
bool isImportant(AlertKind kind);
/// appCPU, memoryGrowing, diskWrites and heavyOnBattery: the rules about one app.
bool isPerApp(AlertKind kind);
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
    /// The repeat-suppression key: the raw value alone for a machine-wide alert, else the raw value, "|" and the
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
