/*
 * Feeds hand-built battery properties through a fake source into the battery reader and checks the
 * snapshot that comes out. Readings pass through two layers: the battery's registry entry, with
 * its nested "BatteryData" as a fallback for integers, and the optional power source descriptions,
 * which take precedence for percent and times. The last test continues from a finished snapshot
 * and fills in a missing time left from the system's power draw. Each test builds its own sources,
 * so their order does not matter.
 */
#include "TavrixKit/Readers/PowerReader.hpp"

#include "Support/FakePowerSources.hpp"

#include <gtest/gtest.h>

using namespace tavrix;
using Json = platform::PowerProperties;

namespace {

/// A battery on its own power: 12 V, 1.5 A out, 3,000 of 4,500 mAh left.
Json dischargingEntry() {
    // At 12 V these figures give 18 W and 36 Wh, so the estimate from the current is 36 / 18 = 2
    // hours, the 120 minutes expected wherever no better time is given.
    return Json{{"CurrentCapacity", 66},           {"Voltage", 12000},           {"InstantAmperage", -1500},
                {"AppleRawCurrentCapacity", 3000}, {"ExternalConnected", false}, {"IsCharging", false}};
}

// A missing battery is recorded as a failure but still yields a default snapshot, so the calling
// test carries on. Leaving out the descriptions keeps them unset, which is how the registry
// figures get tested alone.
BatterySnapshot readBattery(Json entry, std::optional<std::vector<Json>> descriptions = std::nullopt) {
    test::FakePowerSources sources;
    sources.battery = std::move(entry);
    sources.descriptions = std::move(descriptions);
    auto b = PowerReader::battery(sources);
    EXPECT_TRUE(b.has_value());
    return b.value_or(BatterySnapshot{});
}

} // namespace

TEST(PowerReader, batteryIsAbsentWithoutEntryOrWhenNotInstalled) {
    test::FakePowerSources sources;
    EXPECT_EQ(PowerReader::battery(sources), std::nullopt);

    sources.battery = Json{{"BatteryInstalled", false}, {"CurrentCapacity", 50}};
    EXPECT_EQ(PowerReader::battery(sources), std::nullopt);

    // Only a Boolean false hides the battery; a true, a string or a number in that place leaves it
    // present.
    for (Json installed : {Json(true), Json("no"), Json(0)}) {
        sources.battery = Json{{"BatteryInstalled", installed}, {"CurrentCapacity", 50}};
        auto b = PowerReader::battery(sources);
        ASSERT_TRUE(b) << installed;
        EXPECT_EQ(b->percent, 50);
    }
    // An empty entry still counts as a battery, unlike no entry at all: percent falls to 0 and the
    // optional figures stay unset.
    sources.battery = Json::object();
    auto empty = PowerReader::battery(sources);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->percent, 0);
    EXPECT_FALSE(empty->health || empty->watts || empty->cycleCount || empty->minutesToEmpty);
    EXPECT_TRUE(empty->currentIsStale);
}

TEST(PowerReader, readsFiguresInTheRegistryUnits) {
    Json p = dischargingEntry();
    // Temperature is in hundredths of a degree, so 3050 reads as 30.5.
    p["Temperature"] = 3050;
    p["CycleCount"] = 142;
    p["DesignCapacity"] = 5000;
    // Health is 4500 / 5000 = 0.9; taking the other full-charge figure would give 0.96.
    p["AppleRawMaxCapacity"] = 4500;
    p["FullChargeCapacity"] = 4800; // the raw figure comes first
    auto b = readBattery(p);
    EXPECT_EQ(b.percent, 66);
    EXPECT_DOUBLE_EQ(*b.temperatureCelsius, 30.5);
    EXPECT_EQ(b.cycleCount, 142);
    EXPECT_DOUBLE_EQ(*b.health, 0.9);
    EXPECT_DOUBLE_EQ(*b.watts, 18.0);
    EXPECT_DOUBLE_EQ(*b.remainingWattHours, 36.0);
    EXPECT_EQ(b.minutesToEmpty, 120);
    EXPECT_FALSE(b.currentIsStale);
}

