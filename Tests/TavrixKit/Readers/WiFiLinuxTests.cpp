/*
 * Tests the Linux path from kernel data to the Wi-Fi link shown to the user. Netlink messages are
 * built in memory with libnl, decoded into station and interface values, combined into an
 * interface state and passed through the reader behind a fake client. Interface discovery is
 * tested separately on fixture trees laid out like sysfs. The last test uses the real machine and
 * is skipped where a wireless interface exists.
 */
#include "TavrixKit/Platform/Linux/LinuxNetworkInterfaces.hpp"
#include "TavrixKit/Platform/Linux/LinuxWiFiClient.hpp"
#include "TavrixKit/Readers/WiFiReader.hpp"

#include "Support/FakeWiFiClient.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include <linux/nl80211.h>
#include <netlink/attr.h>
#include <netlink/genl/genl.h>
#include <netlink/msg.h>

using namespace tavrix;
using namespace tavrix::platform;

namespace {
const std::filesystem::path kFixtures = std::filesystem::path(TAVRIX_FIXTURES) / "net";

// Runs a state through the real reader, so the tests check the final link as well as the values in
// between.
std::optional<WiFiLink> linkOf(const WiFiInterfaceState& state) {
    auto client = std::make_shared<test::FakeWiFiClient>();
    client->interface = state;
    return WiFiReader(client).read();
}

// The bitrate is in units of 100 kbit/s, so 8667 means 866.7 Mbit/s. The member pointer selects
// which generation flag to set; without one the rate counts as legacy.
StationRate rate(std::optional<std::uint32_t> bitrate, bool StationRate::*generation = nullptr) {
    StationRate r;
    r.bitrate = bitrate;
    if (generation) r.*generation = true;
    return r;
}
/// One nl80211 message as the kernel sends it, built with libnl: headers, then what `fill` puts in.
std::vector<std::uint8_t> nl80211Message(std::uint8_t command, const std::function<void(nl_msg*)>& fill) {
    nl_msg* msg = nlmsg_alloc();
    // The sequence number and family id are fixed values, so building a message needs no netlink
    // socket or running driver.
    genlmsg_put(msg, 0, 1, 0x1c, 0, NLM_F_MULTI, command, 1);
    nla_put_u32(msg, NL80211_ATTR_IFINDEX, 3);
    fill(msg);
    // The header points into the message, so its nlmsg_len bytes must be copied out before
    // nlmsg_free.
    const nlmsghdr* header = nlmsg_hdr(msg);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(header);
    std::vector<std::uint8_t> out(bytes, bytes + header->nlmsg_len);
    nlmsg_free(msg);
    return out;
}

// Wraps the rate attributes in the two nested levels the decoder expects: station info, then
// transmit bitrate. Without a signal the attribute is left out altogether, which differs from
// sending a zero.
std::vector<std::uint8_t> stationMessage(std::optional<std::int8_t> signal, const std::function<void(nl_msg*)>& rate) {
    return nl80211Message(NL80211_CMD_NEW_STATION, [&](nl_msg* msg) {
        nlattr* info = nla_nest_start(msg, NL80211_ATTR_STA_INFO);
        nla_put_u32(msg, NL80211_STA_INFO_INACTIVE_TIME, 40);
        // The attribute is an unsigned byte holding a signed dBm value, so -52 travels as 204 and
        // the decoder has to restore the sign.
        if (signal) nla_put_u8(msg, NL80211_STA_INFO_SIGNAL, static_cast<std::uint8_t>(*signal));
        nlattr* transmit = nla_nest_start(msg, NL80211_STA_INFO_TX_BITRATE);
        rate(msg);
        nla_nest_end(msg, transmit);
        nla_nest_end(msg, info);
    });
}
} // namespace

