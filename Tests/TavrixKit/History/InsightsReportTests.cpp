/*
 * Checks the figures of HistoryStore::report against rows put straight into the history file. Most
 * tests use a fixture that fixes the time zone, opens a store and adds a second connection for
 * seeding, then compare the report with sums worked out by hand. One test fills the tables with
 * seeded random data, NULLs and ties included, and compares the report with groupedInSQL, which
 * builds the same result from SQL queries. The last group covers days of 23 and 25 hours, days
 * without a midnight and times before 1970. The zone has to be set before a report is asked for,
 * since day starts and hours follow the local clock.
 */
#include "TavrixKit/History/InsightsReport.hpp"

#include "TavrixKit/History/HistoryTestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <map>
#include <random>

using namespace tavrix;
using namespace tavrix::test;

namespace {

// A nominal day. Local days around a clock change are an hour shorter or longer, which the time
// zone tests below rely on.
constexpr std::int64_t kDay = 86'400;
// Europe/Berlin, summer time (UTC+2).
constexpr std::int64_t kNow = 1'749'560'400;      // 2025-06-10 15:00
constexpr std::int64_t kMidnight = 1'749'506'400; // 2025-06-10 00:00
// Start of a seven-day report made at kNow: today and the six days before it.
constexpr std::int64_t kWeek = kMidnight - 6 * kDay;

WallTime at(std::int64_t t) {
    return wallTimeFromSeconds1970(static_cast<double>(t));
}

// The order of the members matters. The zone is set before the store exists, and `file` waits for
// the store to create its tables. Destruction runs in reverse, so both connections close before
// the folder is removed.
class InsightsReportTest : public ::testing::Test {
protected:
    ScopedTimeZone zone{"Europe/Berlin"};
    TempFolder folder;
    std::filesystem::path path = folder / "history.sqlite";
    HistoryStore store{path};
    HistoryFile file{openedAt(store, path)};

