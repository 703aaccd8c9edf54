/*
 * Checks how hwmon and power supply files become answers to SMC style key requests, and how the
 * ordinary SMCReader turns those answers into fan speeds and watts. Most of the tests that read a
 * tree pass a directory root to LinuxSMC::open and hand the result to SMCReader::create, so the
 * fixture trees stand in for a real /sys. The text parsers and the request handler are also tested
 * alone, without a tree. The last test runs the same path over the real root and accepts either no
 * controller or figures within broad limits.
 */
#include "TavrixKit/Platform/Linux/LinuxHwmon.hpp"
#include "TavrixKit/Platform/Linux/LinuxSMC.hpp"
#include "TavrixKit/Readers/SMCReader.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <unistd.h>

using namespace tavrix;
using namespace tavrix::platform;

namespace {
std::filesystem::path fixture(const char* name) {
    return std::filesystem::path(TAVRIX_FIXTURES) / "hwmon" / name;
}

// open gives null for a tree that answers no key, and create passes that on as a null reader, so
// nullopt here means no controller rather than one with empty figures.
std::optional<SMCSnapshot> readAt(const std::filesystem::path& root) {
    auto reader = SMCReader::create(LinuxSMC::open(root));
    if (!reader) return std::nullopt;
    return reader->read();
}
} // namespace

TEST(SMCLinux, hwmonNamesAndValues) {
    // The index must be plain digits after the prefix: neither a missing number nor a sign is
    // accepted. The channel parser below is as strict, and its suffix must end the name, so
    // power1_average_interval is not taken for power1_average.
    EXPECT_EQ(parseHwmonIndex("hwmon12"), 12u);
    EXPECT_EQ(parseHwmonIndex("hwmon"), std::nullopt);
    EXPECT_EQ(parseHwmonIndex("hwmon-1"), std::nullopt);
    EXPECT_EQ(parseHwmonChannel("fan3_input", "fan", "input"), 3u);
    EXPECT_EQ(parseHwmonChannel("fan3_min", "fan", "input"), std::nullopt);
    EXPECT_EQ(parseHwmonChannel("fan_input", "fan", "input"), std::nullopt);
    EXPECT_EQ(parseHwmonChannel("fan+3_input", "fan", "input"), std::nullopt);
    EXPECT_EQ(parseHwmonChannel("power1_average_interval", "power", "average"), std::nullopt);
    // The newline that sysfs puts after a value is tolerated, and the raw number is divided by the
    // scale: 45500 / 1000 = 45.5.
    EXPECT_EQ(parseScaled("45500\n", 1000), 45.5);
    EXPECT_EQ(parseScaled("-2000", 1000), -2.0);
    EXPECT_EQ(parseScaled("N/A", 1000), std::nullopt);
}

TEST(SMCLinux, desktopFansAndPowerMeter) {
    auto s = readAt(fixture("desktop"));
    ASSERT_TRUE(s);
    // A fan at 0 RPM is still a reading and keeps its place in the list.
    EXPECT_EQ(s->fanRPM, (std::vector<double>{1200, 0, 850}));
    EXPECT_DOUBLE_EQ(*s->systemWatts, 85.5); // the power meter; the GPU's own power1_average is not the machine's
    EXPECT_EQ(s->batteryWatts, std::nullopt);
    EXPECT_EQ(s->chargerWatts, std::nullopt);
}

TEST(SMCLinux, laptopOnBatteryDrawsTheBatterysPower) {
    auto s = readAt(fixture("laptop"));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->fanRPM, std::vector<double>{2400});
    EXPECT_DOUBLE_EQ(*s->systemWatts, 9.5);
    EXPECT_DOUBLE_EQ(*s->batteryWatts, 9.5);
    EXPECT_EQ(s->chargerWatts, std::nullopt);
}

