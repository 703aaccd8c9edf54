/*
 * Checks how a buffer of routing messages becomes byte counters per interface, and which
 * interfaces may count. Buffers are built byte by byte with message() and join(), then go straight
 * to the walk and filter functions or, through readBuffer, into a NetworkReader over a fake that
 * holds the filtered counters. The reader adds those counters up, so a wrong filter or a misread
 * offset shows in its totals. The rules that pick interfaces by Mac name or by Linux facts are
 * tested without a buffer.
 */
#include "TavrixKit/Readers/NetworkReader.hpp"

#include "Support/FakeNetworkInterfaces.hpp"

#include <gtest/gtest.h>

#include <map>

using namespace tavrix;

namespace {

constexpr std::uint8_t kIfInfo2 = 18;
constexpr std::uint8_t kNewAddress = 12;

// Writes the low byte first, so 60000 (0xEA60) at offset 0 becomes 0x60, 0xEA. Nothing checks the
// bounds: offset + size must fit the vector already.
void putLittleEndian(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint64_t value, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i)
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

/// One routing message as the Mac lays it out: length at 0, version 5 at 2, type at 3; an RTM_IFINFO2 message also
/// carries its interface index at 12 and ifi_ibytes / ifi_obytes at 96 / 104.
std::vector<std::uint8_t> message(std::uint8_t type, std::uint16_t length, std::uint16_t index = 0,
                                  std::uint64_t bytesIn = 0, std::uint64_t bytesOut = 0) {
    // The counters are written up to byte 111 whatever the length, so even a 20-byte message
    // starts with 112 bytes and is cut to size at the end.
    std::vector<std::uint8_t> bytes(std::max<std::size_t>(length, 112));
    putLittleEndian(bytes, 0, length, 2);
    bytes[2] = 5;
    bytes[3] = type;
    putLittleEndian(bytes, 12, index, 2);
    putLittleEndian(bytes, 96, bytesIn, 8);
    putLittleEndian(bytes, 104, bytesOut, 8);
    // A declared length of 0 still leaves 112 bytes in the buffer, which gives a message whose
    // body is present but whose length field cannot move a walk forward.
    bytes.resize(length == 0 ? 112 : length);
    return bytes;
}

std::vector<std::uint8_t> join(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> out;
    for (const auto& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Index 77 is left out on purpose of the lookup test below; nameOf turns such an index into an
// absent name.
const std::map<std::uint16_t, std::string> kNames{{1, "lo0"}, {4, "en0"}, {5, "en1"}, {9, "utun0"}, {12, "bridge0"}};

std::optional<std::string> nameOf(std::uint16_t index) {
    auto it = kNames.find(index);
    if (it == kNames.end()) return std::nullopt;
    return it->second;
}

// The buffer is decoded and filtered before the fake gets it, so an empty buffer reaches the
// reader as an empty list, not as an absent one.
std::optional<NetworkSnapshot> readBuffer(const std::vector<std::uint8_t>& buffer) {
    auto fake = std::make_shared<test::FakeNetworkInterfaces>();
    fake->list = ethernetStyleInterfaces(buffer, nameOf);
    return NetworkReader(fake).read();
}

} // namespace

TEST(NetworkReader, sumsOnlyTheEthernetStyleInterfacesOfTheList) {
    // Each interface message is followed by its address messages, as in a real NET_RT_IFLIST2 list.
    const auto buffer = join({
        message(kIfInfo2, 112, 1, 1000, 1000),
        message(kNewAddress, 20),
        message(kIfInfo2, 112, 4, 10, 7),
        message(kNewAddress, 36),
        message(kIfInfo2, 112, 5, 5, 3),
        message(kIfInfo2, 112, 9, 400, 400),
        message(kIfInfo2, 112, 12, 50, 50),
        message(kIfInfo2, 112, 77, 900, 900), // index without a name
        message(kNewAddress, 20),
    });
    auto counted = ethernetStyleInterfaces(buffer, nameOf);
    ASSERT_EQ(counted.size(), 2u);
    // lo0, utun0 and bridge0 fall to the name rule and 77 to its absent name. That leaves en0 and
    // en1, in list order: 10 + 5 = 15 in and 7 + 3 = 10 out.
    EXPECT_EQ(counted[0], (platform::InterfaceCounters{"en0", 10, 7}));
    EXPECT_EQ(counted[1], (platform::InterfaceCounters{"en1", 5, 3}));
    EXPECT_EQ(readBuffer(buffer), (NetworkSnapshot{15, 10}));
}

TEST(NetworkReader, countersUseAllSixtyFourBits) {
    // Cut to 32 bits this would read 0x89ABCDEF. Sending big + 1 the other way also shows a swap
    // of the two counters.
    const std::uint64_t big = 0x0123'4567'89AB'CDEFull;
    EXPECT_EQ(readBuffer(message(kIfInfo2, 112, 4, big, big + 1)), (NetworkSnapshot{big, big + 1}));
}

TEST(NetworkReader, walkStopsAtAZeroLengthOrOverlongMessage) {
    // A zero length would loop for ever; the walk ends there and never reaches en1.
    auto walked = walkInterfaceMessages(
        join({message(kIfInfo2, 112, 4, 10, 0), message(kIfInfo2, 0, 4, 99, 99), message(kIfInfo2, 112, 5, 5, 0)}));
    EXPECT_EQ(walked, (std::vector<InterfaceMessage>{{4, 10, 0}}));

    // A length past the end of the buffer ends the walk after that message.
    auto overlong = message(kIfInfo2, 112, 4, 10, 0);
    // Only the length field changes; the 112 bytes with the counters are all there, so en0 is
    // still decoded. The next step would land at 60000 in a buffer of 224 bytes, so en1 is not
    // reached.
    putLittleEndian(overlong, 0, 60000, 2);
    EXPECT_EQ(walkInterfaceMessages(join({overlong, message(kIfInfo2, 112, 5, 5, 0)})),
              (std::vector<InterfaceMessage>{{4, 10, 0}}));
}

TEST(NetworkReader, interfaceMessageShorterThanItsCountersIsNotDecoded) {
    // The "counters" of a 40-byte message would be the bytes of the message after it.
    auto walked = walkInterfaceMessages(join({message(kIfInfo2, 40, 4), message(kIfInfo2, 112, 5, 5, 6)}));
    // The short message is stepped over by its own length of 40, so the walk goes on and still
    // finds index 5.
    EXPECT_EQ(walked, (std::vector<InterfaceMessage>{{5, 5, 6}}));
}

TEST(NetworkReader, shortListGivesZeroTotalsAndUnreadableListGivesAbsent) {
    auto oneShort = message(kIfInfo2, 112, 4, 10, 10);
    // The outgoing counter fills bytes 104 to 111, so 111 bytes lack its last byte and the message
    // is not decoded, although its length field says 112.
    oneShort.resize(111);
    EXPECT_EQ(readBuffer(oneShort), (NetworkSnapshot{0, 0}));
    EXPECT_EQ(readBuffer({}), (NetworkSnapshot{0, 0}));

    auto fake = std::make_shared<test::FakeNetworkInterfaces>();
    // An absent list must stay absent in the result; zero totals would claim that the machine was
    // read and had no traffic.
    fake->list = std::nullopt;
    EXPECT_EQ(NetworkReader(fake).read(), std::nullopt);
}

TEST(NetworkReader, nameIsReadUpToItsFirstNul) {
    // The explicit length of 6 keeps the three NULs in the string; without it the constructor
    // would stop at the first one and the test would prove nothing.
    auto counted = ethernetStyleInterfaces(message(kIfInfo2, 112, 3, 1, 2),
                                           [](std::uint16_t) { return std::string("en3\0\0\0", 6); });
    ASSERT_EQ(counted.size(), 1u);
    EXPECT_EQ(counted[0].name, "en3");
}

TEST(NetworkInterfaceRules, macNamesBeginningEnCount) {
    for (const char* name : {"en0", "en1", "en10"})
        EXPECT_TRUE(isEthernetStyleName(name)) << name;
    for (const char* name : {"lo0", "utun0", "bridge0", "awdl0", "e", "", "gif0"})
        EXPECT_FALSE(isEthernetStyleName(name)) << name;
}

TEST(NetworkInterfaceRules, linuxPhysicalInterfacesCount) {
    // Each case sets at most one more fact on top of the name and the device flag, so a failure
    // points to a single rule.
    auto facts = [](std::string name, bool device) {
        LinuxInterfaceFacts f;
        f.name = std::move(name);
        f.hasDevice = device;
        return f;
    };
    struct Case {
        LinuxInterfaceFacts facts;
        bool counts;
    };
    auto wireless = facts("wlp2s0", true);
    wireless.isWireless = true;
    auto modem = facts("wwan0", true);
    modem.devType = "wwan";
    auto loopback = facts("lo", false);
    loopback.isLoopback = true;
    auto tap = facts("tap0", true);
    tap.isTunTap = true;
    auto bridge = facts("br0", true);
    bridge.isBridge = true;
    auto vlan = facts("eth0.100", true);
    vlan.devType = "vlan";
    // A device is needed but is not enough: eth0 without one is refused, while veth12ab and
    // docker0 have one and no other fact set, so their names alone must rule them out. The device
    // type is judged by value, as wwan counts and vlan does not.
    const Case cases[] = {
        {facts("enp3s0", true), true},
        {wireless, true},
        {modem, true},
        {facts("eth0", false), false},
        {loopback, false},
        {tap, false},
        {bridge, false},
        {vlan, false},
        {facts("veth12ab", true), false},
        {facts("docker0", true), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isPhysicalInterface(c.facts), c.counts) << c.facts.name;
}
