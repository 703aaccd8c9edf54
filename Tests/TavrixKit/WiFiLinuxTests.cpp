/*
 * Checks the Linux Wi-Fi code in two halves. Station values pass through wifiInterfaceState and a
 * fake client into WiFiReader, which shows the link a caller would see for given numbers. The
 * search for an interface runs on small sysfs trees under the fixtures folder, so the result does
 * not depend on the machine's hardware. Only the last test looks at the real root.
 */
#include "TavrixKit/Platform/Linux/LinuxNetworkInterfaces.hpp"
#include "TavrixKit/Platform/Linux/LinuxWiFiClient.hpp"
#include "TavrixKit/WiFiReader.hpp"

#include "Support/FakeWiFiClient.hpp"

#include <gtest/gtest.h>

#include <filesystem>

using namespace tavrix;
using namespace tavrix::platform;

namespace {
const std::filesystem::path kFixtures = std::filesystem::path(TAVRIX_FIXTURES) / "net";

// Puts the state behind a fake client and reads it back through the real WiFiReader, so the
// reader's own rules for reporting no link are tested too.
std::optional<WiFiLink> linkOf(const WiFiInterfaceState& state) {
    auto client = std::make_shared<test::FakeWiFiClient>();
    client->interface = state;
    return WiFiReader(client).read();
}

// The bitrate counts tenths of a Mbit/s, so 8667 means 866.7. The member pointer picks the one
// generation flag to set; left null, it gives a legacy rate.
StationRate rate(std::optional<std::uint32_t> bitrate, bool StationRate::*generation = nullptr) {
    StationRate r;
    r.bitrate = bitrate;
    if (generation) r.*generation = true;
    return r;
}
} // namespace