TEST(SMCLinux, chargerPowerAndNoSystemPowerOnMains) {
    // A copy of the laptop tree, plugged in to a charger that reports its power.
    auto root = std::filesystem::temp_directory_path() / ("tavrix-smc-" + std::to_string(::getpid()));
    // A tree left by an earlier process with the same id would make the copy throw, since copying
    // over existing files is an error without an overwrite option.
    std::filesystem::remove_all(root);
    std::filesystem::copy(fixture("laptop"), root, std::filesystem::copy_options::recursive);
    // ASSERT_TRUE returns from the lambda only, not from the test, and needs the lambda to return
    // void.
    auto write = [&](const char* supply, const char* text) {
        std::FILE* f = std::fopen((root / "sys/class/power_supply" / supply / "uevent").c_str(), "w");
        ASSERT_TRUE(f);
        std::fputs(text, f);
        std::fclose(f);
    };
    // This supply reports no power, only microvolts and microamperes, so the watts are their
    // product: 20 V * 3.25 A = 65 W.
    write("AC", "POWER_SUPPLY_TYPE=Mains\nPOWER_SUPPLY_ONLINE=1\nPOWER_SUPPLY_VOLTAGE_NOW=20000000\n"
                "POWER_SUPPLY_CURRENT_NOW=3250000\n");
    // 30000000 microwatts are 30 W. Charging makes the battery figure negative, hence -30 below.
    write("BAT0", "POWER_SUPPLY_TYPE=Battery\nPOWER_SUPPLY_STATUS=Charging\nPOWER_SUPPLY_POWER_NOW=30000000\n");
    auto s = readAt(root);
    // Removed before the assertions, because a failing ASSERT leaves the test at once and would
    // leave the tree behind.
    std::filesystem::remove_all(root);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->systemWatts, std::nullopt); // no meter, and the battery's draw is not the machine's on mains
    EXPECT_DOUBLE_EQ(*s->batteryWatts, -30.0);
    EXPECT_DOUBLE_EQ(*s->chargerWatts, 65.0);
}

TEST(SMCLinux, noKeyAnswersMeansNoController) {
    EXPECT_EQ(LinuxSMC::open(fixture("arm")), nullptr);
    EXPECT_EQ(LinuxSMC::open(fixture("no-such-tree")), nullptr);
}

TEST(SMCLinux, answersRequestsLikeTheController) {
    auto lookUp = [](std::uint32_t key) -> std::optional<SMCKeyValue> {
        if (key == fourCharCode("F0Ac")) return smcFloat(1234.0);
        return std::nullopt;
    };
    SMCParams request;
    // The exchange has two steps: key information gives the size and type, then a value request
    // carries that size back. The same request block is reused, so fields set earlier stay in
    // place.
    request.key = fourCharCode("F0Ac");
    request.command = kSMCReadKeyInfo;
    auto info = unpackSMCBlock(answerSMCRequest(packSMCBlock(request), lookUp));
    EXPECT_EQ(info.result, 0);
    EXPECT_EQ(info.dataSize, 4u);
    EXPECT_EQ(fourCharString(info.dataType), "flt ");

    request.command = kSMCReadValue;
    request.dataSize = 2; // asks for less than the value holds
    auto value = unpackSMCBlock(answerSMCRequest(packSMCBlock(request), lookUp));
    EXPECT_EQ(value.result, 0);
    // 1234.0f is 0x449A4000, stored low byte first as 00 40 9A 44. With two bytes asked for, 40
    // arrives and the 9A at index 2 must stay 0.
    EXPECT_EQ(value.bytes[1], smcFloat(1234.0).bytes[1]);
    EXPECT_EQ(value.bytes[2], 0);

    // A command the handler does not know must give a nonzero result even though the key exists.
    request.command = 7;
    EXPECT_NE(unpackSMCBlock(answerSMCRequest(packSMCBlock(request), lookUp)).result, 0);
    request.command = kSMCReadKeyInfo;
    request.key = fourCharCode("PSTR");
    EXPECT_EQ(unpackSMCBlock(answerSMCRequest(packSMCBlock(request), lookUp)).result, kSMCKeyNotFound);

    // Values beyond one byte are clamped, not wrapped: 300 becomes 255 rather than 44.
    EXPECT_EQ(smcUInt8(300).bytes, std::vector<std::uint8_t>{255});
}

TEST(SMCLinux, liveMachineGivesNoControllerOrPlausibleFigures) {
    auto s = readAt("/");
    if (!s) return; // no fans and no power source on this machine
    for (double rpm : s->fanRPM) {
        EXPECT_GE(rpm, 0);
        EXPECT_LT(rpm, 100000);
    }
    // The magnitude is compared because battery power is negative while charging.
    for (auto w : {s->systemWatts, s->batteryWatts, s->chargerWatts})
        if (w) {
            EXPECT_TRUE(std::isfinite(*w));
            EXPECT_LT(std::abs(*w), 5000);
        }
}