    // Goes through the store's queue, so it also sees samples recorded just before it without
    // waiting.
    InsightsReport report(int days, std::int64_t now = kNow) { return store.report(days, at(now)).get(); }
};

// Averages and energy are absent when there is nothing to average, while totals are zero.
TEST_F(InsightsReportTest, anEmptyDatabaseGivesZerosAndNothingElse) {
    auto r = report(7);
    EXPECT_EQ(r.daysOfData, 0);
    EXPECT_FALSE(r.averageCPU || r.averageMemoryUsed || r.energyWattHours || r.busiestDay);
    EXPECT_EQ(r.diskWritten, 0);
    EXPECT_EQ(r.hoursAwake, 0);
    // The daily series keep one entry per day even without rows, so a chart has its full width.
    for (const auto* series : {&r.dailyCPU, &r.dailyMemory, &r.dailyEnergy, &r.dailyWritten}) {
        ASSERT_EQ(series->size(), 7u);
        for (const auto& d : *series)
            EXPECT_EQ(d.value, 0);
    }
    EXPECT_TRUE(r.apps.empty() && r.networkApps.empty() && r.deviceCharges.empty());
    for (const auto& h : r.cpuByHour)
        EXPECT_FALSE(h);
}

// Both ends of the period are inclusive. Rows of 0.9 sit one minute outside each end, where
// counting either would visibly raise the averages.
TEST_F(InsightsReportTest, thePeriodRunsFromLocalMidnightSixDaysBackToNow) {
    file.insertMinute(kWeek - 60, 0.9);     // before the period
    file.insertMinute(kWeek, 0.2);          // its first second
    file.insertMinute(kMidnight + 60, 0.4); // today
    file.insertMinute(kNow, 0.6);           // now itself is included
    file.insertMinute(kNow + 60, 0.9);      // after now

    auto r = report(7);
    ASSERT_EQ(r.dailyCPU.size(), 7u);
    for (std::size_t i = 0; i < 7; ++i)
        EXPECT_EQ(r.dailyCPU[i].day, at(kWeek + static_cast<std::int64_t>(i) * kDay)) << i;
    EXPECT_DOUBLE_EQ(r.dailyCPU[0].value, 0.2);
    // Today holds 0.4 and 0.6, so its mean is 0.5.
    EXPECT_DOUBLE_EQ(r.dailyCPU[6].value, 0.5);
    EXPECT_EQ(r.dailyCPU[3].value, 0);
    // The mean of the three minutes 0.2, 0.4 and 0.6, not of the daily means, which would give
    // 0.35.
    EXPECT_NEAR(*r.averageCPU, 0.4, 1e-12);
    // Each row stands for one minute awake, so three rows make 3/60 of an hour.
    EXPECT_DOUBLE_EQ(r.hoursAwake, 3 / 60.0);
    EXPECT_DOUBLE_EQ(r.daysOfData, (kNow - (kWeek - 60)) / 86400.0); // the oldest row of the whole database
    EXPECT_EQ(r.busiestDay, (DayValue{at(kMidnight), 0.5}));
}

// The arguments after the CPU figure are memory, watts and disk bytes per second. A minute without
// watts still counts towards memory and disk.
TEST_F(InsightsReportTest, energyCountsOnlyMinutesWithAPowerFigure) {
    file.insertMinute(kWeek + 60, 0.1, 2e9, 30, 1000);
    file.insertMinute(kWeek + 120, 0.1, 4e9, std::nullopt, 3000);
    file.insertMinute(kWeek + kDay, 0.1, 1e9, std::nullopt, 0); // a day without watts

    auto r = report(7);
    EXPECT_DOUBLE_EQ(*r.energyWattHours, 0.5); // 30 W for a minute
    EXPECT_DOUBLE_EQ(r.dailyEnergy[0].value, 0.5);
    EXPECT_EQ(r.dailyEnergy[1].value, 0);
    // The stored figure is a rate per second held for a minute: (1000 + 3000 + 0) * 60 = 240,000
    // bytes.
    EXPECT_DOUBLE_EQ(r.diskWritten, 4000 * 60.0);
    EXPECT_DOUBLE_EQ(r.dailyWritten[0].value, 4000 * 60.0);
    EXPECT_DOUBLE_EQ(*r.averageMemoryUsed, 7e9 / 3);
    EXPECT_DOUBLE_EQ(r.dailyMemory[0].value, 3e9);

    // With no power figure at all the total is absent, which differs from the zero that a single
    // day without watts shows in the series.
    file.execute("UPDATE minute SET watts = NULL");
    EXPECT_EQ(report(7).energyWattHours, std::nullopt);
}

// A day with a mean of 0 is never the busiest, so the first report has none. After that, equal
// means of 0.7 on two days go to the earlier one.
TEST_F(InsightsReportTest, theBusiestDayIsTheEarlierOfEqualDaysAndNeedsSomeLoad) {
    file.insertMinute(kWeek + 2 * kDay, 0.0);
    EXPECT_EQ(report(7).busiestDay, std::nullopt);
    file.insertMinute(kWeek + kDay, 0.7);
    file.insertMinute(kWeek + 4 * kDay, 0.7);
    file.insertMinute(kWeek + 5 * kDay, 0.3);
    EXPECT_EQ(report(7).busiestDay, (DayValue{at(kWeek + kDay), 0.7}));
}

// Berlin is two hours ahead of UTC here, so grouping by UTC would put the first two rows in slot
// 21 instead of 23.
TEST_F(InsightsReportTest, cpuByHourFollowsTheLocalClock) {
    file.insertMinute(1'749'504'600, 0.8);      // 2025-06-09 23:30 local, 21:30 UTC
    file.insertMinute(1'749'504'600 + 60, 0.4); // 23:31
    file.insertMinute(kMidnight + 600, 0.1);    // 00:10

    auto r = report(7);
    // Rows of the same hour are averaged: (0.8 + 0.4) / 2.
    EXPECT_NEAR(*r.cpuByHour[23], 0.6, 1e-12);
    EXPECT_DOUBLE_EQ(*r.cpuByHour[0], 0.1);
    EXPECT_FALSE(r.cpuByHour[21]);
}

TEST_F(InsightsReportTest, appsRankByCPUTimeAndNetworkAppsByTraffic) {
    // An app row covers a whole hour and carries only its start, so the hour that began before the
    // period is let in, and nothing older.
    const std::int64_t firstHour = kWeek - 3600; // an hour before the period still counts
    for (int i = 0; i < 12; ++i)
        file.insertAppHour(firstHour, "app" + std::to_string(i), 100.0 * i, 1000, 10);
    file.insertAppHour(kMidnight, "app3", 1000, 3000, 10, 5, 5);
    // Its huge CPU time would put app0 first if the row were counted.
    file.insertAppHour(kWeek - 7200, "app0", 1e9, 1, 1); // too old
    file.insertAppHour(kMidnight, "curl", 0, 0, 0, 700, 100);
    // A later row with another name and the only path for app3. It adds nothing to the sums, so it
    // tests just how name and path are chosen.
    file.execute("INSERT INTO app_hour VALUES (" + std::to_string(kMidnight + 3600) +
                 ", 'app3', 'app3 renamed', '/apps/app3', 0, 0, 0, 0, 0, 0)");

    auto r = report(7);
    ASSERT_EQ(r.apps.size(), 10u);
    EXPECT_EQ(r.apps[0].id, "app3");
    // 300 from the first row and 1000 from today's, which lifts app3 above app11 with 1100.
    EXPECT_DOUBLE_EQ(r.apps[0].cpuSeconds, 1300);
    // Memory sums and sample counts are each added up before dividing, so hours with more samples
    // weigh more.
    EXPECT_DOUBLE_EQ(r.apps[0].averageMemory, 4000 / 20.0);
    EXPECT_EQ(r.apps[0].name, "app3 renamed"); // the largest of its names; NULL paths do not count
    EXPECT_EQ(r.apps[0].bundlePath, "/apps/app3");
    EXPECT_EQ(r.apps[1].bundlePath, std::nullopt);
    EXPECT_EQ(r.apps[1].id, "app11");
    // After app3 come app11 down to app4 and then app2, which fills the ten places. app1, app0 and
    // curl are left out.
    EXPECT_EQ(r.apps[9].id, "app2");

    // Apps without traffic are not listed, so there are two entries here, not ten: curl with 800
    // and app3 with 10.
    ASSERT_EQ(r.networkApps.size(), 2u);
    EXPECT_EQ(r.networkApps[0].id, "curl");
    EXPECT_EQ(r.networkApps[0].averageMemory, 0); // no samples: not a division by zero
    EXPECT_DOUBLE_EQ(r.networkApps[0].networkIn, 700);
    EXPECT_EQ(r.networkApps[1].id, "app3");
}

// Take 50, 40, 30, 46, 90, 86, 85, 20, 36. The low is 30, and 46 lies 16 above it, so a charge
// starts. The peak is 90; 86 is 4 below and changes nothing, 85 is 5 below and ends the charge.
// The low then falls to 20, and 36 is 16 above it: the second charge. A charge counts as soon as
// it has risen enough, so 20, 35 already gives 1.
TEST(ChargeCount, countsRisesOfFifteenPointsThatEndFivePointsBelowTheirPeak) {
    struct Case {
        std::vector<std::int64_t> levels;
        std::int64_t charges;
    };
    const Case cases[] = {
        {{}, 0},
        {{20}, 0},
        {{20, 34}, 0},
        {{20, 35}, 1},
        {{50, 40, 30, 46, 90, 86, 85, 20, 36}, 2},
        {{20, 40, 60, 80, 100}, 1},        // one long charge
        {{20, 40, 37, 60, 57, 20, 35}, 2}, // dips under 5 points do not end a charge
        {{80, 100, 95, 90, 100}, 1},       // ends at 95; 90 → 100 is only 10 above the low
    };
    for (const auto& c : cases)
        EXPECT_EQ(HistoryStore::chargeCount(c.levels), c.charges) << ::testing::PrintToString(c.levels);
}

TEST_F(InsightsReportTest, devicesChargedMostComeFirstThenByName) {
    // Writes one reading an hour, starting at `from`.
    auto series = [&](const std::string& name, std::vector<std::int64_t> levels, std::int64_t from) {
        for (std::size_t i = 0; i < levels.size(); ++i)
            file.insertBattery(from + static_cast<std::int64_t>(i) * 3600, name, levels[i]);
    };
    series("Mouse", {20, 40, 10, 30}, kWeek);
    series("Keyboard", {20, 40, 10, 30}, kWeek);
    // Rises of 20 from 20, 10 and 5 make three charges, one more than Mouse and Keyboard.
    series("Buds", {20, 40, 10, 30, 5, 25}, kWeek);
    // Falls all the time, so it has no charge and must not be listed with a zero.
    series("Pencil", {50, 49, 48}, kWeek);
    series("Old", {10, 90}, kWeek - 7200); // before the period

    auto r = report(7);
    // Mouse was inserted before Keyboard, so the expected order of these two comes from the names,
    // not from the rows.
    EXPECT_EQ(r.deviceCharges, (std::vector<DeviceCharges>{{"Buds", 3}, {"Keyboard", 2}, {"Mouse", 2}}));
}

// The file can hold any 64-bit integer, so plain integer differences such as highest - lowest
// would not fit in their type.
TEST_F(InsightsReportTest, figuresFromTheFileAtTheEndsOfTheirRangeDoNotOverflow) {
    constexpr auto lowest = std::numeric_limits<std::int64_t>::min();
    constexpr auto highest = std::numeric_limits<std::int64_t>::max();
    file.insertMinute(lowest, 0.5);
    file.insertBattery(kWeek, "Mouse", lowest);
    file.insertBattery(kWeek + 60, "Mouse", highest);
    // A drop from the highest value to -1 ends the first charge, and the return to the highest
    // value makes the second.
    file.insertBattery(kWeek + 120, "Mouse", -1);
    file.insertBattery(kWeek + 180, "Mouse", highest);

    auto r = report(7);
    // Both times become doubles before the subtraction, because kNow - lowest overflows as an
    // integer.
    EXPECT_DOUBLE_EQ(r.daysOfData, (static_cast<double>(kNow) - static_cast<double>(lowest)) / 86400.0);
    EXPECT_EQ(r.deviceCharges, (std::vector<DeviceCharges>{{"Mouse", 2}}));
}

// A bad figure is left out on its own; the other columns of its row still count. The second and
// third minutes are bad in every figure, so the averages must come from the first and fourth
// alone.
TEST_F(InsightsReportTest, storedFiguresThatAreNotFiniteOrAreNegativeCountAsMissing) {
    const double inf = std::numeric_limits<double>::infinity();
    // cpu, memory, watts, disk written; SQLite keeps infinities, and a NaN comes back as NULL.
    file.insertMinute(kWeek + 60, 0.2, 1e9, 6, 100);
    file.insertMinute(kWeek + 120, inf, -inf, inf, -5);
    file.insertMinute(kWeek + 180, -0.5, std::numeric_limits<double>::quiet_NaN(), -6, inf);
    file.insertMinute(kWeek + 240, 0.4, 3e9, 12, 300);
    file.insertAppHour(kWeek, "a", 10, 4000, 2, 100, 10);
    file.insertAppHour(kWeek + 3600, "a", inf, -inf, -7, -100, inf);
    // A row with one bad figure: the negative CPU time is skipped while its memory, samples and
    // traffic are added.
    file.insertAppHour(kWeek + 7200, "a", -10, 2000, 1, 50, 5);

    auto r = report(7);
    EXPECT_DOUBLE_EQ(r.averageCPU.value_or(-1), 0.3);
    EXPECT_DOUBLE_EQ(r.averageMemoryUsed.value_or(-1), 2e9);
    // 6 W and 12 W for a minute each: 18 / 60 Wh.
    EXPECT_DOUBLE_EQ(r.energyWattHours.value_or(-1), 18 / 60.0);
    EXPECT_DOUBLE_EQ(r.diskWritten, 400 * 60.0);
    // All four rows count, since the time awake depends on a row being there and not on its
    // figures.
    EXPECT_DOUBLE_EQ(r.hoursAwake, 4 / 60.0);
    ASSERT_EQ(r.apps.size(), 1u);
    EXPECT_DOUBLE_EQ(r.apps[0].cpuSeconds, 10);
    EXPECT_DOUBLE_EQ(r.apps[0].averageMemory, 2000); // 6000 over 3 samples, the negative count as none
    EXPECT_DOUBLE_EQ(r.apps[0].networkIn, 150);
    EXPECT_DOUBLE_EQ(r.apps[0].networkOut, 15);
}

// Each figure is finite by itself, but adding two of them gives infinity, and the sample counts
// overflow a 64-bit integer. The report has to limit its running sums.
TEST_F(InsightsReportTest, hugeStoredFiguresLeaveEveryFigureOfTheReportFinite) {
    const double huge = std::numeric_limits<double>::max();
    const auto most = std::numeric_limits<std::int64_t>::max();
    for (std::int64_t i = 0; i < 4; ++i) {
        file.insertMinute(kMidnight + 60 * i, huge, huge, huge, huge);
        file.insertAppHour(kMidnight + 3600 * i, "a", huge, huge, most, huge, huge);
    }
    auto r = report(7);

    // Gathers the report's figures in one list, so that a single loop checks them; absent ones
    // count as 0.
    std::vector<double> figures = {r.daysOfData,
                                   r.diskWritten,
                                   r.hoursAwake,
                                   r.averageCPU.value_or(0),
                                   r.averageMemoryUsed.value_or(0),
                                   r.energyWattHours.value_or(0)};
    for (const auto* series : {&r.dailyCPU, &r.dailyMemory, &r.dailyEnergy, &r.dailyWritten})
        for (const auto& d : *series)
            figures.push_back(d.value);
    for (const auto* apps : {&r.apps, &r.networkApps})
        for (const auto& a : *apps)
            figures.insert(figures.end(), {a.cpuSeconds, a.averageMemory, a.diskWritten, a.networkIn, a.networkOut});
    for (const auto& h : r.cpuByHour)
        figures.push_back(h.value_or(0));
    for (double f : figures)
        EXPECT_TRUE(std::isfinite(f)) << f;
    ASSERT_EQ(r.apps.size(), 1u);
    ASSERT_EQ(r.networkApps.size(), 1u);
    // The sum stops at the largest double and is then divided by the four rows, so the result is a
    // quarter of `huge` although each row holds `huge`.
    EXPECT_DOUBLE_EQ(r.averageCPU.value_or(0), huge / 4);
    // A sample total that had wrapped round to a negative number would show here.
    EXPECT_GT(r.apps[0].averageMemory, 0);
}

// The record is not waited for. The report is queued behind it and must include the minute still
// being collected, which is in the file afterwards too.
TEST_F(InsightsReportTest, reportIncludesWhatWasRecordedJustBefore) {
    store.record(lightSnapshot(static_cast<double>(kNow - 30), 0.5), std::nullopt);
    auto r = report(1);
    EXPECT_DOUBLE_EQ(r.averageCPU.value_or(-1), 0.5);
    EXPECT_EQ(file.count("minute"), 1);
}

// Without the lower limit, 0 or -3 days would give an empty series and a period starting after
// today's midnight.
TEST_F(InsightsReportTest, aDayCountBelowOneCountsAsOne) {
    file.insertMinute(kMidnight + 60, 0.5);
    for (int days : {0, -3}) {
        auto r = report(days);
        ASSERT_EQ(r.dailyCPU.size(), 1u);
        EXPECT_DOUBLE_EQ(r.dailyCPU[0].value, 0.5);
    }
}

// The report reads each table once and sums in C++; it must give exactly what the grouping queries below give
// when SQLite runs them, NULLs and ties included.

std::optional<double> oneValue(const sqlite::Database& db, const std::string& sql) {
    sqlite::Statement q(db, sql);
    // An aggregate over no rows, or over NULLs alone, gives one row holding NULL, so the result
    // stays absent instead of becoming 0.
    std::optional<double> last;
    while (q.step())
        if (!q.isNull(0)) last = q.columnDouble(0);
    return last;
}

// The reference for the comparison test. It takes the grouping, the skipping of NULLs and the
// order of ties from SQLite, so the SQL text is what defines the expected result. `n` is the end
// of the period in seconds since 1970.
InsightsReport groupedInSQL(const sqlite::Database& db, int days, std::int64_t n) {
    InsightsReport r;
    // Steps back in units of 86,400 s from today's first second, so across a clock change the
    // earlier days may start an hour off local midnight.
    const std::int64_t s = history::startOfLocalDay(n) - (days - 1) * kDay;
    const std::string P = "ts >= " + std::to_string(s) + " AND ts <= " + std::to_string(n);
    // Looks at the whole table, not just the period: the age of the history does not depend on the
    // number of days asked for.
    if (auto v = oneValue(db, "SELECT MIN(ts) FROM minute")) r.daysOfData = (static_cast<double>(n) - *v) / 86400.0;
    r.averageCPU = oneValue(db, "SELECT AVG(cpu) FROM minute WHERE " + P);
    r.averageMemoryUsed = oneValue(db, "SELECT AVG(memory) FROM minute WHERE " + P);
    // SUM over no rows is NULL, which keeps the energy absent when no minute has watts. Dividing
    // by 60 turns watts held for a minute into watt-hours.
    r.energyWattHours = oneValue(db, "SELECT SUM(watts) / 60.0 FROM minute WHERE " + P + " AND watts IS NOT NULL");
    r.diskWritten = oneValue(db, "SELECT SUM(disk_write) * 60.0 FROM minute WHERE " + P).value_or(0);
    r.hoursAwake = oneValue(db, "SELECT COUNT(*) FROM minute WHERE " + P).value_or(0) / 60.0;

    // `tail` supplies the grouping, order and limit. The hour has a lower bound but no upper one,
    // so app rows later than `n` are counted as well.
    auto apps = [&](const std::string& tail) {
        std::vector<AppTotal> out;
        sqlite::Statement q(db, "SELECT app, MAX(name), MAX(bundle_path), SUM(cpu_seconds), SUM(memory_sum) / "
                                "MAX(SUM(samples), 1), SUM(disk_written),\n       SUM(net_in), SUM(net_out)\n"
                                "FROM app_hour WHERE hour >= " +
                                    std::to_string(s - 3600) + tail);
        EXPECT_TRUE(q.valid()) << db.error();
        while (q.step())
            out.push_back({q.columnText(0).value_or(""), q.columnText(1).value_or(""), q.columnText(2),
                           q.columnDouble(3), q.columnDouble(4), q.columnDouble(5), q.columnDouble(6),
                           q.columnDouble(7)});
        return out;
    };
    // No second sort key is given, so apps with equal sums come in the order SQLite produces, and
    // the report is held to that order, including who takes the tenth place.
    r.apps = apps(" GROUP BY app ORDER BY SUM(cpu_seconds) DESC LIMIT 10");
    // NULL plus a number is NULL in SQL, so an app whose figures in one direction are all NULL
    // fails the HAVING test even if the other direction has traffic.
    r.networkApps = apps(" GROUP BY app HAVING SUM(net_in) + SUM(net_out) > 0\nORDER BY SUM(net_in) + SUM(net_out) "
                         "DESC LIMIT 10");

    std::time_t t = static_cast<std::time_t>(n);
    std::tm tm{};
    // Gives the offset from UTC in force at `n`. It is applied to every row, also to those from
    // before a clock change.
    localtime_r(&t, &tm);
    // For 1,749,504,600 and an offset of 7200, the sum divided by 3600 is 485,975, and the
    // remainder by 24 is 23: 23:30 local time.
    sqlite::Statement hours(db, "SELECT ((ts + " + std::to_string(tm.tm_gmtoff) + ") / 3600) % 24, AVG(cpu) FROM " +
                                    "minute WHERE " + P + " GROUP BY 1");
    // For times before 1970 the remainder can be negative, and such groups get no slot.
    while (hours.step())
        if (auto h = hours.columnInt(0); h >= 0 && h < 24)
            r.cpuByHour[static_cast<std::size_t>(h)] = hours.columnDouble(1);

    // The map keeps devices in name order, which the stable sort below preserves among equal
    // counts. Unlike the apps, a NULL device and an empty name share one list.
    std::map<std::string, std::vector<std::int64_t>> levels;
    sqlite::Statement bt(db, "SELECT device, percent FROM bluetooth_battery WHERE " + P + " ORDER BY ts");
    while (bt.step())
        levels[bt.columnText(0).value_or("")].push_back(bt.columnInt(1));
    for (const auto& [name, list] : levels)
        if (auto c = HistoryStore::chargeCount(list); c > 0) r.deviceCharges.push_back({name, c});
    std::stable_sort(r.deviceCharges.begin(), r.deviceCharges.end(),
                     [](const auto& a, const auto& b) { return a.charges > b.charges; });

    auto series = [&](const std::string& e) {
        std::vector<DayValue> out;
        for (int i = 0; i < days; ++i)
            out.push_back({at(s + i * kDay), 0});
        // `ts` is not aggregated, so SQLite may take it from whichever row of the group. Any of
        // them will do, since they all give the same day index.
        sqlite::Statement q(db, "SELECT ts, " + e + " FROM minute WHERE " + P + " GROUP BY (ts - " + std::to_string(s) +
                                    ") / 86400");
        // On a day of 25 hours the last hour gets the index `days`, one past the end of the
        // series, and is dropped here.
        while (q.step())
            if (auto i = (q.columnInt(0) - s) / kDay; i >= 0 && i < days)
                out[static_cast<std::size_t>(i)].value = q.columnDouble(1);
        return out;
    };
    r.dailyCPU = series("AVG(cpu)");
    r.dailyMemory = series("AVG(memory)");
    // A day that has rows but no watts would give NULL, so it is turned into 0.
    r.dailyEnergy = series("COALESCE(SUM(watts) / 60.0, 0)");
    r.dailyWritten = series("SUM(disk_write) * 60.0");
    // The strict comparison keeps the earlier of equal days, and a day at 0 is never chosen.
    for (const auto& d : r.dailyCPU)
        if (d.value > 0 && (!r.busiestDay || d.value > r.busiestDay->value)) r.busiestDay = d;
    return r;
}

/// Every field of each app, numbers in full, for readable failures.
std::vector<std::string> rowsOf(const std::vector<AppTotal>& apps) {
    std::vector<std::string> rows;
    for (const auto& a : apps) {
        char numbers[160];
        // Seventeen significant digits tell any two different doubles apart, so equal text means
        // equal numbers. Each takes at most 24 characters, so five with their spaces fit in the
        // buffer.
        std::snprintf(numbers, sizeof numbers, "%.17g %.17g %.17g %.17g %.17g", a.cpuSeconds, a.averageMemory,
                      a.diskWritten, a.networkIn, a.networkOut);
        rows.push_back(a.id + "|" + a.name + "|" + a.bundlePath.value_or("NULL") + "|" + numbers);
    }
    return rows;
}

std::vector<double> valuesOf(const std::vector<DayValue>& series) {
    std::vector<double> values;
    for (const auto& d : series)
        values.push_back(d.value);
    return values;
}

// Compares for exact equality, not within a tolerance. That works because the figures are chosen
// so that their sums have no rounding error, whatever the order of adding.
TEST(InsightsReportAgainstSQL, givesWhatTheGroupingQueriesGiveWithNullsAndTies) {
    ScopedTimeZone zone("Europe/Berlin");
    TempFolder folder;
    const auto path = folder / "history.sqlite";
    HistoryStore store(path);
    HistoryFile file(openedAt(store, path));
    const std::int64_t end = 1'761'517'800; // 2025-10-26 23:30 CET, the night the clocks went back
    // A fixed seed gives the same rows on every run, so a failure can be repeated.
    std::mt19937 random(11);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    // Multiples of 1/8 sum exactly in any order; a quarter of the figures are NULL.
    auto figure = [&](double scale) -> std::optional<double> {
        if (pick(4) == 0) return std::nullopt;
        // Nine steps from 0 to `scale`: with a scale of 8 the values are 0, 1, up to 8.
        return pick(9) * scale / 8;
    };
    auto bindFigure = [](sqlite::Statement& q, int index, std::optional<double> v) {
        v ? q.bind(index, *v) : q.bindNull(index);
    };

    // One transaction for all the inserts, which is much faster than a commit for each row. The
    // store is not asked for a report until after COMMIT.
    file.execute("BEGIN");
    sqlite::Statement minute(file.db(), "INSERT INTO minute VALUES (?,?,?,?,?,?,?,?,?,?)");
    // Starts before the longest period of 30 days and runs an hour past `end`, so rows outside
    // either limit are there to be left out. The gaps are 1 to 40 minutes.
    for (std::int64_t ts = end - 40 * kDay; ts <= end + 3600; ts += 60 * (1 + pick(40))) {
        minute.bind(1, ts);
        // Every row of one UTC hour lacks CPU, and one day lacks power.
        bindFigure(minute, 2, (ts / 3600) % 24 == 5 ? std::nullopt : figure(1));
        bindFigure(minute, 3, figure(1e9));
        bindFigure(minute, 4, figure(1));
        // Integer division rounds towards zero, so -3 selects the 24 hours that finish three days
        // before `end`.
        bindFigure(minute, 5, (ts - end) / kDay == -3 ? std::nullopt : figure(10));
        for (int i = 6; i <= 10; ++i)
            bindFigure(minute, i, figure(1e6));
        ASSERT_TRUE(minute.run()) << file.db().error();
        // A reset makes the statement ready to run again but keeps its bound values, so each round
        // binds every column anew, NULLs included.
        minute.reset();
    }
    // Few distinct sums, so that many apps tie, also across the tenth place; the NULL app and "" are two apps.
    sqlite::Statement app(file.db(), "INSERT INTO app_hour VALUES (?,?,?,?,?,?,?,?,?,?)");
    // 25 apps: -1 is the NULL app, 0 the empty name, 1 to 12 are app1 to app12, and 13 to 23 are
    // app0b to app10b. They are not inserted in name order, so ties cannot come out right by
    // insertion order.
    for (int a = -1; a < 24; ++a)
        for (std::int64_t hour = (end - 9 * kDay) / 3600 * 3600; hour < end; hour += 3600 * (1 + pick(60))) {
            app.bind(1, hour);
            if (a < 0)
                app.bindNull(2);
            else
                app.bind(2, std::string_view(a == 0 ? "" : "app" + std::to_string(a % 13) + (a > 12 ? "b" : "")));
            // Names and paths change from row to row and are sometimes NULL, which tests that the
            // largest non-NULL text is chosen for each app.
            pick(3) ? app.bind(3, std::string_view("name" + std::to_string(pick(3)))) : app.bindNull(3);
            pick(2) ? app.bind(4, std::string_view("/path" + std::to_string(pick(3)))) : app.bindNull(4);
            bindFigure(app, 5, figure(8));
            bindFigure(app, 6, figure(64));
            // Counts of 0 to 2 or NULL, so an app's total can be zero and the division has to cope
            // with it.
            pick(4) ? app.bind(7, std::int64_t{pick(3)}) : app.bindNull(7);
            for (int i = 8; i <= 10; ++i)
                bindFigure(app, i, figure(8));
            ASSERT_TRUE(app.run()) << file.db().error();
            app.reset();
        }
    sqlite::Statement bt(file.db(), "INSERT INTO bluetooth_battery VALUES (?,?,?)");
    for (std::int64_t ts = end - 12 * kDay; ts <= end; ts += 600)
        for (const char* device : {"Mouse", "Keys", "", static_cast<const char*>(nullptr)}) {
            // Leaves out about a third of the readings, so the devices have gaps at different
            // times.
            if (pick(3) == 0) continue;
            bt.bind(1, ts);
            device ? bt.bind(2, std::string_view(device)) : bt.bindNull(2);
            pick(20) ? bt.bind(3, std::int64_t{pick(101)}) : bt.bindNull(3);
            ASSERT_TRUE(bt.run()) << file.db().error();
            bt.reset();
        }
    file.execute("COMMIT");

    // The second end lies 79 hours earlier, before the clocks went back, so the two ends have
    // different offsets from UTC.
    for (int days : {1, 7, 30})
        for (std::int64_t now : {end, end - 3 * kDay - 7 * 3600}) {
            SCOPED_TRACE(::testing::Message() << days << " days to " << now);
            auto expected = groupedInSQL(file.db(), days, now);
            auto r = store.report(days, at(now)).get();
            // Guards against a comparison of nearly empty reports: the app list must be full, so
            // that the limit of ten takes effect, and some device must have charged.
            ASSERT_TRUE(expected.apps.size() == 10 && !expected.deviceCharges.empty());
            EXPECT_EQ(rowsOf(r.apps), rowsOf(expected.apps));
            EXPECT_EQ(rowsOf(r.networkApps), rowsOf(expected.networkApps));
            EXPECT_EQ(r.cpuByHour, expected.cpuByHour);
            EXPECT_EQ(valuesOf(r.dailyCPU), valuesOf(expected.dailyCPU));
            EXPECT_EQ(valuesOf(r.dailyMemory), valuesOf(expected.dailyMemory));
            EXPECT_EQ(valuesOf(r.dailyEnergy), valuesOf(expected.dailyEnergy));
            EXPECT_EQ(valuesOf(r.dailyWritten), valuesOf(expected.dailyWritten));
            EXPECT_EQ(r.deviceCharges, expected.deviceCharges);
            // The comparisons before this one show which part differs; this one applies the
            // report's own equality to the whole.
            EXPECT_TRUE(r == expected);
        }
}

// Days whose length is not 24 hours.

TEST(InsightsReportTimeZones, theNightTheClocksGoBackNeverOverrunsTheSeries) {
    ScopedTimeZone zone("Europe/Berlin");
    TempFolder folder;
    HistoryStore store(folder / "history.sqlite");
    HistoryFile file(openedAt(store, folder / "history.sqlite"));
    const std::int64_t midnight = 1'761'429'600; // 2025-10-26 00:00 CEST, a day of 25 hours
    const std::int64_t now = 1'761'517'800;      // 2025-10-26 23:30 CET, the day's 25th hour
    file.insertMinute(midnight - kDay + 3600, 0.2);
    file.insertMinute(midnight + 12 * 3600, 0.4);
    file.insertMinute(now - 60, 0.9); // lies 24 h 29 min after the day's start

    auto r = store.report(2, at(now)).get();
    ASSERT_EQ(r.dailyCPU.size(), 2u);
    EXPECT_EQ(r.dailyCPU[0].day, at(midnight - kDay));
    EXPECT_EQ(r.dailyCPU[1].day, at(midnight));
    EXPECT_DOUBLE_EQ(r.dailyCPU[0].value, 0.2);
    // The late minute is not folded into today, which would give a mean of 0.65.
    EXPECT_DOUBLE_EQ(r.dailyCPU[1].value, 0.4);
    // (0.2 + 0.4 + 0.9) / 3.
    EXPECT_NEAR(*r.averageCPU, 0.5, 1e-12); // the late minute still counts for the period
    EXPECT_DOUBLE_EQ(*r.cpuByHour[23], 0.9);
}

// At noon on the New York day in the list only 11 hours have passed since midnight, so subtracting
// the clock time from `now` would land an hour too early.
TEST(InsightsReportTimeZones, daysStartAtTheirFirstRealSecond) {
    struct Case {
        const char* zone;
        std::int64_t now;
        std::int64_t startOfDay;
    };
    const Case cases[] = {
        {"Europe/Berlin", 1'749'560'400, 1'749'506'400},    // 2025-06-10, summer time
        {"America/New_York", 1'741'536'000, 1'741'496'400}, // 2025-03-09, clocks go forward at 2 a.m.
        {"America/New_York", 1'741'496'400, 1'741'496'400}, // its very first second
        {"America/Santiago", 1'725'807'600, 1'725'768'000}, // 2024-09-08 has no midnight: it starts at 1 a.m.
        {"UTC", 0, 0},
    };
    for (const auto& c : cases) {
        // Lives for one round, so each case starts from the restored zone and not from the one
        // before.
        ScopedTimeZone zone(c.zone);
        EXPECT_EQ(history::startOfLocalDay(c.now), c.startOfDay) << c.zone << " " << c.now;
    }
}

TEST(InsightsReportTimeZones, theSpringForwardDayStartsAtMidnightAndUsesTodaysOffsetForHours) {
    ScopedTimeZone zone("America/New_York");
    // Made without a path; reports still cover what has been recorded in it.
    HistoryStore store;
    store.record(lightSnapshot(1'741'501'800, 0.3), std::nullopt); // 01:30 EST, 06:30 UTC
    // Recorded after a later sample, and one minute before the period begins. It must go to its
    // own minute and stay out of the average.
    store.record(lightSnapshot(1'741'496'340, 0.9), std::nullopt); // 23:59 the day before
    auto r = store.report(1, at(1'741'536'000)).get();             // 12:00 EDT
    EXPECT_DOUBLE_EQ(r.averageCPU.value_or(-1), 0.3);
    EXPECT_EQ(r.dailyCPU.front().day, at(1'741'496'400));
    // One offset, today's (UTC−4), places every row of the period.
    EXPECT_DOUBLE_EQ(r.cpuByHour[2].value_or(-1), 0.3);
}

// The early row is 77 hours before the epoch in local time, and -77 % 24 is -5 when rounding
// towards zero. That is not a valid slot, so the row must be skipped for the hours.
TEST(InsightsReportTimeZones, rowsBefore1970HaveNoHourOfTheDay) {
    ScopedTimeZone zone("America/New_York");
    TempFolder folder;
    HistoryStore store(folder / "history.sqlite");
    HistoryFile file(openedAt(store, folder / "history.sqlite"));
    const std::int64_t now = 8 * 3600 + 5 * 3600; // 1970-01-01 08:00 EST
    file.insertMinute(-3 * kDay, 0.7);            // 1969-12-28, local time
    file.insertMinute(6 * 3600, 0.2);             // 1970-01-01 01:00 EST

    auto r = store.report(7, at(now)).get();
    EXPECT_DOUBLE_EQ(r.cpuByHour[1].value_or(-1), 0.2);
    int set = 0;
    // Counts the filled slots, so a row placed in some wrong hour is noticed wherever it lands.
    for (const auto& h : r.cpuByHour)
        set += h.has_value();
    EXPECT_EQ(set, 1);
    // The early row is missing from the hours but still counts for the period: (0.7 + 0.2) / 2.
    EXPECT_NEAR(*r.averageCPU, 0.45, 1e-12);
}

} // namespace
