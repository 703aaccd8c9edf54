#include "TavrixKit/History/InsightsReport.hpp"

#include "TavrixKit/History/HistoryTestSupport.hpp"

#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::test;

namespace {

constexpr std::int64_t kDay = 86'400;
// Europe/Berlin, summer time (UTC+2).
constexpr std::int64_t kNow = 1'749'560'400;      // 2025-06-10 15:00
constexpr std::int64_t kMidnight = 1'749'506'400; // 2025-06-10 00:00
constexpr std::int64_t kWeek = kMidnight - 6 * kDay;

WallTime at(std::int64_t t) {
    return wallTimeFromSeconds1970(static_cast<double>(t));
}

class InsightsReportTest : public ::testing::Test {
protected:
    ScopedTimeZone zone{"Europe/Berlin"};
    TempFolder folder;
    std::filesystem::path path = folder / "history.sqlite";
    HistoryStore store{path};
    HistoryFile file{path};

    InsightsReport report(int days, std::int64_t now = kNow) { return store.report(days, at(now)).get(); }
};

TEST_F(InsightsReportTest, anEmptyDatabaseGivesZerosAndNothingElse) {
    auto r = report(7);
    EXPECT_EQ(r.daysOfData, 0);
    EXPECT_FALSE(r.averageCPU || r.averageMemoryUsed || r.energyWattHours || r.busiestDay);
    EXPECT_EQ(r.diskWritten, 0);
    EXPECT_EQ(r.hoursAwake, 0);
    for (const auto* series : {&r.dailyCPU, &r.dailyMemory, &r.dailyEnergy, &r.dailyWritten}) {
        ASSERT_EQ(series->size(), 7u);
        for (const auto& d : *series)
            EXPECT_EQ(d.value, 0);
    }
    EXPECT_TRUE(r.apps.empty() && r.networkApps.empty() && r.deviceCharges.empty());
    for (const auto& h : r.cpuByHour)
        EXPECT_FALSE(h);
}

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
    EXPECT_DOUBLE_EQ(r.dailyCPU[6].value, 0.5);
    EXPECT_EQ(r.dailyCPU[3].value, 0);
    EXPECT_NEAR(*r.averageCPU, 0.4, 1e-12);
    EXPECT_DOUBLE_EQ(r.hoursAwake, 3 / 60.0);
    EXPECT_DOUBLE_EQ(r.daysOfData, (kNow - (kWeek - 60)) / 86400.0); // the oldest row of the whole database
    EXPECT_EQ(r.busiestDay, (DayValue{at(kMidnight), 0.5}));
}

TEST_F(InsightsReportTest, energyCountsOnlyMinutesWithAPowerFigure) {
    file.insertMinute(kWeek + 60, 0.1, 2e9, 30, 1000);
    file.insertMinute(kWeek + 120, 0.1, 4e9, std::nullopt, 3000);
    file.insertMinute(kWeek + kDay, 0.1, 1e9, std::nullopt, 0); // a day without watts

    auto r = report(7);
    EXPECT_DOUBLE_EQ(*r.energyWattHours, 0.5); // 30 W for a minute
    EXPECT_DOUBLE_EQ(r.dailyEnergy[0].value, 0.5);
    EXPECT_EQ(r.dailyEnergy[1].value, 0);
    EXPECT_DOUBLE_EQ(r.diskWritten, 4000 * 60.0);
    EXPECT_DOUBLE_EQ(r.dailyWritten[0].value, 4000 * 60.0);
    EXPECT_DOUBLE_EQ(*r.averageMemoryUsed, 7e9 / 3);
    EXPECT_DOUBLE_EQ(r.dailyMemory[0].value, 3e9);

    file.execute("UPDATE minute SET watts = NULL");
    EXPECT_EQ(report(7).energyWattHours, std::nullopt);
}

TEST_F(InsightsReportTest, theBusiestDayIsTheEarlierOfEqualDaysAndNeedsSomeLoad) {
    file.insertMinute(kWeek + 2 * kDay, 0.0);
    EXPECT_EQ(report(7).busiestDay, std::nullopt);
    file.insertMinute(kWeek + kDay, 0.7);
    file.insertMinute(kWeek + 4 * kDay, 0.7);
    file.insertMinute(kWeek + 5 * kDay, 0.3);
    EXPECT_EQ(report(7).busiestDay, (DayValue{at(kWeek + kDay), 0.7}));
}

