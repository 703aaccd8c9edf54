/*
 * Tests which sensors SensorReader keeps, how often it reads them, and how a snapshot derives its
 * CPU and battery temperatures. A fake listing shares its State with the test, so values can
 * change between calls and the indices read are recorded. Control depends on the call count: a
 * full sweep ranks the dies, and the calls between sweeps read only the hottest four plus the
 * batteries. The name rules are then checked alone, followed by the lookup of functions in shared
 * libraries.
 */
#include "TavrixKit/Readers/SensorReader.hpp"
#include "TavrixKit/Support/PrivateSymbols.hpp"

#include "Support/FakeTemperatureSensors.hpp"

#include <gtest/gtest.h>

#include <dlfcn.h>

using namespace tavrix;
using State = test::FakeTemperatureSensors::State;

namespace {

// Names and temperatures are paired by listing index. The shared state outlives the handover of
// the fake to the reader, so a test can alter it later.
struct Sensors {
    std::shared_ptr<State> state = std::make_shared<State>();
    std::unique_ptr<SensorReader> reader;

    Sensors(std::vector<std::optional<std::string>> names, std::vector<std::optional<double>> celsius) {
        state->names = std::move(names);
        state->celsius = std::move(celsius);
        reader = SensorReader::create(std::make_unique<test::FakeTemperatureSensors>(state));
    }

    // Performs a real read, so each use counts towards the next full sweep.
    std::vector<std::string> readNames() {
        std::vector<std::string> names;
        for (const auto& r : reader->read().all)
            names.push_back(r.name);
        return names;
    }
};

} // namespace

TEST(SensorReader, isAbsentWithoutSensors) {
    EXPECT_EQ(SensorReader::create(nullptr), nullptr);
}

TEST(SensorReader, keepsDieAndBatterySensorsInListingOrder) {
    // The sensor at index 2 has no name and is dropped together with the NAND and tdev ones, yet
    // the kept sensors retain their original indices.
    Sensors s({"PMU tdie1", "NAND CH0 temp", std::nullopt, "gas gauge battery", "PMU tdev1", "PMU tdie2"},
              {40, 30, 35, 31, 45, 42});
    auto snapshot = s.reader->read();
    EXPECT_EQ(snapshot.all,
              (std::vector<TemperatureReading>{{"PMU tdie1", 40}, {"gas gauge battery", 31}, {"PMU tdie2", 42}}));
    EXPECT_EQ(s.state->reads, (std::vector<std::size_t>{0, 3, 5})); // listing indices, dropped ones never read
    // The CPU temperature is the highest die reading, here 42 out of 40 and 42.
    EXPECT_EQ(snapshot.cpu(), 42);
    EXPECT_EQ(snapshot.battery(), 31);
}

TEST(SensorReader, fullSweepOnEveryTwelfthCallHottestDiesBetween) {
    // Six dies at 40, 55, 50, 60, 45, 55 °C and one battery sensor.
    Sensors s({"tdie0", "tdie1", "tdie2", "tdie3", "tdie4", "tdie5", "Battery"}, {40, 55, 50, 60, 45, 55, 30});
    EXPECT_EQ(s.readNames().size(), 7u); // call 1: everything
    for (int call = 2; call <= 12; ++call) {
        // The hottest four, hottest first (the earlier of the two at 55 first), then the battery sensor.
        EXPECT_EQ(s.readNames(), (std::vector<std::string>{"tdie3", "tdie1", "tdie5", "tdie2", "Battery"}))
            << "call " << call;
    }
    EXPECT_EQ(s.readNames().size(), 7u); // call 13

    // A sweep re-ranks: tdie0 is now the hottest.
    s.state->celsius[0] = 70;
    // The sweep at call 13 ranked tdie0 too low to be read in between, so its new 70 goes
    // unnoticed until the next sweep, at call 25. The check below is call 26 and uses the new
    // ranking, in which tdie2 drops out.
    for (int call = 14; call <= 25; ++call)
        s.reader->read();
    EXPECT_EQ(s.readNames(), (std::vector<std::string>{"tdie0", "tdie3", "tdie1", "tdie5", "Battery"}));
}

TEST(SensorReader, implausibleValuesAreLeftOutAndNeverHottest) {
    // Both limits are exclusive: 1.0 and 150.0 are rejected while 1.5 and 149.9 are kept.
    Sensors s({"tdie0", "tdie1", "tdie2", "tdie3", "tdie4", "battery"}, {150.0, 0.5, 1.0, 149.9, 1.5, std::nullopt});
    EXPECT_EQ(s.readNames(), (std::vector<std::string>{"tdie3", "tdie4"}));
    // Forgets the reads of the full sweep, so the check below sees the second call only. The
    // battery at index 5 is still tried, although it gave no value before.
    s.state->reads.clear();
    EXPECT_EQ(s.readNames(), (std::vector<std::string>{"tdie3", "tdie4"}));
    EXPECT_EQ(s.state->reads, (std::vector<std::size_t>{3, 4, 5})); // the two hottest dies, then the battery
}