TEST(LinuxWiFi, decodesStationAndInterfaceMessages) {
    auto he = decodeStationMessage(stationMessage(-52, [](nl_msg* msg) {
        // 12010 fits in 16 bits, so both bitrate attributes carry the same number here.
        nla_put_u16(msg, NL80211_RATE_INFO_BITRATE, 12010 & 0xffff);
        nla_put_u32(msg, NL80211_RATE_INFO_BITRATE32, 12010);
        nla_put_u8(msg, NL80211_RATE_INFO_HE_MCS, 11);
        nla_put_u8(msg, NL80211_RATE_INFO_HE_NSS, 2);
    }));
    ASSERT_TRUE(he);
    EXPECT_EQ(*he, (StationInfo{-52, rate(12010, &StationRate::he)}));
    auto interface = decodeInterfaceMessage(nl80211Message(NL80211_CMD_NEW_INTERFACE, [](nl_msg* msg) {
        nla_put_string(msg, NL80211_ATTR_IFNAME, "wlan0");
        nla_put_u32(msg, NL80211_ATTR_IFTYPE, NL80211_IFTYPE_STATION);
        nla_put_u32(msg, NL80211_ATTR_WIPHY_FREQ, 5955);
    }));
    EXPECT_EQ(interface, (InterfaceInfo{NL80211_IFTYPE_STATION, 5955}));
    // The whole chain in one line: 12010 becomes 1201.0 Mbit/s, and HE at 5955 MHz falls in the 6
    // GHz band, which makes it Wi-Fi 6E.
    EXPECT_EQ(linkOf(wifiInterfaceState(true, he, interface->frequencyMHz)), (WiFiLink{-52, 1201.0, "Wi-Fi 6E"}));

    // Older kernels give only the 16-bit bitrate; HT and VHT carry their own MCS attributes.
    auto legacy = decodeStationMessage(
        stationMessage(-70, [](nl_msg* msg) { nla_put_u16(msg, NL80211_RATE_INFO_BITRATE, 540); }));
    EXPECT_EQ(legacy, (StationInfo{-70, rate(540)}));
    auto vht = decodeStationMessage(stationMessage(-61, [](nl_msg* msg) {
        nla_put_u32(msg, NL80211_RATE_INFO_BITRATE32, 8667);
        nla_put_u8(msg, NL80211_RATE_INFO_VHT_MCS, 9);
    }));
    EXPECT_EQ(vht, (StationInfo{-61, rate(8667, &StationRate::vht)}));

    // No signal: the station is there but reads as not associated.
    auto silent = decodeStationMessage(stationMessage(std::nullopt, [](nl_msg*) {}));
    // Decoding still succeeds with both fields empty; it is the later step to a link that gives
    // nothing.
    EXPECT_EQ(silent, (StationInfo{std::nullopt, rate(std::nullopt)}));
    EXPECT_EQ(linkOf(wifiInterfaceState(true, silent, 2412)), std::nullopt);
}

TEST(LinuxWiFi, malformedMessagesDecodeToNothing) {
    // A station message without its station info is rejected, unlike one whose info merely lacks a
    // signal.
    EXPECT_EQ(decodeStationMessage(nl80211Message(NL80211_CMD_NEW_STATION, [](nl_msg*) {})), std::nullopt);
    // The cuts fall at nothing, after the 16-byte netlink header, after the 4-byte generic header
    // that follows it (20), and one byte before the end.
    auto whole = stationMessage(-52, [](nl_msg* msg) { nla_put_u32(msg, NL80211_RATE_INFO_BITRATE32, 100); });
    // Cut short: the header's length runs past the bytes.
    for (std::size_t size : {std::size_t{0}, std::size_t{16}, std::size_t{20}, whole.size() - 1})
        EXPECT_EQ(decodeStationMessage(std::span(whole.data(), size)), std::nullopt) << size;
    // A signal attribute with no payload is no signal.
    auto empty = nl80211Message(NL80211_CMD_NEW_STATION, [](nl_msg* msg) {
        nlattr* info = nla_nest_start(msg, NL80211_ATTR_STA_INFO);
        nla_put(msg, NL80211_STA_INFO_SIGNAL, 0, nullptr);
        nla_nest_end(msg, info);
    });
    EXPECT_EQ(decodeStationMessage(empty), (StationInfo{std::nullopt, rate(std::nullopt)}));
}

TEST(LinuxWiFi, generationFromRateFlagsAndFrequency) {
    struct Case {
        const char* what;
        StationRate rate;
        std::optional<std::uint32_t> frequency;
        std::int64_t mode;
        std::optional<std::string> standard;
    };
    // The generation flag decides first, and frequency only refines the answer. HE becomes 6E
    // above the 5 GHz band, so 5955 qualifies but 5925 or an unknown channel does not. Legacy
    // rates split by band and speed into modes 1, 2 and 3, which all read as plain "Wi-Fi".
    // Without a rate the mode is 0 and the link exists with no standard.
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
        auto link = linkOf(wifiInterfaceState(true, StationInfo{-60, c.rate}, c.frequency));
        ASSERT_TRUE(link) << c.what;
        EXPECT_EQ(link->standard, c.standard) << c.what;
    }
}

