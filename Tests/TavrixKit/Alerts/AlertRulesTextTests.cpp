/*
 * Checks the helpers that turn numbers into alert texts, along with the memory limit for one app
 * and the quiet hours. Most tests walk a table whose inputs sit on both sides of a rounding step
 * or a range border. The decimal formatter is also compared with printf over random values.
 * Temperatures depend on a settings store and quiet hours on a calendar, so those tests vary the
 * unit and the zone as well.
 */
#include "TavrixKit/Alerts/AlertRules.hpp"
#include "TavrixKit/Alerts/QuietHours.hpp"
#include "TavrixKit/Settings/SettingsStore.hpp"
#include "TavrixKit/Support/DecimalText.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

using namespace tavrix;

TEST(AlertRulesText, decimalTextRoundsLikePrintfWithAPoint) {
    struct Case {
        double value;
        const char* expected;
    } cases[] = {
        {0.0, "0.0"},    {2.0, "2.0"},  {1.25, "1.2"}, // exact tie: to even
        {1.35, "1.4"},   {0.05, "0.1"}, {0.35, "0.3"}, // the binary value decides
        {-0.04, "-0.0"}, {9.95, "9.9"}, {5.04, "5.0"}, {1234567.89, "1234567.9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decimalText(c.value, 1), c.expected) << c.value;

    // The fixed seed repeats the same engine output on each run, so a failure can be reproduced.
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> spread(-1e7, 1e7);
    for (int i = 0; i < 2000; ++i) {
        // The divisor runs from 1 to 2^19, shrinking the spread from ten million to about 19, so
        // long and short numbers both occur.
        double v = spread(random) / (1 << (i % 20));
        char printed[64];
        std::snprintf(printed, sizeof printed, "%.1f", v);
        ASSERT_EQ(decimalText(v, 1), printed) << v;
    }
}

TEST(AlertRulesText, wholeTextDropsTheFractionAndSurvivesHugeValues) {
    EXPECT_EQ(wholeText(14.99), "14");
    // Truncation leaves no minus sign on zero, unlike decimalText, which gives "-0.0" for -0.04.
    EXPECT_EQ(wholeText(-0.4), "0");
    EXPECT_EQ(wholeText(-3.7), "-3");
    // 1e20 is beyond a 64-bit integer, so a plain cast could not produce this text.
    EXPECT_EQ(wholeText(1e20), "100000000000000000000");
    EXPECT_EQ(wholeText(std::numeric_limits<double>::infinity()), "inf");
    EXPECT_EQ(integerText(-42), "-42");
}

// From 60 minutes on both parts are written, even "0 m", and hours never turn into days: 1441 = 24
// * 60 + 1.
TEST(AlertRulesText, durationWritesMinutesOrHoursAndMinutes) {
    struct Case {
        std::int64_t minutes;
        const char* expected;
    } cases[] = {{0, "0 min"}, {45, "45 min"}, {59, "59 min"}, {60, "1 h 0 m"}, {125, "2 h 5 m"}, {1441, "24 h 1 m"}};
    for (const auto& c : cases)
        EXPECT_EQ(AlertRules::duration(c.minutes), c.expected) << c.minutes;
}

TEST(AlertRulesText, temperatureFollowsTheUnitSettingAndRoundsHalvesAwayFromZero) {
    auto settings = makeMemorySettingsStore();
    // 97 °C is 206.6 °F, shown as 207. The unit must match "fahrenheit" exactly; another spelling,
    // an unknown unit or a value that is not a string gives Celsius.
    struct Case {
        std::optional<SettingsStore::Value> unit;
        double celsius;
        const char* expected;
    } cases[] = {
        {std::nullopt, 95.4, "95°C"},
        {std::nullopt, 95.5, "96°C"},
        {std::nullopt, -0.5, "-1°C"},
        {std::nullopt, -0.4, "0°C"},
        {"celsius", 95.5, "96°C"},
        {"fahrenheit", 97, "207°F"},
        {"fahrenheit", 95, "203°F"},
        {"Fahrenheit", 97, "97°C"},
        {"kelvin", 97, "97°C"},
        {true, 97, "97°C"},
        {std::nullopt, std::nan(""), "nan°C"},
    };
    for (const auto& c : cases) {
        // The rows share one store, so a row without a unit has to clear what the row before it
        // set.
        if (c.unit)
            settings->set("temperatureUnit", *c.unit);
        else
            settings->remove("temperatureUnit");
        EXPECT_EQ(AlertRules::temperatureText(c.celsius, settings.get()), c.expected) << c.celsius;
    }
    EXPECT_EQ(AlertRules::temperatureText(95.5, nullptr), "96°C");
}

TEST(AlertRulesText, appMemoryLimitIsAFifthOfMemoryButAtLeastTwoGiB) {
    constexpr std::uint64_t GiB = 1ULL << 30;
    EXPECT_EQ(AlertRules::appMemoryLimit(0), 2 * GiB);
    // A fifth of 8 GiB is about 1.6 GiB, so the floor of 2 GiB applies; at 16 GiB the fifth is
    // larger and its fraction is cut off.
    EXPECT_EQ(AlertRules::appMemoryLimit(8 * GiB), 2 * GiB);
    EXPECT_EQ(AlertRules::appMemoryLimit(16 * GiB), 3'435'973'836ULL);
    // The exact fifth ends in 323, not 528: the result is a double, and doubles of this size lie
    // 512 apart.
    EXPECT_EQ(AlertRules::appMemoryLimit(std::numeric_limits<std::uint64_t>::max()), 3'689'348'814'741'910'528ULL);
}

// The range wraps past midnight, with its start included and its end excluded: 22:00:00 is quiet,
// 08:00:00 is not.
TEST(QuietHours, coverTenAtNightUntilEightInTheMorningInTheCalendarsZone) {
    // 1 January 2024 00:00:00 UTC.
    const double midnight = 1'704'067'200;
    auto at = [&](int hour, int minute, int second = 0) {
        return wallTimeFromSeconds1970(midnight + hour * 3600 + minute * 60 + second);
    };
    auto utc = Calendar::fixed(std::chrono::seconds(0));
    struct Case {
        int hour, minute, second;
        bool quiet;
    } cases[] = {{22, 0, 0, true}, {7, 59, 59, true}, {8, 0, 0, false},  {21, 59, 59, false},
                 {0, 0, 0, true},  {12, 0, 0, false}, {23, 59, 59, true}};
    for (const auto& c : cases)
        EXPECT_EQ(QuietHours::contains(at(c.hour, c.minute, c.second), utc), c.quiet) << c.hour << ":" << c.minute;

    // 21:30 UTC is 03:00 at UTC+05:30 and 13:30 at UTC-08:00.
    EXPECT_TRUE(QuietHours::contains(at(21, 30), Calendar::fixed(std::chrono::minutes(330))));
    EXPECT_FALSE(QuietHours::contains(at(21, 30), Calendar::fixed(std::chrono::hours(-8))));
    // Before 1970 the hour still counts from the right day.
    EXPECT_EQ(Calendar::fixed(std::chrono::seconds(0)).hour(wallTimeFromSeconds1970(-1)), 23);
}
