/*
 * Pins down how numbers become text: rounding and digit grouping first, then sizes, rates,
 * capacities, temperatures, durations, battery and fan texts built from such figures. Most cases
 * sit right at a change of unit, where the exact value picks the unit before rounding, so a text
 * such as "1024 MB" is correct. DisplayUnits carries the user's choice of bits and Fahrenheit into
 * the functions that need it.
 */
#include "TestSettings.hpp"
#include "Vocabulary/Format.hpp"
#include "Vocabulary/NumberText.hpp"

#include <cmath>
#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::app;

namespace {
// The first flag selects bits for network rates, the second Fahrenheit. Both are off by default.
constexpr DisplayUnits kBytes{};
constexpr DisplayUnits kBits{true, false};
constexpr DisplayUnits kFahrenheit{false, true};
} // namespace

TEST(NumberText, fixedRoundsTheExactBinaryValueTiesToEven) {
    struct Case {
        double value;
        int decimals;
        const char* text;
    } cases[] = {
        {0.5, 0, "0"},      {1.5, 0, "2"},       {2.5, 0, "2"},      {-2.5, 0, "-2"},
        {0.125, 2, "0.12"}, {0.375, 2, "0.38"},  {0.05, 1, "0.1"},   {0.15, 1, "0.1"},
        {0.25, 1, "0.2"},   {0.35, 1, "0.3"},    {2.675, 2, "2.67"}, {1024.0, 0, "1024"},
        {999.6, 0, "1000"}, {99.95, 1, "100.0"}, {0, 1, "0.0"},      {1e15, 1, "1000000000000000.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fixed(c.value, c.decimals), c.text) << c.value << " with " << c.decimals;
}

// In contrast to fixed, halves move away from zero here: 2.5 gives 3, where fixed prints "2".
TEST(NumberText, roundHalfAwayAndGrouping) {
    EXPECT_EQ(roundHalfAway(0.5), 1);
    EXPECT_EQ(roundHalfAway(2.5), 3);
    EXPECT_EQ(roundHalfAway(-2.5), -3);
    EXPECT_EQ(roundHalfAway(1849.5), 1850);
    EXPECT_EQ(roundHalfAway(std::nan("")), 0);
    // Casting a double beyond the range of int64 is undefined, so the value has to be limited
    // before the cast. NaN needs the same care and becomes 0.
    EXPECT_EQ(roundHalfAway(1e300), INT64_MAX);
    EXPECT_EQ(grouped(0), "0");
    EXPECT_EQ(grouped(999), "999");
    EXPECT_EQ(grouped(1234), "1,234");
    EXPECT_EQ(grouped(1234567), "1,234,567");
    EXPECT_EQ(grouped(-1234), "-1,234");
    // INT64_MIN has no positive counterpart in 64 bits, so the sign cannot be handled by plain
    // negation.
    EXPECT_EQ(grouped(INT64_MIN), "-9,223,372,036,854,775,808");
}

// One byte short of 1 GiB is still shown in megabytes and rounds up to "1024 MB". Below that limit
// there are no decimals, above it one.
TEST(Format, bytesSwitchesToGigabytesAtOneGibibyte) {
    EXPECT_EQ(Format::bytes(1073741823), "1024 MB");
    EXPECT_EQ(Format::bytes(1073741824), "1.0 GB");
    EXPECT_EQ(Format::bytes(0), "0 MB");
    EXPECT_EQ(Format::bytes(5242880), "5 MB");
    EXPECT_EQ(Format::bytes(UINT64_MAX), "17179869184.0 GB");
}

// Bytes step by 1024 and bits by 1000, after multiplying by 8: 125000 × 8 = 1,000,000 bits gives
// "1.0 Mb/s", while 124999 × 8 = 999,992 stays in Kb/s and rounds to "1000".
TEST(Format, ratesInBytesAndBits) {
    struct Case {
        double rate;
        DisplayUnits units;
        Figure figure;
    } cases[] = {
        {1048575, kBytes, {"1024", "KB/s"}}, {1048576, kBytes, {"1.0", "MB/s"}}, {0, kBytes, {"0", "KB/s"}},
        {512, kBytes, {"0", "KB/s"}}, // 0.5 KB/s: a tie, printed to even
        {125000, kBits, {"1.0", "Mb/s"}},    {124999, kBits, {"1000", "Kb/s"}},  {0, kBits, {"0", "Kb/s"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Format::rate(c.rate, c.units), c.figure) << c.rate;
}

// Below 100 GB one decimal is kept, from 100 GB none, and from 1 TB one again. One byte below the
// first limit therefore reads "100.0", and the limit itself "100".
TEST(Format, capacityInDecimalUnits) {
    struct Case {
        std::uint64_t bytes;
        Figure figure;
    } cases[] = {
        {99'999'999'999, {"100.0", "GB"}},
        {100'000'000'000, {"100", "GB"}},
        {999'999'999'999, {"1000", "GB"}},
        {1'000'000'000'000, {"1.0", "TB"}},
        {0, {"0.0", "GB"}},
        {187'400'000'000, {"187", "GB"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Format::capacity(c.bytes), c.figure) << c.bytes;
}

// A missing temperature keeps its unit beside the dash. Conversion is 100 × 9 / 5 + 32 = 212, and
// ties go to even: 52.5 gives 52, 53.5 gives 54.
TEST(Format, temperatureInTheChosenUnit) {
    EXPECT_EQ(Format::temperature(std::nullopt, kBytes), (Figure{"–", "°C"}));
    EXPECT_EQ(Format::temperature(std::nullopt, kFahrenheit), (Figure{"–", "°F"}));
    EXPECT_EQ(Format::temperature(100, kFahrenheit), (Figure{"212", "°F"}));
    EXPECT_EQ(Format::temperature(52.5, kBytes), (Figure{"52", "°C"}));
    EXPECT_EQ(Format::temperature(53.5, kBytes), (Figure{"54", "°C"}));
}

// The same settings object is changed between the reads, and each read must show what is stored at
// that moment. Missing keys give the defaults.
TEST(Format, unitsFollowTheSettingsAsStoredNow) {
    test::MapSettings settings;
    EXPECT_EQ(DisplayUnits::read(settings), DisplayUnits{});
    settings.set("temperatureUnit", "Fahrenheit"); // only the exact text counts
    settings.set("networkBits", true);
    EXPECT_EQ(DisplayUnits::read(settings), (DisplayUnits{true, false}));
    settings.set("temperatureUnit", "fahrenheit");
    settings.set("networkBits", "yes"); // another type reads as the default
    EXPECT_EQ(DisplayUnits::read(settings), (DisplayUnits{false, true}));
}

// Durations are whole minutes: 135 is 2 × 60 + 15, and hours appear from 60 on.
TEST(Format, durationsBatteryAndFans) {
    EXPECT_EQ(Format::duration(59), "59 m");
    EXPECT_EQ(Format::duration(60), "1 h 0 m");
    EXPECT_EQ(Format::duration(135), "2 h 15 m");
    EXPECT_EQ(Format::duration(0), "0 m");

    // Charging is decided first, then external power, where 99 percent already counts as full, and
    // last the time left: 263 minutes are 4 h 23 m. A missing estimate gives a text of its own,
    // not a zero time.
    struct Case {
        bool charging, external;
        std::int64_t percent;
        std::optional<std::int64_t> toFull, toEmpty;
        const char* text;
    } cases[] = {
        {true, true, 50, std::nullopt, std::nullopt, "Charging · estimating time to full…"},
        {true, true, 50, 75, std::nullopt, "Full in 1 h 15 m"},
        {false, true, 98, std::nullopt, std::nullopt, "Plugged in"},
        {false, true, 99, std::nullopt, std::nullopt, "Fully charged"},
        {false, false, 40, std::nullopt, std::nullopt, "Estimating time left…"},
        {false, false, 40, std::nullopt, 263, "4 h 23 m left"},
    };
    for (const auto& c : cases) {
        BatterySnapshot b;
        b.isCharging = c.charging;
        b.onExternalPower = c.external;
        b.percent = c.percent;
        b.minutesToFull = c.toFull;
        b.minutesToEmpty = c.toEmpty;
        EXPECT_EQ(Format::batteryStatus(b), c.text);
    }

    // The "k" form starts at exactly 1000, judged before rounding, so 999.6 still prints as "1000
    // rpm".
    EXPECT_EQ(Format::fans({}), "No fans");
    EXPECT_EQ(Format::fans({999.6}), "1000 rpm");
    EXPECT_EQ(Format::fans({1000}), "1.0k rpm");
    EXPECT_EQ(Format::fans({1200, 2450}), "2.5k rpm"); // the highest fan counts
}

// The short form drops the unit name, so bits and bytes look alike: 1048576 bytes and 125000 bytes
// shown as bits both give "1.0M". 100 bytes are 0.8 kilobits and round to "1K".
TEST(Format, shortRates) {
    EXPECT_EQ(Format::shortRate(1048576, kBytes), "1.0M");
    EXPECT_EQ(Format::shortRate(1023, kBytes), "1K");
    EXPECT_EQ(Format::shortRate(125000, kBits), "1.0M");
    EXPECT_EQ(Format::shortRate(100, kBits), "1K");
}
