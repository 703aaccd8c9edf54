#include "TavrixKit/History/InsightsReport.hpp"

#include "TavrixKit/History/HistoryStore.hpp"
#include "TavrixKit/History/SQLite.hpp"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>
#include <map>
#include <unordered_map>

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

constexpr double kLargest = std::numeric_limits<double>::max();

// Every figure the report sums is a quantity: CPU share, bytes, watts, seconds. The file may hold anything, so
// a stored value that is not finite or is negative counts as missing, and sums stop at the largest double
// instead of overflowing to infinity.

std::optional<double> quantity(std::optional<double> v) {
    if (!v || !std::isfinite(*v) || *v < 0) return std::nullopt;
    return v;
}

/// `v` held finite: sums and their multiples stop at the largest double.
double capped(double v) {
    return v > kLargest ? kLargest : v;
}

/// a + b for counts that are not negative, held at the largest count instead of overflowing.
std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
    return a > std::numeric_limits<std::int64_t>::max() - b ? std::numeric_limits<std::int64_t>::max() : a + b;
}

// The report reads each table's rows for the period once and sums them here, following SQL's aggregate
// rules: AVG and SUM skip NULLs, and give NULL when nothing was summed. Grouping inside SQLite sorts the rows
// first, which costs several times more than reading them.

/// AVG of a column.
struct Mean {
    double sum = 0;
    std::int64_t count = 0;

    void add(std::optional<double> v) {
        v = quantity(v);
        if (!v) return;
        sum = capped(sum + *v);
        ++count;
    }
    std::optional<double> value() const {
        if (count == 0) return std::nullopt;
        return sum / static_cast<double>(count);
    }
};

/// SUM of a column.
struct Total {
    double sum = 0;
    bool any = false;

    void add(std::optional<double> v) {
        v = quantity(v);
        if (!v) return;
        sum = capped(sum + *v);
        any = true;
    }
    std::optional<double> value() const {
        if (!any) return std::nullopt;
        return sum;
    }
};

struct DayTotals {
    Mean cpu, memory;
    Total watts, written;
};

/// One app's rows, grouped.
struct AppRows {
    std::optional<std::string> name, bundlePath; // MAX of each
    Total cpuSeconds, memorySum, diskWritten, networkIn, networkOut;
    std::int64_t samples = 0;
    bool anySamples = false;
};

void keepLarger(std::optional<std::string>& slot, std::optional<std::string_view> text) {
    if (text && (!slot || *text > std::string_view(*slot))) slot = std::string(*text);
}

struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

/// One app's totals with the figure it ranks by.
struct Ranked {
    std::optional<double> key; ///< absent for a SUM over NULLs only
    bool nullId = false;       ///< rows whose app is NULL form a group of their own, read as ""
    AppTotal total;
};

/// The ten largest by `key`, largest first, in the order SQLite gives for "GROUP BY app ORDER BY ... DESC
/// LIMIT 10": absent keys last, and equal keys in descending order of the app key (its groups come out in that
/// order and the sort keeps it), the NULL app after every text.
std::vector<AppTotal> topTen(std::vector<Ranked> rows) {
    std::sort(rows.begin(), rows.end(), [](const Ranked& a, const Ranked& b) {
        if (a.key.has_value() != b.key.has_value()) return a.key.has_value();
        if (a.key && *a.key != *b.key) return *a.key > *b.key;
        if (a.nullId != b.nullId) return b.nullId;
        return a.total.id > b.total.id;
    });
    std::vector<AppTotal> out;
    for (std::size_t i = 0; i < rows.size() && i < 10; ++i)
        out.push_back(std::move(rows[i].total));
    return out;
}

