/*
 * Checks how the memory of the alert rules is written as JSON, read back, kept in the settings and
 * pruned. Most tests fill a Memory by hand, send it through encode and decode or through save and
 * load, and compare the result with the original. The two ways of reading differ on bad input:
 * decode returns an empty optional, while load falls back to an empty Memory. The pruning test
 * goes through AlertRules with a virtual clock, so the ages of its entries are exact.
 */
#include "Support/VirtualClock.hpp"
#include "TavrixKit/Alerts/AlertRules.hpp"
#include "TavrixKit/Settings/SettingsStore.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace tavrix;
using Memory = AlertRules::Memory;
using nlohmann::json;

namespace {

// Takes the same number that the JSON holds: since2001(42) is written as 42.0, so the tests can
// compare encoded dates with bare numbers.
WallTime since2001(double seconds) {
    return wallTimeFromReferenceDate(seconds);
}

} // namespace

TEST(AlertRulesMemory, emptyMemoryEncodesAsEmptyMembersAndDecodesBack) {
    Memory empty;
    auto text = empty.encode();
    // Comparing parsed values leaves member order free, but an empty "lastSeen" would make the two
    // objects unequal.
    EXPECT_EQ(json::parse(text), json::parse(R"({"lastFired":{},"active":[]})"));
    // Parsing ignores white space between tokens, so the compact form needs this check of its own.
    EXPECT_EQ(text.find(' '), std::string::npos);
    EXPECT_EQ(Memory::decode(text), empty);
}

TEST(AlertRulesMemory, roundTripKeepsKeysAndFractionalDatesSinceTwoThousandOne) {
    Memory memory;
    memory.lastFired["diskFull"] = since2001(789'012'345.5);
    // The path holds a '|', which also joins the parts of a key, so keys must survive as whole
    // strings. The date is negative, before the reference date.
    memory.lastFired["appCPU|/usr/share/applications/a|b.desktop"] = since2001(-12.25);
    memory.lastFired["bluetoothBattery|Ada’s Buds|20"] = since2001(0);
    memory.active = {"diskFull", "appCPU|/usr/share/applications/a|b.desktop"};
    EXPECT_FALSE(json::parse(memory.encode()).contains("lastSeen")); // written only when there is one
    memory.lastSeen["appCPU|/usr/share/applications/a|b.desktop"] = since2001(42);

    auto encoded = json::parse(memory.encode());
    EXPECT_EQ(encoded["lastFired"]["diskFull"], 789'012'345.5);
    EXPECT_EQ(encoded["lastSeen"]["appCPU|/usr/share/applications/a|b.desktop"], 42.0);
    EXPECT_EQ(encoded["lastFired"]["bluetoothBattery|Ada’s Buds|20"], 0.0);
    EXPECT_EQ(Memory::decode(memory.encode()), memory);
    EXPECT_EQ(Memory::fromJSON(memory.toJSON()), memory);

    // Integers, member order and unknown members do not matter; duplicates in "active" collapse.
    auto decoded = Memory::decode(R"({"extra":1,"active":["a","a"],"lastFired":{"a":100}})");
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->active, std::set<std::string>{"a"});
    EXPECT_EQ(decoded->lastFired.at("a"), since2001(100));
}

