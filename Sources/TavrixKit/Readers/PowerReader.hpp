#pragma once

#include <cstdint>
#include <optional>

namespace tavrix {

namespace platform {
class PowerSources;
}

/// The machine's battery.
struct BatterySnapshot {
    std::int64_t percent = 0;
    bool isCharging = false;
    bool onExternalPower = false;
    std::optional<std::int64_t> minutesToEmpty;
    std::optional<std::int64_t> minutesToFull;
    std::optional<std::int64_t> cycleCount;
    std::optional<double> health; ///< full-charge ÷ design capacity, at most 1.0
    std::optional<double> temperatureCelsius;
    std::optional<double> watts; ///< positive while discharging, negative while charging
    std::optional<double> remainingWattHours;
    bool currentIsStale = false;

    /// Completes the time-left estimates from the system's power draw when the battery gave none.
    void estimateTimeLeft(std::optional<double> systemWatts);

    bool operator==(const BatterySnapshot&) const = default;
};

/// Reads the built-in battery from its registry entry and the power-source information.
struct PowerReader {
    PowerReader() = delete;

    /// Absent when the machine has no battery, or the battery is reported as not installed.
    static std::optional<BatterySnapshot> battery(platform::PowerSources& sources);
};

} // namespace tavrix
