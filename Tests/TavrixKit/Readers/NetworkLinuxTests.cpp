/*
 * Runs the Linux interface reader on fixture folders laid out like a file system root, then on the
 * machine itself. LinuxNetworkInterfaces chooses the interfaces and reads their counters, and
 * NetworkReader, which shares ownership of it, adds them up or picks the wired port. The free
 * functions that read facts from sysfs and parse uevent text are also called directly. The last
 * test needs a real /sys/class/net.
 */
#include "TavrixKit/Platform/Linux/LinuxNetworkInterfaces.hpp"
#include "TavrixKit/Readers/NetworkReader.hpp"

#include <gtest/gtest.h>

#include <filesystem>

using namespace tavrix;
using namespace tavrix::platform;

namespace {
const std::filesystem::path kFixtures = std::filesystem::path(TAVRIX_FIXTURES) / "net";

std::vector<std::string> names(const std::vector<InterfaceCounters>& list) {
    std::vector<std::string> out;
    for (const auto& interface : list)
        out.push_back(interface.name);
    return out;
}
} // namespace

TEST(LinuxNetworkInterfaces, countsPhysicalInterfacesOnly) {
    auto interfaces = std::make_shared<LinuxNetworkInterfaces>(kFixtures / "laptop");
    auto list = interfaces->countedInterfaces();
    ASSERT_TRUE(list);
    // Not lo, docker0, br0, veth…, tun0 or the VLAN stacked on the wired port.
    EXPECT_EQ(names(*list), (std::vector<std::string>{"enp0s31f6", "wlp2s0", "wwan0"}));
    // The reader adds up the three interfaces above, in the same order: 31500 bytes in and 6600
    // out.
    EXPECT_EQ(NetworkReader(interfaces).read(), (NetworkSnapshot{1000 + 30000 + 500, 2000 + 4000 + 600}));
}

TEST(LinuxNetworkInterfaces, interfaceWithUnreadableCountersIsLeftOut) {
    // eth1 holds text, eth2 a number past 64 bits.
    auto list = LinuxNetworkInterfaces(kFixtures / "broken").countedInterfaces();
    ASSERT_TRUE(list);
    // A bad counter drops only its own interface; the list itself stays present.
    EXPECT_EQ(*list, (std::vector<InterfaceCounters>{{"eth0", 1000, 2000}}));
}

TEST(LinuxNetworkInterfaces, missingInterfaceFolderGivesAbsent) {
    // Absent is not the same as an empty list, and the reader passes it on instead of reporting
    // zero traffic.
    EXPECT_EQ(LinuxNetworkInterfaces(kFixtures / "no-such-root").countedInterfaces(), std::nullopt);
    auto interfaces = std::make_shared<LinuxNetworkInterfaces>(kFixtures / "no-such-root");
    EXPECT_EQ(NetworkReader(interfaces).read(), std::nullopt);
}

TEST(LinuxNetworkInterfaces, wiredPortInUse) {
    struct Case {
        const char* fixture;
        std::optional<std::string> addressOf; // the one interface that has an address
        std::optional<WiredPort> expected;
    };
    // An address is preferred but not required: nothing in "laptop" has one, and its wired port is
    // still returned without it.
    const Case cases[] = {
        {"wired", "eth0", WiredPort{"eth0", "192.0.2.7", 1000}},
        // Not the VLAN, the Wi-Fi or the modem; a speed of -1 is none.
        {"laptop", std::nullopt, WiredPort{"enp0s31f6", std::nullopt, std::nullopt}},
        {"broken", "eth2", WiredPort{"eth2", "192.0.2.7", std::nullopt}}, // the first one up with an address
        {"rfkill", "wlan0", std::nullopt},                                // Wi-Fi only
        {"no-such-root", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        // The lambda replaces the system's address lookup, so the result does not depend on the
        // test machine. It holds c by reference, which works because the object is gone before the
        // loop moves on.
        auto interfaces = std::make_shared<LinuxNetworkInterfaces>(
            kFixtures / c.fixture, [&](std::string_view name) -> std::optional<std::string> {
                if (c.addressOf && name == *c.addressOf) return "192.0.2.7";
                return std::nullopt;
            });
        EXPECT_EQ(NetworkReader(interfaces).wiredPort(), c.expected) << c.fixture;
    }
    // With no lambda in between, these two ask the real machine, so its loopback has to be up.
    EXPECT_EQ(interfaceAddress("lo"), "127.0.0.1");
    EXPECT_EQ(interfaceAddress("no-such-interface"), std::nullopt);
}

TEST(LinuxNetworkInterfaces, factsFromSysfs) {
    const auto root = kFixtures / "laptop";
    auto tun = readInterfaceFacts(root, "tun0");
    EXPECT_TRUE(tun.isTunTap);
    EXPECT_FALSE(tun.hasDevice);
    EXPECT_TRUE(readInterfaceFacts(root, "docker0").isBridge);
    EXPECT_TRUE(readInterfaceFacts(root, "lo").isLoopback);
    EXPECT_TRUE(readInterfaceFacts(root, "wlp2s0").isWireless);
    EXPECT_TRUE(readInterfaceFacts(root, "wlp2s0").hasDevice);
    EXPECT_EQ(readInterfaceFacts(root, "wwan0").devType, "wwan");
    EXPECT_FALSE(readInterfaceFacts(root, "gone0").hasDevice);
    // A name that climbs out of /sys/class/net reads nothing, even where it would land on a real interface.
    EXPECT_FALSE(readInterfaceFacts(root, "../net/enp0s31f6").hasDevice);
    EXPECT_FALSE(readInterfaceFacts(root, "..").hasDevice);
}

TEST(LinuxNetworkInterfaces, ueventDevType) {
    EXPECT_EQ(parseUeventDevType("DEVTYPE=wwan\nINTERFACE=wwan0\nIFINDEX=4\n"), "wwan");
    // A missing DEVTYPE line and an empty value both give an empty string, so a caller cannot tell
    // them apart.
    EXPECT_EQ(parseUeventDevType("INTERFACE=eth0\nIFINDEX=2"), "");
    EXPECT_EQ(parseUeventDevType("DEVTYPE=\n"), "");
    EXPECT_EQ(parseUeventDevType(""), "");
}

TEST(LinuxNetworkInterfaces, liveCountersAreReadableAndNeverFall) {
    auto interfaces = std::make_shared<LinuxNetworkInterfaces>();
    auto list = interfaces->countedInterfaces();
    ASSERT_TRUE(list) << "/sys/class/net is readable on every Linux machine";
    // An empty list passes too, as on a machine with no physical interface.
    for (const auto& interface : *list)
        EXPECT_TRUE(std::filesystem::exists("/sys/class/net/" + interface.name + "/device")) << interface.name;

    NetworkReader reader(interfaces);
    auto first = reader.read();
    ASSERT_TRUE(first);
    // Each read is compared with the one just before it, so a fall between two reads is caught.
    // Equal values pass, since an idle machine moves no bytes.
    for (int i = 0; i < 20; ++i) {
        auto next = reader.read();
        ASSERT_TRUE(next);
        EXPECT_GE(next->bytesIn, first->bytesIn);
        EXPECT_GE(next->bytesOut, first->bytesOut);
        first = next;
    }
}
