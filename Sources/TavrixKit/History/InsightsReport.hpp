#pragma once

#include "TavrixKit/Support/Clock.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tavrix {

namespace sqlite {
class Database;
}

/// One day of a daily series: the day's start and its figure.
struct DayValue {
    WallTime day{};
    double value = 0;

    bool operator==(const DayValue&) const = default;
};

/// One app's totals over a report's period.
struct AppTotal {
    std::string id; ///< the app's identity id (bundle path, "Linux System" or tool name)
    std::string name;
    std::optional<std::string> bundlePath;
    double cpuSeconds = 0;
    double averageMemory = 0; ///< bytes
    double diskWritten = 0;   ///< bytes
    double networkIn = 0;     ///< bytes
    double networkOut = 0;    ///< bytes

    bool operator==(const AppTotal&) const = default;
};

/// How often one Bluetooth device needed charging in a report's period.
struct DeviceCharges {
    std::string name;
    std::int64_t charges = 0;

    bool operator==(const DeviceCharges&) const = default;
};

/// What the machine did over the last days, read from the history database.
struct InsightsReport {
    double daysOfData = 0; ///< days between the oldest minute row and now
    std::optional<double> averageCPU;
    std::optional<double> averageMemoryUsed; ///< bytes
    std::optional<double> energyWattHours;
    double diskWritten = 0; ///< bytes
    std::vector<DayValue> dailyCPU;
    std::vector<DayValue> dailyMemory;
    std::vector<DayValue> dailyEnergy;                 ///< watt-hours
    std::vector<DayValue> dailyWritten;                ///< bytes
    std::vector<AppTotal> apps;                        ///< at most 10, most CPU time first
    std::array<std::optional<double>, 24> cpuByHour{}; ///< index 0 = midnight to 1 a.m., local time
    std::optional<DayValue> busiestDay;
    double hoursAwake = 0; ///< minute rows of the period ÷ 60
    std::vector<DeviceCharges> deviceCharges;
    std::vector<AppTotal> networkApps; ///< at most 10, most traffic first

    bool operator==(const InsightsReport&) const = default;
};

namespace history {

/// Reads the report over `days` local days (at least 1) up to `now` from an open history database. The days
/// follow the process's local time zone (TZ). Never fails: what cannot be read stays absent, empty or 0.
InsightsReport readInsightsReport(const sqlite::Database& db, int days, WallTime now);

/// The start of the local day that holds `t` (seconds since 1970), in the process's time zone.
std::int64_t startOfLocalDay(std::int64_t t);

} // namespace history

} // namespace tavrix

template <> struct std::hash<tavrix::DayValue> {
    std::size_t operator()(const tavrix::DayValue& d) const noexcept {
        return std::hash<std::int64_t>{}(d.day.time_since_epoch().count()) * 31u + std::hash<double>{}(d.value);
    }
};

template <> struct std::hash<tavrix::AppTotal> {
    std::size_t operator()(const tavrix::AppTotal& a) const noexcept {
        std::size_t h = std::hash<std::string>{}(a.id);
        h = h * 31u + std::hash<std::string>{}(a.name);
        h = h * 31u + std::hash<std::optional<std::string>>{}(a.bundlePath);
        for (double v : {a.cpuSeconds, a.averageMemory, a.diskWritten, a.networkIn, a.networkOut})
            h = h * 31u + std::hash<double>{}(v);
        return h;
    }
};
