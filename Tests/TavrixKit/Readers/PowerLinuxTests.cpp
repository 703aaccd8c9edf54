/*
 * Checks how Linux power-supply entries become a battery snapshot, from the text of a uevent to
 * watts, health and remaining time. Some tests run the whole path over a fixture tree; others stop
 * at the map that smartBattery returns, or call the parsing and power rules on supplies built in
 * memory. Signs differ between the stages: the map holds a negative current while discharging, but
 * the snapshot's watts are positive then and negative while charging. The last test reads the
 * running machine and accepts any plausible result.
 */
#include "TavrixKit/Platform/Linux/LinuxPowerSources.hpp"
#include "TavrixKit/Readers/PowerReader.hpp"

#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::platform;

namespace {
std::filesystem::path fixture(const char* name) {
    // TAVRIX_FIXTURES has to be defined by the build as the root directory of the fixtures.
    return std::filesystem::path(TAVRIX_FIXTURES) / "power" / name;
}

std::optional<BatterySnapshot> batteryAt(const char* name) {
    LinuxPowerSources sources(fixture(name));
    return PowerReader::battery(sources);
}
} // namespace

TEST(PowerLinux, ueventKeepsPowerSupplyLinesWithoutPrefix) {
    // DEVTYPE lacks the prefix, one line has nothing after it, and garbage has no equals sign, so
    // 4 of the 7 lines stay. Only the first equals sign splits a line, which keeps "a=b" whole,
    // and the last line counts without a newline.
    auto p = parsePowerSupplyUevent("DEVTYPE=power_supply\nPOWER_SUPPLY_NAME=BAT0\nPOWER_SUPPLY_STATUS=Not charging\n"
                                    "POWER_SUPPLY_=x\nPOWER_SUPPLY_MODEL_NAME=a=b\ngarbage\nPOWER_SUPPLY_CAPACITY=5");
    // Checked before the lookups, since operator[] on a map adds a key that is not there and would
    // change the size.
    EXPECT_EQ(p.size(), 4u);
    EXPECT_EQ(p["STATUS"], "Not charging");
    EXPECT_EQ(p["MODEL_NAME"], "a=b");
    EXPECT_EQ(p["CAPACITY"], "5");
}

TEST(PowerLinux, chargingBatteryWithMainsOnline) {
    auto b = batteryAt("charging");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->percent, 66);
    EXPECT_TRUE(b->isCharging);
    EXPECT_TRUE(b->onExternalPower);
    // Negative because power flows into the battery.
    EXPECT_DOUBLE_EQ(*b->watts, -12.0);
    EXPECT_DOUBLE_EQ(*b->health, 0.9);
    EXPECT_DOUBLE_EQ(*b->remainingWattHours, 36.0);
    EXPECT_EQ(b->cycleCount, 142);
    EXPECT_EQ(b->minutesToEmpty, std::nullopt);
    EXPECT_EQ(b->minutesToFull, std::nullopt); // the driver gives no time estimate
    EXPECT_FALSE(b->currentIsStale);
}

TEST(PowerLinux, dischargingCurrentIsNegativeWhateverTheDriversSign) {
    auto negative = batteryAt("discharging");
    auto positive = batteryAt("discharging-positive");
    ASSERT_TRUE(negative && positive);
    // The two trees differ in the sign the driver gives the current; the whole snapshots must
    // match, not just the watts.
    EXPECT_EQ(*negative, *positive);
    EXPECT_FALSE(negative->onExternalPower);
    EXPECT_FALSE(negative->isCharging);
    EXPECT_DOUBLE_EQ(*negative->watts, 18.0);
    // Agrees with the map read below: 3000 of charge left at a draw of 1500 lasts two hours.
    EXPECT_EQ(negative->minutesToEmpty, 120);
    EXPECT_DOUBLE_EQ(*negative->temperatureCelsius, 30.5);
    EXPECT_FALSE(negative->currentIsStale);

    LinuxPowerSources sources(fixture("discharging-positive"));
    auto registry = sources.smartBattery();
    ASSERT_TRUE(registry);
    // The sign is already settled at this stage, from a fixture whose driver reports a positive
    // current. With the voltage it gives the watts above: 12000 mV times 1500 mA is 18 W.
    EXPECT_EQ((*registry)["InstantAmperage"], -1500);
    EXPECT_EQ((*registry)["Voltage"], 12000);
    EXPECT_EQ((*registry)["RemainingCapacity"], 3000);
    // Hundredths of a degree, so 3050 is the 30.5 of the snapshot.
    EXPECT_EQ((*registry)["Temperature"], 3050);
}

TEST(PowerLinux, fullBatteryOnMains) {
    auto b = batteryAt("full");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->percent, 100);
    EXPECT_FALSE(b->isCharging);
    EXPECT_TRUE(b->onExternalPower);
    // A full battery at rest has a known power of zero, which is not the same as an absent one.
    EXPECT_DOUBLE_EQ(*b->watts, 0.0);
    EXPECT_FALSE(b->currentIsStale);
    EXPECT_EQ(b->minutesToEmpty, std::nullopt);
}

