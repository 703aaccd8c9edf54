#include "TavrixKit/Platform/Linux/LinuxThermalStatus.hpp"

#include "TavrixKit/Platform/Linux/LinuxSysfs.hpp"
#include "TavrixKit/Platform/Linux/LinuxText.hpp"

#include <algorithm>

namespace tavrix::platform {

using namespace linux_text;

ThermalLevel zoneLevel(std::int64_t milliCelsius, const std::vector<ThermalTrip>& trips) {
    ThermalLevel level = ThermalLevel::nominal;
    for (const auto& trip : trips) {
        if (trip.milliCelsius <= 0 || milliCelsius < trip.milliCelsius) continue;
        if (trip.type == "hot" || trip.type == "critical") return ThermalLevel::critical;
        if (trip.type == "passive") level = ThermalLevel::serious;
    }
    return level;
}

ThermalLevel LinuxThermalStatus::read() {
    ThermalLevel level = ThermalLevel::nominal;
    for (const auto& zone : sysfs::entries(root_ / "sys/class/thermal")) {
        if (zone.filename().string().rfind("thermal_zone", 0) != 0) continue;
        auto temp = readLine(zone / "temp");
        auto milli = temp ? parseI64(*temp) : std::nullopt;
        if (!milli) continue;
        std::vector<ThermalTrip> trips;
        for (int i = 0; i < 64; ++i) {
            auto type = readLine(zone / ("trip_point_" + std::to_string(i) + "_type"));
            if (!type) break;
            auto at = readLine(zone / ("trip_point_" + std::to_string(i) + "_temp"));
            auto value = at ? parseI64(*at) : std::nullopt;
            if (value) trips.push_back({std::string(trim(*type)), *value});
        }
        level = std::max(level, zoneLevel(*milli, trips));
    }

    // Throttle counters that grew since the previous reading mean the CPU is being held back.
    std::optional<std::uint64_t> throttles;
    for (const auto& cpu : sysfs::entries(root_ / "sys/devices/system/cpu")) {
        auto name = cpu.filename().string();
        if (name.rfind("cpu", 0) != 0 || name.size() < 4 || name[3] < '0' || name[3] > '9') continue;
        for (const char* counter : {"core_throttle_count", "package_throttle_count"}) {
            auto text = readLine(cpu / "thermal_throttle" / counter);
            if (auto count = text ? parseU64(*text) : std::nullopt) throttles = throttles.value_or(0) + *count;
        }
    }
    if (throttles && lastThrottles_ && *throttles > *lastThrottles_) level = std::max(level, ThermalLevel::serious);
    lastThrottles_ = throttles;
    return level;
}

std::unique_ptr<ThermalStatus> makeThermalStatus() {
    return std::make_unique<LinuxThermalStatus>();
}

} // namespace tavrix::platform