TEST_F(InsightsReportTest, cpuByHourFollowsTheLocalClock) {
    file.insertMinute(1'749'504'600, 0.8);      // 2025-06-09 23:30 local, 21:30 UTC
    file.insertMinute(1'749'504'600 + 60, 0.4); // 23:31
    file.insertMinute(kMidnight + 600, 0.1);    // 00:10

    auto r = report(7);
    EXPECT_NEAR(*r.cpuByHour[23], 0.6, 1e-12);
    EXPECT_DOUBLE_EQ(*r.cpuByHour[0], 0.1);
    EXPECT_FALSE(r.cpuByHour[21]);
}

TEST_F(InsightsReportTest, appsRankByCPUTimeAndNetworkAppsByTraffic) {
    const std::int64_t firstHour = kWeek - 3600; // an hour before the period still counts
    for (int i = 0; i < 12; ++i)
        file.insertAppHour(firstHour, "app" + std::to_string(i), 100.0 * i, 1000, 10);
    file.insertAppHour(kMidnight, "app3", 1000, 3000, 10, 5, 5);
    file.insertAppHour(kWeek - 7200, "app0", 1e9, 1, 1); // too old
    file.insertAppHour(kMidnight, "curl", 0, 0, 0, 700, 100);
    file.execute("INSERT INTO app_hour VALUES (" + std::to_string(kMidnight + 3600) +
                 ", 'app3', 'app3 renamed', '/apps/app3', 0, 0, 0, 0, 0, 0)");

    auto r = report(7);
    ASSERT_EQ(r.apps.size(), 10u);
    EXPECT_EQ(r.apps[0].id, "app3");
    EXPECT_DOUBLE_EQ(r.apps[0].cpuSeconds, 1300);
    EXPECT_DOUBLE_EQ(r.apps[0].averageMemory, 4000 / 20.0);
    EXPECT_EQ(r.apps[0].name, "app3 renamed"); // the largest of its names; NULL paths do not count
    EXPECT_EQ(r.apps[0].bundlePath, "/apps/app3");
    EXPECT_EQ(r.apps[1].bundlePath, std::nullopt);
    EXPECT_EQ(r.apps[1].id, "app11");
    EXPECT_EQ(r.apps[9].id, "app2");

    ASSERT_EQ(r.networkApps.size(), 2u);
    EXPECT_EQ(r.networkApps[0].id, "curl");
    EXPECT_EQ(r.networkApps[0].averageMemory, 0); // no samples: not a division by zero
    EXPECT_DOUBLE_EQ(r.networkApps[0].networkIn, 700);
    EXPECT_EQ(r.networkApps[1].id, "app3");
}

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
    auto series = [&](const std::string& name, std::vector<std::int64_t> levels, std::int64_t from) {
        for (std::size_t i = 0; i < levels.size(); ++i)
            file.insertBattery(from + static_cast<std::int64_t>(i) * 3600, name, levels[i]);
    };
    series("Mouse", {20, 40, 10, 30}, kWeek);
    series("Keyboard", {20, 40, 10, 30}, kWeek);
    series("Buds", {20, 40, 10, 30, 5, 25}, kWeek);
    series("Pencil", {50, 49, 48}, kWeek);
    series("Old", {10, 90}, kWeek - 7200); // before the period

    auto r = report(7);
    EXPECT_EQ(r.deviceCharges, (std::vector<DeviceCharges>{{"Buds", 3}, {"Keyboard", 2}, {"Mouse", 2}}));
}

TEST_F(InsightsReportTest, reportIncludesWhatWasRecordedJustBefore) {
    store.record(lightSnapshot(static_cast<double>(kNow - 30), 0.5), std::nullopt);
    auto r = report(1);
    EXPECT_DOUBLE_EQ(r.averageCPU.value_or(-1), 0.5);
    EXPECT_EQ(file.count("minute"), 1);
}

TEST_F(InsightsReportTest, aDayCountBelowOneCountsAsOne) {
    file.insertMinute(kMidnight + 60, 0.5);
    for (int days : {0, -3}) {
        auto r = report(days);
        ASSERT_EQ(r.dailyCPU.size(), 1u);
        EXPECT_DOUBLE_EQ(r.dailyCPU[0].value, 0.5);
    }
}

// Days whose length is not 24 hours.

TEST(InsightsReportTimeZones, theNightTheClocksGoBackNeverOverrunsTheSeries) {
    ScopedTimeZone zone("Europe/Berlin");
    TempFolder folder;
    HistoryStore store(folder / "history.sqlite");
    HistoryFile file(folder / "history.sqlite");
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
    EXPECT_DOUBLE_EQ(r.dailyCPU[1].value, 0.4);
    EXPECT_NEAR(*r.averageCPU, 0.5, 1e-12); // the late minute still counts for the period
    EXPECT_DOUBLE_EQ(*r.cpuByHour[23], 0.9);
}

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
        ScopedTimeZone zone(c.zone);
        EXPECT_EQ(history::startOfLocalDay(c.now), c.startOfDay) << c.zone << " " << c.now;
    }
}

TEST(InsightsReportTimeZones, theSpringForwardDayStartsAtMidnightAndUsesTodaysOffsetForHours) {
    ScopedTimeZone zone("America/New_York");
    HistoryStore store;
    store.record(lightSnapshot(1'741'501'800, 0.3), std::nullopt); // 01:30 EST, 06:30 UTC
    store.record(lightSnapshot(1'741'496'340, 0.9), std::nullopt); // 23:59 the day before
    auto r = store.report(1, at(1'741'536'000)).get();             // 12:00 EDT
    EXPECT_DOUBLE_EQ(r.averageCPU.value_or(-1), 0.3);
    EXPECT_EQ(r.dailyCPU.front().day, at(1'741'496'400));
    // One offset, today's (UTC−4), places every row of the period.
    EXPECT_DOUBLE_EQ(r.cpuByHour[2].value_or(-1), 0.3);
}

TEST(InsightsReportTimeZones, rowsBefore1970HaveNoHourOfTheDay) {
    ScopedTimeZone zone("America/New_York");
    TempFolder folder;
    HistoryStore store(folder / "history.sqlite");
    HistoryFile file(folder / "history.sqlite");
    const std::int64_t now = 8 * 3600 + 5 * 3600; // 1970-01-01 08:00 EST
    file.insertMinute(-3 * kDay, 0.7);            // 1969-12-28, local time
    file.insertMinute(6 * 3600, 0.2);             // 1970-01-01 01:00 EST

    auto r = store.report(7, at(now)).get();
    EXPECT_DOUBLE_EQ(r.cpuByHour[1].value_or(-1), 0.2);
    int set = 0;
    for (const auto& h : r.cpuByHour)
        set += h.has_value();
    EXPECT_EQ(set, 1);
    EXPECT_NEAR(*r.averageCPU, 0.45, 1e-12);
}

} // namespace