void readApps(const sqlite::Database& db, std::int64_t firstHour, InsightsReport& report) {
    // "+hour" reads the table in order instead of going through the (hour, app) index row by row: the period
    // covers nearly the whole table, which holds 30 days at most.
    sqlite::Statement q(db, "SELECT app, name, bundle_path, cpu_seconds, memory_sum, samples, disk_written, net_in, "
                            "net_out FROM app_hour WHERE +hour >= ?1");
    if (!q) return;
    q.bind(1, firstHour);
    std::unordered_map<std::string, AppRows, TextHash, std::equal_to<>> apps;
    std::optional<AppRows> nullApp; // GROUP BY keeps NULL apart from ""
    while (q.step()) {
        AppRows* rows = nullptr;
        if (auto id = q.columnTextView(0)) {
            auto it = apps.find(*id);
            if (it == apps.end()) it = apps.emplace(std::string(*id), AppRows{}).first;
            rows = &it->second;
        } else {
            if (!nullApp) nullApp.emplace();
            rows = &*nullApp;
        }
        AppRows& a = *rows;
        keepLarger(a.name, q.columnTextView(1));
        keepLarger(a.bundlePath, q.columnTextView(2));
        a.cpuSeconds.add(q.columnOptionalDouble(3));
        a.memorySum.add(q.columnOptionalDouble(4));
        if (!q.isNull(5)) {
            // A negative count counts as none.
            a.samples = saturatingAdd(a.samples, std::max<std::int64_t>(q.columnInt(5), 0));
            a.anySamples = true;
        }
        a.diskWritten.add(q.columnOptionalDouble(6));
        a.networkIn.add(q.columnOptionalDouble(7));
        a.networkOut.add(q.columnOptionalDouble(8));
    }

    std::vector<Ranked> byCPU, byTraffic;
    byCPU.reserve(apps.size() + 1);
    auto total = [&](const std::string& id, bool nullId, const AppRows& a) {
        AppTotal t;
        t.id = id;
        t.name = a.name.value_or("");
        t.bundlePath = a.bundlePath;
        t.cpuSeconds = a.cpuSeconds.value().value_or(0);
        // SUM(memory_sum) / MAX(SUM(samples), 1): an app seen only on the network has no samples.
        if (a.memorySum.any && a.anySamples)
            t.averageMemory = a.memorySum.sum / static_cast<double>(std::max<std::int64_t>(a.samples, 1));
        t.diskWritten = a.diskWritten.value().value_or(0);
        t.networkIn = a.networkIn.value().value_or(0);
        t.networkOut = a.networkOut.value().value_or(0);
        if (const double traffic = capped(a.networkIn.sum + a.networkOut.sum);
            a.networkIn.any && a.networkOut.any && traffic > 0)
            byTraffic.push_back({traffic, nullId, t});
        byCPU.push_back({a.cpuSeconds.value(), nullId, std::move(t)});
    };
    for (const auto& [id, a] : apps)
        total(id, false, a);
    if (nullApp) total(std::string(), true, *nullApp);
    report.apps = topTen(std::move(byCPU));
    report.networkApps = topTen(std::move(byTraffic));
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
        // In doubles: a row's time comes from the file and may lie anywhere.
        report.daysOfData =
            oldest ? (static_cast<double>(n) - static_cast<double>(*oldest)) / static_cast<double>(kDay) : 0.0;
    }

    readApps(db, s - 3600, report); // from an hour before the period's start, with no upper bound

    {
        const auto count = static_cast<std::size_t>(days);
        const std::int64_t offset = utcOffset(n); // one offset, that of now, serves the whole period
        Mean cpu, memory;
        Total watts, written;
        std::int64_t rows = 0;
        std::vector<DayTotals> daily(count);
        std::array<Mean, 24> hourly{};
        std::array<bool, 24> hourHasRows{};

        sqlite::Statement q(db, "SELECT ts, cpu, memory, watts, disk_write FROM minute WHERE ts >= ?1 AND ts <= ?2");
        if (q) {
            q.bind(1, s).bind(2, n);
            while (q.step()) {
                const std::int64_t ts = q.columnInt(0);
                const auto rowCPU = q.columnOptionalDouble(1);
                const auto rowMemory = q.columnOptionalDouble(2);
                const auto rowWatts = q.columnOptionalDouble(3);
                const auto rowWritten = q.columnOptionalDouble(4);
                ++rows;
                cpu.add(rowCPU);
                memory.add(rowMemory);
                watts.add(rowWatts);
                written.add(rowWritten);

                // The night the clocks go back makes today 25 hours long: its last hour lies past the series.
                if (const std::int64_t day = (ts - s) / kDay; day >= 0 && day < days) {
                    auto& d = daily[static_cast<std::size_t>(day)];
                    d.cpu.add(rowCPU);
                    d.memory.add(rowMemory);
                    d.watts.add(rowWatts);
                    d.written.add(rowWritten);
                }
                // Rows before 1970 give negative hours: they have no place in the day.
                if (const std::int64_t hour = ((ts + offset) / 3600) % 24; hour >= 0 && hour < 24) {
                    hourly[static_cast<std::size_t>(hour)].add(rowCPU);
                    hourHasRows[static_cast<std::size_t>(hour)] = true;
                }
            }
        }

        report.averageCPU = cpu.value();
        report.averageMemoryUsed = memory.value();
        if (auto w = watts.value()) report.energyWattHours = *w / 60.0;
        report.diskWritten = capped(written.value().value_or(0) * 60.0);
        report.hoursAwake = static_cast<double>(rows) / 60.0;
        for (std::size_t h = 0; h < 24; ++h)
            if (hourHasRows[h]) report.cpuByHour[h] = hourly[h].value().value_or(0);

        auto series = [&](auto value) {
            std::vector<DayValue> out;
            out.reserve(count);
            for (std::size_t i = 0; i < count; ++i)
                out.push_back({wallTimeFromSeconds1970(static_cast<double>(s + static_cast<std::int64_t>(i) * kDay)),
                               value(daily[i])});
            return out;
        };
        report.dailyCPU = series([](const DayTotals& d) { return d.cpu.value().value_or(0); });
        report.dailyMemory = series([](const DayTotals& d) { return d.memory.value().value_or(0); });
        report.dailyEnergy = series([](const DayTotals& d) { return d.watts.value().value_or(0) / 60.0; });
        report.dailyWritten = series([](const DayTotals& d) { return capped(d.written.value().value_or(0) * 60.0); });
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

    for (const auto& d : report.dailyCPU)
        if (d.value > 0 && (!report.busiestDay || d.value > report.busiestDay->value)) report.busiestDay = d;

    return report;
}

} // namespace tavrix::history
