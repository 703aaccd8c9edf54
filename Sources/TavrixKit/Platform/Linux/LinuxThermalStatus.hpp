#pragma once

#include "TavrixKit/Platform/ThermalStatus.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tavrix::platform {

/// One trip point of a thermal zone: its type ("passive", "active", "hot", "critical") and temperature.
struct ThermalTrip {
    std::string type;
    std::int64_t milliCelsius = 0;
};

/// The level of one zone at `milliCelsius`: critical at a reached "hot" or "critical" trip, serious at a reached
/// "passive" one; trips at or below 0 are not real and are ignored.
ThermalLevel zoneLevel(std::int64_t milliCelsius, const std::vector<ThermalTrip>& trips);

/// The thermal state from /sys/class/thermal and the CPUs' throttle counters, under a root folder ("/" for the
/// machine, a fixture tree in tests).
///
/// Each reading reads only the zones' temperatures. Which zones and counters exist, and the zones' trip points,
/// are looked up on the first reading and again every `rescanEvery` readings (a machine without counters
/// costs nothing in between). The counters are summed every `countersEvery` readings; growth since their
/// previous sum marks the CPU as held back until the next sum, so a throttle that lasts is seen all along.
class LinuxThermalStatus final : public ThermalStatus {
public:
    static constexpr int countersEvery = 6;
    static constexpr int rescanEvery = 60;

    explicit LinuxThermalStatus(std::filesystem::path root = "/") : root_(std::move(root)) {}
    ThermalLevel read() override;

private:
    struct Zone {
        std::filesystem::path folder;
        std::vector<ThermalTrip> trips;
    };
    void rescan();
    void sumCounters();

    std::filesystem::path root_;
    std::vector<Zone> zones_;
    std::vector<std::filesystem::path> counters_;
    std::int64_t readings_ = 0;
    std::optional<std::uint64_t> lastThrottles_;
    bool throttling_ = false;
};

} // namespace tavrix::platform