TEST(SensorReader, withoutDieReadingsEveryCallIsAFullSweep) {
    Sensors s({"tdie0", "battery"}, {std::nullopt, 30});
    for (int call = 0; call < 3; ++call)
        s.reader->read();
    // With no die reading there is nothing to rank, so a short call would have no dies to choose.
    // Both sensors are tried on all three calls, giving a die the chance to appear.
    EXPECT_EQ(s.state->reads, (std::vector<std::size_t>{0, 1, 0, 1, 0, 1}));
}

TEST(TemperatureSnapshot, dieAndBatteryNameRules) {
    TemperatureSnapshot none;
    EXPECT_EQ(none.cpu(), std::nullopt);
    EXPECT_EQ(none.battery(), std::nullopt);

    TemperatureSnapshot s{{{"PMU TDIE9", 90}, {"PMU tdie1", 50}, {"GAS GAUGE BATTERY", 33}, {"battery 2", 31}}};
    EXPECT_EQ(s.cpu(), 50);     // the marker only in capitals does not count
    EXPECT_EQ(s.battery(), 33); // the word in capitals does
}

TEST(TemperatureSnapshot, linuxTwinsOfTheNameRules) {
    struct Case {
        const char* name;
        bool die;
        bool battery;
    } cases[] = {
        {"coretemp Package id 0", true, false},
        {"coretemp Package id 1", true, false},
        {"coretemp Core 0", false, false},
        {"coretemp Package id x", false, false},
        {"k10temp Tctl", true, false},
        {"k10temp Tdie", true, false},
        {"zenpower Tdie", true, false},
        {"k10temp Tccd1", false, false},
        {"nct6798 Tdie", false, false},
        {"cpu_thermal", true, false},
        {"cpu-thermal", true, false},
        {"cpu0-thermal", true, false},
        {"x86_pkg_temp", true, false},
        {"cpu_thermal temp1", false, false},
        {"acpitz", false, false},
        {"BAT0 battery", false, true},
        {"battery", false, true},
        {"nvme Composite", false, false},
    };
    // Names are matched by chip as well as label: Tdie counts for k10temp and zenpower but not for
    // nct6798, and a package needs a numeric id.
    for (const auto& c : cases) {
        EXPECT_EQ(sensor_names::isDie(c.name), c.die) << c.name;
        EXPECT_EQ(sensor_names::isBattery(c.name), c.battery) << c.name;
    }
    // With two processor packages the hotter one decides, so 64 wins over 61.
    TemperatureSnapshot s{{{"coretemp Package id 0", 61}, {"coretemp Package id 1", 64}, {"BAT0 battery", 30.5}}};
    EXPECT_EQ(s.cpu(), 64);
    EXPECT_EQ(s.battery(), 30.5);
}

TEST(PrivateSymbols, macLibrariesAreAbsentHere) {
    EXPECT_EQ(PrivateSymbols::ioKit(), nullptr);
    EXPECT_EQ(PrivateSymbols::ioReport(), nullptr);
    EXPECT_EQ(PrivateSymbols::tcc(), nullptr);
    EXPECT_EQ(PrivateSymbols::ioKit(), PrivateSymbols::ioKit());
}

TEST(PrivateSymbols, bindingGivesEveryFunctionOrNone) {
    void* libc = PrivateSymbols::open("libc.so.6");
    ASSERT_NE(libc, nullptr);
    // The pointers come back in the order of the names, so index 0 is strlen and can be cast to
    // its signature.
    auto bound = PrivateSymbols::bind<2>(libc, {"strlen", "getpid"});
    ASSERT_TRUE(bound);
    EXPECT_EQ((*bound)[0], ::dlsym(libc, "strlen"));
    auto strlenFn = reinterpret_cast<std::size_t (*)(const char*)>((*bound)[0]);
    EXPECT_EQ(strlenFn("tavrix"), 6u);

    // strlen is found, but one unresolved name discards the whole set, so a caller never holds a
    // partly filled table. A null library handle gives nullopt as well.
    EXPECT_EQ((PrivateSymbols::bind<2>(libc, {"strlen", "IOHIDEventSystemClientCreate"})), std::nullopt);
    EXPECT_EQ((PrivateSymbols::bind<1>(PrivateSymbols::ioKit(), {"IOHIDEventSystemClientCreate"})), std::nullopt);
    ::dlclose(libc);
}
