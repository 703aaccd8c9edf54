#include "TavrixKit/Alerts/AlertKind.hpp"

#include "TavrixKit/Settings/SettingsStore.hpp"

#include <string>

namespace tavrix {

namespace {

constexpr std::array<std::string_view, 16> kRawValues{
    "appCPU",           "memoryGrowing", "diskWrites",     "memoryPressure", "diskFull",   "hotMac",
    "bluetoothBattery", "microphone",    "heavyOnBattery", "gpuBusy",        "appCrashed", "throttling",
    "restart",          "macBattery",    "charged",        "offline",
};

/// Bit i set: the kind of index i is important.
constexpr unsigned kImportantMask = 0xA478;

} // namespace

std::string_view rawValue(AlertKind kind) {
    return kRawValues[static_cast<std::size_t>(kind)];
}

std::optional<AlertKind> alertKind(std::string_view raw) {
    for (std::size_t i = 0; i < kRawValues.size(); ++i)
        if (kRawValues[i] == raw) return static_cast<AlertKind>(i);
    return std::nullopt;
}

bool isImportant(AlertKind kind) {
    return (kImportantMask >> static_cast<unsigned>(kind)) & 1u;
}

std::set<AlertKind> enabledAlertKinds(const SettingsStore& settings) {
    std::set<AlertKind> enabled;
    for (AlertKind kind : allAlertKinds) {
        if (settings.boolean("alert." + std::string(rawValue(kind)), isOnByDefault(kind))) enabled.insert(kind);
    }
    return enabled;
}

} // namespace tavrix