TEST(PowerLinux, energyCountersBecomeChargeFiguresAtThePresentVoltage) {
    LinuxPowerSources sources(fixture("energy"));
    auto registry = sources.smartBattery();
    ASSERT_TRUE(registry);
    EXPECT_EQ((*registry)["DesignCapacity"], 4750);
    EXPECT_EQ((*registry)["FullChargeCapacity"], 4275);
    // Energy divided by voltage gives charge: the 34.2 Wh checked below at 12 V are 2850 mAh. The
    // other capacities are converted in the same way, and 4275 of 4750 gives the health of 0.9.
    EXPECT_EQ((*registry)["RemainingCapacity"], 2850);
    EXPECT_EQ((*registry)["InstantAmperage"], -1500);
    // 2850 / 4275 is 66.67 percent, so the figure is rounded and not cut off.
    EXPECT_EQ((*registry)["CurrentCapacity"], 67);      // no capacity file: 2850 of 4275
    EXPECT_EQ((*registry)["ExternalConnected"], false); // the USB-C port (type from its own file) is offline

    auto b = PowerReader::battery(sources);
    ASSERT_TRUE(b);
    EXPECT_DOUBLE_EQ(*b->remainingWattHours, 34.2);
    EXPECT_DOUBLE_EQ(*b->watts, 18.0);
    EXPECT_DOUBLE_EQ(*b->health, 0.9);
    // 2850 at a draw of 1500 lasts 1.9 hours, which is 114 minutes.
    EXPECT_EQ(b->minutesToEmpty, 114);
    EXPECT_EQ(b->cycleCount, 0);
}

TEST(PowerLinux, aMouseBatteryIsNotTheMachines) {
    // A tree whose one battery belongs to a device and a tree that does not exist both give no
    // battery, and neither raises an error.
    EXPECT_EQ(batteryAt("mouse-only"), std::nullopt);
    EXPECT_EQ(batteryAt("no-such-tree"), std::nullopt);

    auto supplies = readPowerSupplies(fixture("charging"));
    ASSERT_EQ(supplies.size(), 3u);
    EXPECT_EQ(firstSystemBattery(supplies)->name, "BAT0");
    // The index depends on the order in which readPowerSupplies lists the entries, so a change of
    // that order shows up here.
    EXPECT_FALSE(supplies[2].isSystemBattery()); // hidpp_battery_0, scope Device
}

TEST(PowerLinux, externalPowerRules) {
    auto supply = [](std::string type, std::string extra) {
        PowerSupply s;
        s.name = type;
        s.properties["TYPE"] = type;
        auto kv = parsePowerSupplyUevent(extra);
        // insert keeps keys that exist, so the type set above stands even if the extra text names
        // another.
        s.properties.insert(kv.begin(), kv.end());
        return s;
    };
    // An online charger counts with 1 or 2 unless its scope is a device. Once a charger is listed
    // it decides alone, even against a battery that claims to charge; the battery's status is used
    // only when no charger is listed.
    struct Case {
        const char* what;
        std::vector<PowerSupply> supplies;
        bool external;
    } cases[] = {
        {"mains online", {supply("Mains", "POWER_SUPPLY_ONLINE=1")}, true},
        {"USB-PD online", {supply("USB", "POWER_SUPPLY_ONLINE=2")}, true},
        {"mains offline", {supply("Mains", "POWER_SUPPLY_ONLINE=0")}, false},
        {"a device's charger", {supply("USB", "POWER_SUPPLY_ONLINE=1\nPOWER_SUPPLY_SCOPE=Device")}, false},
        {"no charger listed, battery charging", {supply("Battery", "POWER_SUPPLY_STATUS=Charging")}, true},
        {"no charger listed, battery discharging", {supply("Battery", "POWER_SUPPLY_STATUS=Discharging")}, false},
        {"offline charger listed, battery claims charging",
         {supply("Mains", "POWER_SUPPLY_ONLINE=0"), supply("Battery", "POWER_SUPPLY_STATUS=Charging")},
         false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(onExternalPower(c.supplies), c.external) << c.what;
}

TEST(PowerLinux, batteryWattsSignAndSources) {
    PowerSupply b;
    b.properties = parsePowerSupplyUevent("POWER_SUPPLY_STATUS=Charging\nPOWER_SUPPLY_VOLTAGE_NOW=12000000\n"
                                          "POWER_SUPPLY_CURRENT_NOW=-2000000");
    // 12000000 microvolts times 2000000 microamperes is 24 W. The sign follows the status and not
    // the driver: the same negative current gives +24 as soon as the status says discharging.
    EXPECT_DOUBLE_EQ(*batteryWatts(b), -24.0);
    b.properties["STATUS"] = "Discharging";
    EXPECT_DOUBLE_EQ(*batteryWatts(b), 24.0);
    b.properties["POWER_NOW"] = "9500000";
    // A power figure from the driver goes before voltage times current, which would still give 24
    // here.
    EXPECT_DOUBLE_EQ(*batteryWatts(b), 9.5);
    b.properties["STATUS"] = "Unknown";
    EXPECT_EQ(batteryWatts(b), std::nullopt); // a magnitude with no direction
    b.properties.erase("POWER_NOW");
    b.properties.erase("CURRENT_NOW");
    // The direction is known again, but the voltage alone gives no power.
    b.properties["STATUS"] = "Discharging";
    EXPECT_EQ(batteryWatts(b), std::nullopt);
}

TEST(PowerLinux, liveMachineGivesNoBatteryOrAPlausibleOne) {
    // Without a path the sources read the machine that runs the test, so the checks below are
    // ranges and not exact values.
    LinuxPowerSources sources;
    auto b = PowerReader::battery(sources);
    if (!b) return; // a machine without a battery reports none
    EXPECT_GE(b->percent, 0);
    EXPECT_LE(b->percent, 100);
    // Health and watts may each be absent on a real battery, so they are checked only when given.
    if (b->health) {
        EXPECT_GT(*b->health, 0);
        EXPECT_LE(*b->health, 1.0);
    }
    if (b->watts) {
        // Compared without its sign, as the machine may be charging or discharging during the
        // test.
        EXPECT_LT(std::abs(*b->watts), 500);
    }
}