TEST(PowerReader, integersFallBackToBatteryDataKeyByKey) {
    Json p{{"Voltage", 12000},
           {"Amperage", 1000},
           {"IsCharging", true},
           {"ExternalConnected", true},
           {"BatteryData",
            {{"InstantAmperage", 500},
             {"DesignCapacity", 4000},
             {"FullChargeCapacity", 5000},
             {"Voltage", 1},
             {"IsCharging", false}}}};
    auto b = readBattery(p);
    // "InstantAmperage" (in D) is tried before "Amperage" (in P); P's own "Voltage" wins over D's.
    EXPECT_DOUBLE_EQ(*b.watts, -6.0);
    // 5000 / 4000 would be 1.25.
    EXPECT_DOUBLE_EQ(*b.health, 1.0); // full above design is capped
    EXPECT_TRUE(b.isCharging);        // Booleans come from P only

    // A value of the wrong type counts as no fallback: the current is now P's 1000 mA, giving -12
    // W, and health goes because the design capacity was only in D.
    p["BatteryData"] = "not a dictionary";
    auto c = readBattery(p);
    EXPECT_DOUBLE_EQ(*c.watts, -12.0);
    EXPECT_FALSE(c.health);

    // A design capacity of zero gives no health instead of a division by zero.
    p["DesignCapacity"] = 0;
    p["FullChargeCapacity"] = 4000;
    EXPECT_FALSE(readBattery(p).health);
}

// Current flowing out of the battery is negative but gives positive watts. A current of 0 is a
// real reading of 0 W, while a missing voltage gives no figure.
TEST(PowerReader, wattsFollowTheCurrentsSign) {
    struct Case {
        int current;
        double watts;
    } cases[] = {{-1500, 18.0}, {1000, -12.0}, {0, 0.0}};
    for (auto c : cases) {
        Json p{{"Voltage", 12000}, {"Amperage", c.current}};
        EXPECT_DOUBLE_EQ(*readBattery(p).watts, c.watts) << c.current;
    }
    EXPECT_FALSE(readBattery(Json{{"Amperage", -1500}}).watts);
}

// The estimate from the current needs more than 50 mA of discharge: at -51 it is 3000 mAh / 51 mA
// × 60 = 3529.4, cut to 3529 minutes, and at -50 there is none. An average of 0 or 65535 is no
// estimate, and the search for a usable one moves on.
TEST(PowerReader, timeToEmptyComesFromSourcesThenAverageThenCurrent) {
    struct Case {
        const char* what;
        std::optional<int> sourceTimeToEmpty;
        std::optional<int> averageInP;
        std::optional<int> averageInD;
        int current;
        bool external;
        std::optional<std::int64_t> expected;
    } cases[] = {
        {"power source wins", 90, 200, std::nullopt, -1500, false, 90},
        {"source 0, average measuring, current -51", 0, 65535, std::nullopt, -51, false, 3529},
        {"current -50 gives nothing", 0, 65535, std::nullopt, -50, false, std::nullopt},
        {"average in P", std::nullopt, 200, std::nullopt, -1500, false, 200},
        {"average from D when P has none", std::nullopt, std::nullopt, 300, -1500, false, 300},
        {"P out of range is not replaced by D", std::nullopt, 0, 300, -1500, false, 120},
        {"on external power, registry gives none", std::nullopt, 200, std::nullopt, -1500, true, std::nullopt},
        {"on external power, the source still counts", 45, std::nullopt, std::nullopt, 1000, true, 45},
    };
    for (const auto& c : cases) {
        Json p = dischargingEntry();
        p["InstantAmperage"] = c.current;
        p["ExternalConnected"] = c.external;
        if (c.averageInP) p["AvgTimeToEmpty"] = *c.averageInP;
        if (c.averageInD) p["BatteryData"] = Json{{"AvgTimeToEmpty", *c.averageInD}};
        std::optional<std::vector<Json>> sources;
        if (c.sourceTimeToEmpty)
            sources = std::vector<Json>{{{"Type", "InternalBattery"}, {"Time to Empty", *c.sourceTimeToEmpty}}};
        EXPECT_EQ(readBattery(p, sources).minutesToEmpty, c.expected) << c.what;
    }
}