TEST(LinuxWiFi, generationFromRateFlagsAndFrequency) {
    struct Case {
        const char* what;
        StationRate rate;
        std::optional<std::uint32_t> frequency;
        std::int64_t mode;
        std::optional<std::string> standard;
    };
    // Without a generation flag, frequency and rate decide: 540 at 5200 is mode 1, while at 2462 a
    // rate of 110 is mode 2 and 540 is mode 3. HE is mode 6 on every band, and only the standard's
    // name tells 6 GHz apart: 5925 is still "Wi-Fi 6", 5955 is "Wi-Fi 6E".
    const Case cases[] = {
        {"EHT", rate(28820, &StationRate::eht), 6115, 7, "Wi-Fi 7"},
        {"HE on 6 GHz", rate(12010, &StationRate::he), 5955, 6, "Wi-Fi 6E"},
        {"HE on the last 5 GHz channel", rate(12010, &StationRate::he), 5925, 6, "Wi-Fi 6"},
        {"HE on 2.4 GHz", rate(2868, &StationRate::he), 2437, 6, "Wi-Fi 6"},
        {"HE, no channel", rate(2868, &StationRate::he), std::nullopt, 6, "Wi-Fi 6"},
        {"VHT", rate(8667, &StationRate::vht), 5180, 5, "Wi-Fi 5"},
        {"HT", rate(1444, &StationRate::ht), 2412, 4, "Wi-Fi 4"},
        {"legacy on 5 GHz (a)", rate(540), 5200, 1, "Wi-Fi"},
        {"legacy 11 Mbit/s on 2.4 GHz (b)", rate(110), 2462, 2, "Wi-Fi"},
        {"legacy 54 Mbit/s on 2.4 GHz (g)", rate(540), 2462, 3, "Wi-Fi"},
        {"no rate", rate(std::nullopt), 2462, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(phyMode(c.rate, c.frequency), c.mode) << c.what;
        // The signal of -60 has to be there, since the reader reports no link without one.
        auto link = linkOf(wifiInterfaceState(true, StationInfo{-60, c.rate}, c.frequency));
        ASSERT_TRUE(link) << c.what;
        EXPECT_EQ(link->standard, c.standard) << c.what;
    }
}

TEST(LinuxWiFi, channelBands) {
    // A missing frequency gives no band at all, while a known one outside the three bands, such as
    // 58320 or 0, gives band 0.
    const std::pair<std::optional<std::uint32_t>, std::optional<std::int64_t>> cases[] = {
        {std::nullopt, std::nullopt},
        {2412, 1},
        {2484, 1},
        {5180, 2},
        {5925, 2},
        {5935, 3},
        {7115, 3},
        {58320, 0},
        {0, 0},
    };
    for (auto [frequency, band] : cases)
        EXPECT_EQ(channelBand(frequency), band) << frequency.value_or(0);
}

TEST(LinuxWiFi, stationValuesBecomeTheInterfaceState) {
    // The rate 8667 becomes 866.7, the VHT flag gives mode 5, and 5180 gives band 2.
    EXPECT_EQ(wifiInterfaceState(true, StationInfo{-48, rate(8667, &StationRate::vht)}, 5180),
              (WiFiInterfaceState{true, -48, 866.7, 5, 2}));
    EXPECT_EQ(linkOf(wifiInterfaceState(true, StationInfo{-48, rate(8667, &StationRate::vht)}, 5180)),
              (WiFiLink{-48, 866.7, "Wi-Fi 5"}));

    // Not associated (no station, or no signal), or powered off: the reader reports nothing.
    EXPECT_EQ(linkOf(wifiInterfaceState(true, std::nullopt, std::nullopt)), std::nullopt);
    EXPECT_EQ(linkOf(wifiInterfaceState(true, StationInfo{std::nullopt, rate(10)}, 2412)), std::nullopt);
    EXPECT_EQ(linkOf(wifiInterfaceState(false, StationInfo{-48, rate(8667)}, 5180)), std::nullopt);
}

TEST(LinuxWiFi, defaultWirelessInterfaceFromSysfs) {
    EXPECT_EQ(findWirelessInterface(kFixtures / "laptop"), (WirelessInterface{"wlp2s0", 3, true}));
    // Neither is up: the first by name, with its radio switched off.
    EXPECT_EQ(findWirelessInterface(kFixtures / "rfkill"), (WirelessInterface{"wlan0", 2, false}));
    EXPECT_EQ(findWirelessInterface(kFixtures / "twowifi"), (WirelessInterface{"wlan1", 3, true}));
    EXPECT_EQ(findWirelessInterface(kFixtures / "wired"), std::nullopt);
    // A root that does not exist counts as having no interface; it must not throw.
    EXPECT_EQ(findWirelessInterface(kFixtures / "no-such-root"), std::nullopt);
}

TEST(LinuxWiFi, hardBlockedRadioIsOff) {
    // wlan1 of the rfkill tree is only hard blocked.
    const auto root = kFixtures / "rfkill";
    // In the full rfkill tree the search settles on wlan0, so wlan1 is copied into a tree of its
    // own to be found.
    std::filesystem::path copy = std::filesystem::temp_directory_path() / "tavrix-wifi-hard-block";
    // Leftovers of an interrupted run would make the copies below throw, as they do not allow
    // overwriting.
    std::filesystem::remove_all(copy);
    std::filesystem::create_directories(copy / "sys/class/net");
    // Links stay links here, and sys/devices is copied to the same relative place so that relative
    // ones still resolve inside the copy.
    std::filesystem::copy(root / "sys/class/net/wlan1", copy / "sys/class/net/wlan1",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
    std::filesystem::copy(root / "sys/devices", copy / "sys/devices", std::filesystem::copy_options::recursive);
    EXPECT_EQ(findWirelessInterface(copy), (WirelessInterface{"wlan1", 3, false}));
    // EXPECT_EQ does not leave the test on a mismatch, so this cleanup is still reached.
    std::filesystem::remove_all(copy);
}

TEST(LinuxWiFi, clientReportsAbsentOrPoweredOffFromSysfs) {
    EXPECT_EQ(LinuxWiFiClient(kFixtures / "wired").defaultInterface(), std::nullopt);
    auto off = LinuxWiFiClient(kFixtures / "rfkill").defaultInterface();
    // A switched-off interface is still returned by the client; it is the reader that turns it
    // into no link.
    ASSERT_TRUE(off);
    EXPECT_FALSE(off->powerOn);
    EXPECT_EQ(WiFiReader(std::make_shared<LinuxWiFiClient>(kFixtures / "rfkill")).read(), std::nullopt);
}

TEST(LinuxWiFi, liveReaderIsAbsentOnAMachineWithoutWiFi) {
    // GTEST_SKIP returns from the test, so the checks below run only where the real root has no
    // wireless interface.
    if (findWirelessInterface("/")) GTEST_SKIP() << "this machine has a wireless interface";
    EXPECT_EQ(LinuxWiFiClient().defaultInterface(), std::nullopt);
    EXPECT_EQ(WiFiReader(std::make_shared<LinuxWiFiClient>()).read(), std::nullopt);
}
