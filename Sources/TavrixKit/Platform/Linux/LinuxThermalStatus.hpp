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
/// machine, a fixture tree in tests). Remembers the counters of the previous reading.
class LinuxThermalStatus final : public ThermalStatus {
public:
    explicit LinuxThermalStatus(std::filesystem::path root = "/") : root_(std::move(root)) {}
    ThermalLevel read() override;

private:
    std::filesystem::path root_;
    std::optional<std::uint64_t> lastThrottles_;
};

} // namespace tavrix::platform
