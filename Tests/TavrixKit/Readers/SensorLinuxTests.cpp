/*
 * Checks how hwmon chips and thermal zones in fixture trees become named temperature sources, and
 * which of them SensorReader keeps. Listing comes first and settles names, order and omitted
 * duplicates; the reader then selects CPU and battery sensors by those names. The tests therefore
 * compare the full source list and the reader's snapshot separately. The last one reads the real
 * machine and passes if it has no sensors.
 */
#include "TavrixKit/Platform/Linux/LinuxTemperatureSensors.hpp"
#include "TavrixKit/Readers/SensorReader.hpp"

#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::platform;

namespace {
std::filesystem::path fixture(const char* name) {
    return std::filesystem::path(TAVRIX_FIXTURES) / "hwmon" / name;
}

std::vector<std::string> sourceNames(const char* name) {
    std::vector<std::string> names;
    for (const auto& s : listTemperatureSources(fixture(name)))
        names.push_back(s.name);
    return names;
}

// Uses EXPECT_TRUE because ASSERT_TRUE cannot be used in a function that returns a value. The
// empty snapshot then lets the caller fail on its own checks instead of dereferencing null.
TemperatureSnapshot readAt(const char* name) {
    auto reader = SensorReader::create(LinuxTemperatureSensors::open(fixture(name)));
    EXPECT_TRUE(reader);
    return reader ? reader->read() : TemperatureSnapshot{};
}
} // namespace

TEST(SensorLinux, sensorNames) {
    // A label is trimmed and put after the chip name. Without one the channel number is used, as
    // in temp3, unless the last argument marks a battery; an empty label counts as none.
    EXPECT_EQ(hwmonSensorName("coretemp", " Package id 0 ", 1, false), "coretemp Package id 0");
    EXPECT_EQ(hwmonSensorName("thinkpad", std::nullopt, 3, false), "thinkpad temp3");
    EXPECT_EQ(hwmonSensorName("BAT0", std::nullopt, 1, true), "BAT0 battery");
    EXPECT_EQ(hwmonSensorName("BAT0", "", 1, true), "BAT0 battery");
    EXPECT_EQ(thermalZoneChipName("cpu-thermal"), "cpu_thermal");
}

TEST(SensorLinux, laptopSourcesZonesFirstMirrorsAndDeviceBatteriesLeftOut) {
    EXPECT_EQ(
        sourceNames("laptop"),
        (std::vector<std::string>{"acpitz", "x86_pkg_temp", "BAT0 battery", "nvme Composite", "thinkpad temp1",
                                  "coretemp Package id 0", "coretemp Core 0", "coretemp Core 1", "iwlwifi_1 temp1"}));
    auto s = readAt("laptop");
    // Only three of the nine sources pass the name rules. The cores are left out, as the package
    // reading stands for the CPU.
    EXPECT_EQ(s.all, (std::vector<TemperatureReading>{
                         {"x86_pkg_temp", 61}, {"BAT0 battery", 30.5}, {"coretemp Package id 0", 61}}));
    EXPECT_EQ(s.cpu(), 61);
    EXPECT_EQ(s.battery(), 30.5);
}

TEST(SensorLinux, amdTctlGivesWayToTdie) {
    // Tctl is missing from the list because the same chip also offers Tdie, so the CPU figure of
    // 45 comes from Tdie.
    EXPECT_EQ(sourceNames("desktop"),
              (std::vector<std::string>{"nvme Composite", "k10temp Tdie", "k10temp Tccd1", "nct6798 SYSTIN",
                                        "nct6798 CPUTIN", "amdgpu edge", "it8728 temp1"}));
    auto s = readAt("desktop");
    EXPECT_EQ(s.cpu(), 45);
    EXPECT_EQ(s.battery(), std::nullopt);
}

TEST(SensorLinux, cpuThermalZoneOfASmallBoard) {
    EXPECT_EQ(sourceNames("arm"), std::vector<std::string>{"cpu-thermal"});
    EXPECT_EQ(readAt("arm").cpu(), 48.3);
}

TEST(SensorLinux, noSourcesMeansNoReader) {
    EXPECT_EQ(LinuxTemperatureSensors::open(fixture("no-such-tree")), nullptr);
    // Built directly, since open would return null for this tree. Index 0 has a source whose file
    // cannot be read and index 5 is past the single source; both must give nullopt.
    LinuxTemperatureSensors sensors({{"x", fixture("no-such-tree") / "temp"}});
    EXPECT_EQ(sensors.temperature(0), std::nullopt);
    EXPECT_EQ(sensors.temperature(5), std::nullopt);
}

TEST(SensorLinux, liveMachineGivesNoReaderOrPlausibleReadings) {
    auto reader = SensorReader::create(LinuxTemperatureSensors::open());
    if (!reader) return; // no hwmon and no thermal zones on this machine
    for (const auto& r : reader->read().all) {
        EXPECT_GT(r.celsius, 1.0) << r.name;
        EXPECT_LT(r.celsius, 150.0) << r.name;
    }
}
