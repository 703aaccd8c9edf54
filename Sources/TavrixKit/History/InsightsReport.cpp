#include "TavrixKit/History/InsightsReport.hpp"

#include "TavrixKit/History/HistoryStore.hpp"
#include "TavrixKit/History/SQLite.hpp"

#include <algorithm>
#include <ctime>
#include <map>

namespace tavrix::history {

namespace {

constexpr std::int64_t kDay = 86'400;

std::optional<std::tm> localTime(std::int64_t t) {
    std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    if (!localtime_r(&tt, &tm)) return std::nullopt;
    return tm;
}

std::int64_t dayKey(const std::tm& tm) {
    return (static_cast<std::int64_t>(tm.tm_year) * 100 + tm.tm_mon) * 100 + tm.tm_mday;
}

/// Seconds east of UTC at `t` in the process's time zone.
std::int64_t utcOffset(std::int64_t t) {
    auto tm = localTime(t);
    return tm ? static_cast<std::int64_t>(tm->tm_gmtoff) : 0;
}

/// A one-value query: the last value of column 0 that is not NULL, absent when there is none.
std::optional<double> scalar(const sqlite::Database& db, const char* sql, std::int64_t from, std::int64_t to) {
    sqlite::Statement q(db, sql);
    if (!q) return std::nullopt;
    q.bind(1, from).bind(2, to);
    std::optional<double> value;
    while (q.step())
        if (auto v = q.columnOptionalDouble(0)) value = v;
    return value;
}

std::vector<AppTotal> appTotals(const sqlite::Database& db, const char* order, std::int64_t firstHour) {
    std::string sql = "SELECT app, MAX(name), MAX(bundle_path), SUM(cpu_seconds), "
                      "SUM(memory_sum) / MAX(SUM(samples), 1), SUM(disk_written),\n"
                      "       SUM(net_in), SUM(net_out)\n"
                      "FROM app_hour WHERE hour >= ?1";
    sql += order;
    std::vector<AppTotal> totals;
    sqlite::Statement q(db, sql);
    if (!q) return totals;
    q.bind(1, firstHour);
    while (q.step()) {
        AppTotal t;
        t.id = q.columnText(0).value_or("");
        t.name = q.columnText(1).value_or("");
        t.bundlePath = q.columnText(2);
        t.cpuSeconds = q.columnDouble(3);
        t.averageMemory = q.columnDouble(4);
        t.diskWritten = q.columnDouble(5);
        t.networkIn = q.columnDouble(6);
        t.networkOut = q.columnDouble(7);
        totals.push_back(std::move(t));
    }
    return totals;
}

} // namespace

std::int64_t startOfLocalDay(std::int64_t t) {
    auto today = localTime(t);
    if (!today) return t - ((t % kDay) + kDay) % kDay;
    const std::int64_t key = dayKey(*today);
    // The first second whose local date is today's. Searched rather than built with mktime so that a day
    // whose midnight is skipped by a clock change still starts at its first real second.
    std::int64_t lo = t - 2 * kDay; // an earlier day
    std::int64_t hi = t;            // today
    while (hi - lo > 1) {
        std::int64_t mid = lo + (hi - lo) / 2;
        auto tm = localTime(mid);
        if (tm && dayKey(*tm) >= key)
            hi = mid;
        else
            lo = mid;
    }
    return hi;
}

InsightsReport readInsightsReport(const sqlite::Database& db, int days, WallTime now) {
    days = std::max(days, 1);
    InsightsReport report;
    const auto n = static_cast<std::int64_t>(secondsSince1970(now));
    const std::int64_t s = startOfLocalDay(n) - static_cast<std::int64_t>(days - 1) * kDay;

    {
        sqlite::Statement q(db, "SELECT MIN(ts) FROM minute");
        std::optional<std::int64_t> oldest;
        while (q.step())
            if (!q.isNull(0)) oldest = q.columnInt(0);
        report.daysOfData = oldest ? static_cast<double>(n - *oldest) / static_cast<double>(kDay) : 0.0;
    }

    report.averageCPU = scalar(db, "SELECT AVG(cpu) FROM minute WHERE ts >= ?1 AND ts <= ?2", s, n);
    report.averageMemoryUsed = scalar(db, "SELECT AVG(memory) FROM minute WHERE ts >= ?1 AND ts <= ?2", s, n);
    report.energyWattHours =
        scalar(db, "SELECT SUM(watts) / 60.0 FROM minute WHERE ts >= ?1 AND ts <= ?2 AND watts IS NOT NULL", s, n);
    report.diskWritten =
        scalar(db, "SELECT SUM(disk_write) * 60.0 FROM minute WHERE ts >= ?1 AND ts <= ?2", s, n).value_or(0.0);
    report.hoursAwake =
        scalar(db, "SELECT COUNT(*) FROM minute WHERE ts >= ?1 AND ts <= ?2", s, n).value_or(0.0) / 60.0;

    report.apps = appTotals(db, " GROUP BY app ORDER BY SUM(cpu_seconds) DESC LIMIT 10", s - 3600);
    report.networkApps = appTotals(db,
                                   " GROUP BY app HAVING SUM(net_in) + SUM(net_out) > 0\n"
                                   "ORDER BY SUM(net_in) + SUM(net_out) DESC LIMIT 10",
                                   s - 3600);

    {
        // One offset, that of now, serves the whole period.
        sqlite::Statement q(db, "SELECT ((ts + ?3) / 3600) % 24, AVG(cpu) FROM minute "
                                "WHERE ts >= ?1 AND ts <= ?2 GROUP BY 1");
        if (q) {
            q.bind(1, s).bind(2, n).bind(3, utcOffset(n));
            while (q.step()) {
                std::int64_t hour = q.columnInt(0);
                // Rows before 1970 give negative hours: they have no place in the day.
                if (hour < 0 || hour >= static_cast<std::int64_t>(report.cpuByHour.size())) continue;
                report.cpuByHour[static_cast<std::size_t>(hour)] = q.columnDouble(1);
            }
        }
    }

    {
        sqlite::Statement q(db,
                            "SELECT device, percent FROM bluetooth_battery WHERE ts >= ?1 AND ts <= ?2 ORDER BY ts");
        std::map<std::string, std::vector<std::int64_t>> levels;
        if (q) {
            q.bind(1, s).bind(2, n);
            while (q.step())
                levels[q.columnText(0).value_or("")].push_back(q.columnInt(1));
        }
        for (auto& [name, list] : levels)
            if (auto charges = HistoryStore::chargeCount(list); charges > 0)
                report.deviceCharges.push_back({name, charges});
        std::stable_sort(report.deviceCharges.begin(), report.deviceCharges.end(),
                         [](const DeviceCharges& a, const DeviceCharges& b) {
                             if (a.charges != b.charges) return a.charges > b.charges;
                             return a.name < b.name;
                         });
    }

    {
        const std::size_t count = static_cast<std::size_t>(days);
        std::vector<double> cpu(count, 0), memory(count, 0), energy(count, 0), written(count, 0);
        sqlite::Statement q(db, "SELECT ts, AVG(cpu), AVG(memory), COALESCE(SUM(watts) / 60.0, 0), "
                                "SUM(disk_write) * 60.0 FROM minute WHERE ts >= ?1 AND ts <= ?2 "
                                "GROUP BY (ts - ?1) / 86400");
        if (q) {
            q.bind(1, s).bind(2, n);
            while (q.step()) {
                std::int64_t index = (q.columnInt(0) - s) / kDay;
                // The night the clocks go back makes today 25 hours long: its last hour lies past the series.
                if (index < 0 || index >= days) continue;
                auto i = static_cast<std::size_t>(index);
                cpu[i] = q.columnDouble(1);
                memory[i] = q.columnDouble(2);
                energy[i] = q.columnDouble(3);
                written[i] = q.columnDouble(4);
            }
        }
        auto series = [&](const std::vector<double>& values) {
            std::vector<DayValue> out;
            out.reserve(count);
            for (std::size_t i = 0; i < count; ++i)
                out.push_back(
                    {wallTimeFromSeconds1970(static_cast<double>(s + static_cast<std::int64_t>(i) * kDay)), values[i]});
            return out;
        };
        report.dailyCPU = series(cpu);
        report.dailyMemory = series(memory);
        report.dailyEnergy = series(energy);
        report.dailyWritten = series(written);
    }

    for (const auto& d : report.dailyCPU)
        if (d.value > 0 && (!report.busiestDay || d.value > report.busiestDay->value)) report.busiestDay = d;

    return report;
}

} // namespace tavrix::history
