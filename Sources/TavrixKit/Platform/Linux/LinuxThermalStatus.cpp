/*
 * Combines the temperatures of the thermal zones with the growth of the CPU throttle counters into
 * one thermal level. read() drives it: on some readings it first refreshes the cached zones and
 * counter paths, or the counter sum, and then it takes the highest level found. The rescan has to
 * come before the sum, because sumCounters() walks the paths rescan() stores and compares with a
 * baseline rescan() may have cleared.
 */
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
        // Only raises the level and goes on, since a hot or critical trip may be listed later:
        // with passive at 80000 and critical at 100000, 85000 gives serious and 100000 gives
        // critical.
        if (trip.type == "passive") level = ThermalLevel::serious;
    }
    return level;
}

void LinuxThermalStatus::rescan() {
    zones_.clear();
    for (const auto& folder : sysfs::entries(root_ / "sys/class/thermal")) {
        if (folder.filename().string().rfind("thermal_zone", 0) != 0) continue;
        Zone zone{folder, {}};
        for (int i = 0; i < 64; ++i) {
            auto type = readLine(folder / ("trip_point_" + std::to_string(i) + "_type"));
            // Trip numbers are taken to run from 0 without gaps, so the first missing type ends
            // the search; an unreadable temperature skips just that trip.
            if (!type) break;
            auto at = readLine(folder / ("trip_point_" + std::to_string(i) + "_temp"));
            auto value = at ? parseI64(*at) : std::nullopt;
            if (value) zone.trips.push_back({std::string(trim(*type)), *value});
        }
        zones_.push_back(std::move(zone));
    }

    std::vector<std::filesystem::path> counters;
    for (const auto& cpu : sysfs::entries(root_ / "sys/devices/system/cpu")) {
        auto name = cpu.filename().string();
        if (name.rfind("cpu", 0) != 0 || name.size() < 4 || name[3] < '0' || name[3] > '9') continue;
        for (const char* counter : {"core_throttle_count", "package_throttle_count"}) {
            std::error_code error;
            auto file = cpu / "thermal_throttle" / counter;
            if (std::filesystem::is_regular_file(file, error)) counters.push_back(std::move(file));
        }
    }
    // A CPU brought on or off line changes the sum without any throttling: start counting afresh.
    if (counters != counters_) lastThrottles_.reset();
    counters_ = std::move(counters);
}

void LinuxThermalStatus::sumCounters() {
    std::optional<std::uint64_t> throttles;
    for (const auto& file : counters_) {
        auto text = readLine(file);
        if (auto count = text ? parseU64(*text) : std::nullopt) throttles = throttles.value_or(0) + *count;
    }
    // Needs two sums to compare: sums of 10, 10 and 13 give false, false and true. The first sum
    // after a reset only sets the baseline.
    throttling_ = throttles && lastThrottles_ && *throttles > *lastThrottles_;
    lastThrottles_ = throttles;
}

ThermalLevel LinuxThermalStatus::read() {
    if (readings_ % rescanEvery == 0) rescan();
    if (readings_ % countersEvery == 0) sumCounters();
    ++readings_;

    ThermalLevel level = throttling_ ? ThermalLevel::serious : ThermalLevel::nominal;
    for (const auto& zone : zones_) {
        auto temp = readLine(zone.folder / "temp");
        auto milli = temp ? parseI64(*temp) : std::nullopt;
        if (milli) level = std::max(level, zoneLevel(*milli, zone.trips));
    }
    return level;
}

std::unique_ptr<ThermalStatus> makeThermalStatus() {
    return std::make_unique<LinuxThermalStatus>();
}

} // namespace tavrix::platform