TEST(PowerReader, powerSourcesGivePercentAndTimesOfInternalBatteriesOnly) {
    std::vector<Json> sources{
        {{"Type", "UPS"}, {"Current Capacity", 12}, {"Time to Empty", 5}},
        {{"Type", "InternalBattery"}, {"Current Capacity", 71}, {"Time to Empty", -1}, {"Time to Full Charge", 33}},
    };
    // Charging is switched on so that a time to full is reported at all; the source's 33 then wins
    // over the registry's 80.
    Json p = dischargingEntry();
    p["IsCharging"] = true;
    p["AvgTimeToFull"] = 80;
    auto b = readBattery(p, sources);
    EXPECT_EQ(b.percent, 71);
    EXPECT_EQ(b.minutesToFull, 33);
    EXPECT_EQ(b.minutesToEmpty, 120); // -1 from the source is no estimate: the registry gives one
}

TEST(PowerReader, timeToFullOnlyWhileChargingAndInRange) {
    Json p{{"IsCharging", true}, {"AvgTimeToFull", 95}};
    EXPECT_EQ(readBattery(p).minutesToFull, 95);
    p["AvgTimeToFull"] = 65535;
    EXPECT_EQ(readBattery(p).minutesToFull, std::nullopt);
    p["AvgTimeToFull"] = 95;
    p["IsCharging"] = false;
    EXPECT_EQ(readBattery(p).minutesToFull, std::nullopt);
}

TEST(BatterySnapshot, estimateTimeLeftFromSystemPowerWhenTheBatteryGaveNone) {
    // The zero current marks the reading as stale, while 4000 mAh at 12.5 V still gives 50 Wh to
    // divide.
    Json p{{"Voltage", 12500}, {"InstantAmperage", 0}, {"RemainingCapacity", 4000}};
    auto b = readBattery(p);
    ASSERT_TRUE(b.currentIsStale);
    ASSERT_DOUBLE_EQ(*b.remainingWattHours, 50.0);

    auto unchanged = b;
    // A draw of 1 W is not used for an estimate, and neither is a missing one; nothing in the
    // snapshot changes.
    unchanged.estimateTimeLeft(1.0);
    EXPECT_EQ(unchanged, b);
    unchanged.estimateTimeLeft(std::nullopt);
    EXPECT_EQ(unchanged, b);

    // 50 Wh / 10 W is 5 hours. As the current is stale, the watts take the system's draw too.
    b.estimateTimeLeft(10.0);
    EXPECT_EQ(b.minutesToEmpty, 300);
    EXPECT_DOUBLE_EQ(*b.watts, 10.0);

    // At -10 mA the current is live but too small for a time of its own, so the draw supplies it:
    // 50 / 7 × 60 = 428.57, cut to 428.
    auto fresh = readBattery(Json{{"Voltage", 12500}, {"InstantAmperage", -10}, {"RemainingCapacity", 4000}});
    ASSERT_FALSE(fresh.currentIsStale);
    fresh.estimateTimeLeft(7.0);
    EXPECT_EQ(fresh.minutesToEmpty, 428);
    EXPECT_DOUBLE_EQ(*fresh.watts, 0.125); // a live current keeps its own figure

    // On external power a missing current is not stale, and no time to empty is estimated from the
    // draw.
    auto external = readBattery(Json{{"Voltage", 12500}, {"RemainingCapacity", 4000}, {"ExternalConnected", true}});
    external.estimateTimeLeft(10.0);
    EXPECT_EQ(external.minutesToEmpty, std::nullopt);
    EXPECT_FALSE(external.currentIsStale);
}