TEST(LinuxWiFi, channelBands) {
    // An unknown frequency stays unknown, while a known one outside the three bands, such as
    // 58320, gives 0. The pairs 5925 and 5935 bracket the border between bands 2 and 3.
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
    // The fields are power, signal, rate in Mbit/s, mode and band: 8667 becomes 866.7, VHT gives
    // mode 5 and 5180 MHz gives band 2.
    EXPECT_EQ(wifiInterfaceState(true, StationInfo{-48, rate(8667, &StationRate::vht)}, 5180),
              (WiFiInterfaceState{true, -48, 866.7, 5, 2}));
    EXPECT_EQ(linkOf(wifiInterfaceState(true, StationInfo{-48, rate(8667, &StationRate::vht)}, 5180)),
              (WiFiLink{-48, 866.7, "Wi-Fi 5"}));

    // Not associated (no station, or no signal), or powered off: the reader reports nothing.
    EXPECT_EQ(linkOf(wifiInterfaceState(true, std::nullopt, std::nullopt)), std::nullopt);
    // A rate alone does not make an association; the signal has to be there.
    EXPECT_EQ(linkOf(wifiInterfaceState(true, StationInfo{std::nullopt, rate(10)}, 2412)), std::nullopt);
    // Power off wins over a station that still reports a good signal.
    EXPECT_EQ(linkOf(wifiInterfaceState(false, StationInfo{-48, rate(8667)}, 5180)), std::nullopt);
}

TEST(LinuxWiFi, defaultWirelessInterfaceFromSysfs) {
    // The expected values are the name, the interface index and whether the radio is on.
    EXPECT_EQ(findWirelessInterface(kFixtures / "laptop"), (WirelessInterface{"wlp2s0", 3, true}));
    // Neither is up: the first by name, with its radio switched off.
    EXPECT_EQ(findWirelessInterface(kFixtures / "rfkill"), (WirelessInterface{"wlan0", 2, false}));
    // Here the second name is chosen, so name order does not decide by itself.
    EXPECT_EQ(findWirelessInterface(kFixtures / "twowifi"), (WirelessInterface{"wlan1", 3, true}));
    EXPECT_EQ(findWirelessInterface(kFixtures / "wired"), std::nullopt);
    // A root that does not exist gives no interface instead of an error.
    EXPECT_EQ(findWirelessInterface(kFixtures / "no-such-root"), std::nullopt);
}

TEST(LinuxWiFi, hardBlockedRadioIsOff) {
    // wlan1 of the rfkill tree is only hard blocked.
    const auto root = kFixtures / "rfkill";
    // The tree is rebuilt with wlan1 alone, because in the full fixture wlan0 comes first by name
    // and would be returned. Anything left by an interrupted run is removed before copying.
    std::filesystem::path copy = std::filesystem::temp_directory_path() / "tavrix-wifi-hard-block";
    std::filesystem::remove_all(copy);
    std::filesystem::create_directories(copy / "sys/class/net");
    // Links are copied as links so they resolve inside the new tree, which is why sys/devices has
    // to be copied too.
    std::filesystem::copy(root / "sys/class/net/wlan1", copy / "sys/class/net/wlan1",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
    std::filesystem::copy(root / "sys/devices", copy / "sys/devices", std::filesystem::copy_options::recursive);
    EXPECT_EQ(findWirelessInterface(copy), (WirelessInterface{"wlan1", 3, false}));
    std::filesystem::remove_all(copy);
}

TEST(LinuxWiFi, clientReportsAbsentOrPoweredOffFromSysfs) {
    EXPECT_EQ(LinuxWiFiClient(kFixtures / "wired").defaultInterface(), std::nullopt);
    // The client still returns a switched-off interface with powerOn false; turning that into no
    // link is the reader's part.
    auto off = LinuxWiFiClient(kFixtures / "rfkill").defaultInterface();
    ASSERT_TRUE(off);
    EXPECT_FALSE(off->powerOn);
    EXPECT_EQ(WiFiReader(std::make_shared<LinuxWiFiClient>(kFixtures / "rfkill")).read(), std::nullopt);
}

TEST(LinuxWiFi, liveReaderIsAbsentOnAMachineWithoutWiFi) {
    // Discovery on the real root decides whether this can run, as a machine with Wi-Fi may or may
    // not be connected.
    if (findWirelessInterface("/")) GTEST_SKIP() << "this machine has a wireless interface";
    EXPECT_EQ(LinuxWiFiClient().defaultInterface(), std::nullopt);
    EXPECT_EQ(WiFiReader(std::make_shared<LinuxWiFiClient>()).read(), std::nullopt);
}