TEST(AlertRulesMemory, decodingFailsOnMissingMembersWrongTypesAndMalformedText) {
    // Missing members and wrong types come first, then dates out of range, then broken text.
    // "lastSeen" may be absent, but once present it must be an object of numbers like "lastFired".
    // The last text holds the byte 0xff, which UTF-8 does not allow: decode refuses it, while
    // encode replaces such bytes.
    const char* cases[] = {
        R"({"lastFired":{}})",
        R"({"active":[]})",
        R"({})",
        R"([])",
        R"("text")",
        R"({"lastFired":[],"active":[]})",
        R"({"lastFired":{},"active":{}})",
        R"({"lastFired":null,"active":[]})",
        R"({"lastFired":{"a":"1"},"active":[]})",
        R"({"lastFired":{"a":true},"active":[]})",
        R"({"lastFired":{"a":null},"active":[]})",
        R"({"lastFired":{},"active":[1]})",
        R"({"lastFired":{},"active":[null]})",
        R"({"lastFired":{},"active":[],"lastSeen":[]})",
        R"({"lastFired":{},"active":[],"lastSeen":{"a":"1"}})",
        R"({"lastFired":{"a":1e300},"active":[]})", // no clock holds that date
        R"({"lastFired":{"a":-1e300},"active":[]})",
        R"({"lastFired":{"a":1e400},"active":[]})",
        R"({"lastFired":{"a":18446744073709551615},"active":[]})",
        R"({"lastFired":{},"active":[]} x)",
        R"({"lastFired":{},"active":[})",
        "",
        "{\"lastFired\":{},\"active\":[\"\xff\"]}",
    };
    for (const char* text : cases)
        EXPECT_EQ(Memory::decode(text), std::nullopt) << text;
}

TEST(AlertRulesMemory, keysThatAreNotUTF8StillEncode) {
    Memory memory;
    memory.lastFired["appCrashed|bad\xff\xc3name"] = since2001(5);
    memory.active.insert("microphone|\xed\xa0\x80x"); // an encoded surrogate is not UTF-8
    auto decoded = Memory::decode(memory.encode());
    ASSERT_TRUE(decoded);
    // 0xff is never valid and 0xc3 needs a continuation byte that 'n' is not, so each turns into
    // one U+FFFD. The key therefore comes back changed.
    EXPECT_EQ(decoded->lastFired.begin()->first, "appCrashed|bad\uFFFD\uFFFDname");
    EXPECT_EQ(*decoded->active.begin(), "microphone|\uFFFD\uFFFD\uFFFDx");
}

TEST(AlertRulesMemory, loadsAndSavesThroughTheSettingsUnderAlertMemory) {
    auto settings = makeMemorySettingsStore();
    EXPECT_EQ(Memory::load(*settings), Memory{});

    Memory memory;
    memory.lastFired["hotMac"] = since2001(1000);
    memory.active.insert("hotMac");
    memory.save(*settings);
    ASSERT_TRUE(settings->value("alertMemory"));
    EXPECT_TRUE(settings->value("alertMemory")->is_object());
    EXPECT_EQ(Memory::load(*settings), memory);

    // Anything but the structure itself reads as an empty memory, its JSON text included.
    for (json broken : {json(memory.encode()), json::parse(R"({"lastFired":{}})"), json(3), json::array()}) {
        // Each turn overwrites what was stored before, so the empty result comes from refusing
        // this value.
        settings->set("alertMemory", broken);
        EXPECT_EQ(Memory::load(*settings), Memory{}) << broken.dump();
    }
}

TEST(AlertRulesMemory, pruneForgetsFiringsADayOldAndKeepsOpenEpisodes) {
    test::VirtualClock clock;
    auto now = clock.now();
    AlertRules rules({});
    // The border is exact: an age of 86,400 s is forgotten, 86,399.9 s is kept. A date ahead of
    // now counts as young.
    rules.memory.lastFired = {
        {"old", now - std::chrono::seconds(86'400)},
        {"older", now - std::chrono::hours(48)},
        {"young", now - std::chrono::milliseconds(86'399'900)},
        {"future", now + std::chrono::hours(1)},
    };
    // "old" loses its firing and "gone" never had one, yet both stay active: prune drops entries
    // from lastFired without touching this set.
    rules.memory.active = {"old", "gone"};
    rules.prune(now);
    EXPECT_EQ(rules.memory.lastFired.size(), 2u);
    EXPECT_TRUE(rules.memory.lastFired.contains("young"));
    EXPECT_TRUE(rules.memory.lastFired.contains("future"));
    EXPECT_EQ(rules.memory.active, (std::set<std::string>{"old", "gone"}));
}
