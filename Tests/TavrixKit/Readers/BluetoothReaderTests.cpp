/*
 * Checks how two kinds of input become a BluetoothSnapshot: profiler JSON given to
 * BluetoothReader::parse, and controller state from a fake given to BluetoothReader::read. The
 * JSON tests use fixture files or wrap small fragments with the helpers, so a case shows just the
 * members that matter while the whole parser still runs. Unreadable input must give an absent
 * snapshot, whereas a readable controller with odd or missing members gives one with defaults. The
 * lowest-battery rule and the mapping from icon to kind are tested on their own, without either
 * source.
 */
#include "TavrixKit/Platform/Linux/LinuxBluetooth.hpp"
#include "TavrixKit/Platform/Linux/LinuxText.hpp"
#include "TavrixKit/Readers/BluetoothReader.hpp"

#include "Support/FakeBluetooth.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrix {
namespace {

using Battery = BluetoothDevice::Battery;

// A missing file records a failure and gives an empty string instead of stopping, since a function
// that returns a value cannot use ASSERT.
std::string fixture(const char* name) {
    auto text = linux_text::readFile(std::string(TAVRIX_FIXTURES) + "/bluetooth/" + name);
    EXPECT_TRUE(text) << name;
    return text.value_or("");
}

/// One controller entry around the given members.
std::string profilerOutput(const std::string& members) {
    // The members go straight between the braces, so callers pass them without an outer pair:
    // "other":1 becomes {"SPBluetoothDataType":[{"other":1}]}.
    return R"({"SPBluetoothDataType":[{)" + members + "}]}";
}

/// One connected device with the given properties.
BluetoothDevice onlyConnected(const std::string& name, const std::string& properties) {
    // The name is pasted in unescaped. A caller that wants a tab must therefore pass the two
    // characters backslash and t, which the JSON parser turns into one.
    auto snapshot =
        BluetoothReader::parse(profilerOutput(R"("device_connected":[{")" + name + R"(":{)" + properties + "}}]"));
    EXPECT_TRUE(snapshot);
    // Guards front(), which is undefined on an empty list. The EXPECT above does not stop the
    // function, so an absent snapshot must be caught here too.
    if (!snapshot || snapshot->connected.size() != 1) {
        ADD_FAILURE() << "expected one connected device";
        return {};
    }
    return snapshot->connected.front();
}

TEST(BluetoothReaderParse, readsControllerConnectedAndPairedDevices) {
    auto snapshot = BluetoothReader::parse(fixture("profiler-typical.json"));
    ASSERT_TRUE(snapshot);
    EXPECT_TRUE(snapshot->isOn);
    EXPECT_FALSE(snapshot->isDiscoverable);

    ASSERT_EQ(snapshot->connected.size(), 2u);
    const auto& buds = snapshot->connected[0];
    EXPECT_EQ(buds,
              (BluetoothDevice{
                  "Studio Buds", "Headphones", {{"Left", 80}, {"Right", 75}, {"Case", 20}}, "AC:90:85:12:34:56", -52}));
    // The case is lowest at 20 but does not count while an earbud reports, so the answer is the
    // right one's 75.
    EXPECT_EQ(buds.lowestBattery(), (Battery{"Right", 75}));
    EXPECT_EQ(snapshot->connected[1],
              (BluetoothDevice{"Travel Mouse", "Mouse", {{"Battery", 65}}, "D0:C0:50:AA:BB:CC", std::nullopt}));

    ASSERT_EQ(snapshot->paired.size(), 2u);
    EXPECT_EQ(snapshot->paired[0],
              (BluetoothDevice{"Desk Keyboard", "Keyboard", {{"Battery", 40}}, "E4:50:EB:01:02:03", std::nullopt}));
    EXPECT_EQ(snapshot->paired[1], (BluetoothDevice{"Pocket Phone", "Phone", {}, "40:CB:C0:99:88:77", std::nullopt}));
    EXPECT_FALSE(snapshot->paired[1].lowestBattery());
}

TEST(BluetoothReaderParse, controllerOffWithoutDeviceLists) {
    auto snapshot = BluetoothReader::parse(fixture("profiler-off.json"));
    ASSERT_TRUE(snapshot);
    // A controller that is off is still a valid answer, so the snapshot is present and its lists
    // are empty.
    EXPECT_EQ(*snapshot, (BluetoothSnapshot{false, {}, {}, false}));
}

TEST(BluetoothReaderParse, outputOfAnotherShapeIsAbsent) {
    // These fail at different depths: no text, no JSON, the wrong outer type, a wrong value under
    // the key, a misspelt key. The last closes the controller entry but not the list or outer
    // object, so nothing is kept from a document that breaks off.
    const std::vector<std::string> outputs = {
        fixture("profiler-empty.json"),
        "",
        "not json",
        "[]",
        R"({"SPBluetoothDataType":{}})",
        R"({"SPBluetoothDataType":"x"})",
        R"({"SPBluetoothDataType":[1]})",
        R"({"SPBluetoothDataTypo":[{}]})",
        R"({"SPBluetoothDataType":[{"controller_properties":{"controller_state":"attrib_on"}})", // cut short
    };
    for (const auto& output : outputs)
        EXPECT_FALSE(BluetoothReader::parse(output)) << output;
}

TEST(BluetoothReaderParse, controllerStates) {
    struct Case {
        std::string properties;
        bool isOn;
        bool isDiscoverable;
    };
    // The two flags default in opposite directions. The controller is on unless its state is
    // exactly "attrib_off", and discoverable only if that value is exactly "attrib_on". Case
    // matters, so "attrib_OFF" reads as on and "attrib_ON" as not discoverable; numbers, booleans
    // and missing members fall to the same defaults.
    const std::vector<Case> cases = {
        {R"("controller_properties":{"controller_state":"attrib_on","controller_discoverable":"attrib_on"})", true,
         true},
        {R"("controller_properties":{"controller_state":"attrib_off","controller_discoverable":"attrib_off"})", false,
         false},
        {R"("controller_properties":{"controller_state":"attrib_OFF","controller_discoverable":"attrib_ON"})", true,
         false},
        {R"("controller_properties":{"controller_state":0,"controller_discoverable":true})", true, false},
        {R"("controller_properties":{})", true, false},
        {R"("controller_properties":"attrib_off")", true, false},
        {R"("other":1)", true, false},
    };
    for (const auto& c : cases) {
        auto snapshot = BluetoothReader::parse(profilerOutput(c.properties));
        ASSERT_TRUE(snapshot) << c.properties;
        EXPECT_EQ(snapshot->isOn, c.isOn) << c.properties;
        EXPECT_EQ(snapshot->isDiscoverable, c.isDiscoverable) << c.properties;
    }
}

TEST(BluetoothReaderParse, deviceListsMustBeListsOfObjects) {
    // One entry that is not an object discards the whole list, so the second case loses its valid
    // mouse too. The snapshot itself survives.
    const std::vector<std::string> lists = {
        R"("device_connected":{"Mouse":{}})",
        R"("device_connected":[{"Mouse":{}}, "Keyboard"])",
        R"("device_connected":"Mouse")",
    };
    for (const auto& list : lists) {
        auto snapshot = BluetoothReader::parse(profilerOutput(list));
        ASSERT_TRUE(snapshot) << list;
        EXPECT_TRUE(snapshot->connected.empty()) << list;
    }

    // Entries whose value is not an object are skipped; the others of the same object stay.
    auto snapshot = BluetoothReader::parse(profilerOutput(R"("device_not_connected":[{"A":{},"B":"x","C":[]}])"));
    ASSERT_TRUE(snapshot);
    ASSERT_EQ(snapshot->paired.size(), 1u);
    // An empty object is enough for a device: the key gives the name and every other field stays
    // empty or absent.
    EXPECT_EQ(snapshot->paired[0], (BluetoothDevice{"A", std::nullopt, {}, std::nullopt, std::nullopt}));
}

TEST(BluetoothReaderParse, propertyValues) {
    struct Case {
        std::string properties;
        BluetoothDevice expected;
    };
    // Expected fields run name, kind, batteries, address, signal strength. A signal must be a
    // string that is a number from end to end, so "-52 dBm" and the JSON number -52 both give
    // none. A battery is read from its digits, so "-5%" gives 5. Values too large for the integer
    // are dropped, not clamped. The main battery comes first even when the other is written before
    // it.
    const std::vector<Case> cases = {
        {R"("device_rssi":"-52")", {"D", {}, {}, {}, -52}},
        {R"("device_rssi":"+7")", {"D", {}, {}, {}, 7}},
        {R"("device_rssi":"strong")", {"D", {}, {}, {}, {}}},
        {R"("device_rssi":"-52 dBm")", {"D", {}, {}, {}, {}}},
        {R"("device_rssi":"99999999999999999999")", {"D", {}, {}, {}, {}}},
        {R"("device_rssi":-52)", {"D", {}, {}, {}, {}}},
        {R"("device_batteryLevelMain":"n/a")", {"D", {}, {}, {}, {}}},
        {R"("device_batteryLevelMain":"99999999999999999999%")", {"D", {}, {}, {}, {}}},
        {R"("device_batteryLevelMain":55)", {"D", {}, {}, {}, {}}},
        {R"("device_batteryLevelMain":"-5%")", {"D", {}, {{"Battery", 5}}, {}, {}}},
        {R"("device_batteryLevel":"30%","device_batteryLevelMain":"31%")",
         {"D", {}, {{"Battery", 31}, {"Battery", 30}}, {}, {}}},
        {R"("device_minorType":7,"device_address":["x"])", {"D", {}, {}, {}, {}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(onlyConnected("D", c.properties), c.expected) << c.properties;

    // The doubled backslashes leave JSON escapes in the text, so the parser produces real tabs and
    // line breaks before the name is tidied.
    EXPECT_EQ(onlyConnected(" \\t Desk Keyboard \\t", "").name, "Desk Keyboard");
    // Control characters become spaces, which are trimmed at the ends like any.
    EXPECT_EQ(onlyConnected("\\nKey\\tboard\\n", "").name, "Key board");
}

TEST(BluetoothDeviceLowestBattery, prefersNonCaseBatteries) {
    struct Case {
        std::vector<Battery> batteries;
        std::optional<Battery> lowest;
    };
    // A case battery wins only when there is nothing else, so 90, 10 and a case at 5 give 10.
    // Among equals the first stays, as with Left and Right both at 40.
    const std::vector<Case> cases = {
        {{}, std::nullopt},
        {{{"Left", 80}, {"Case", 20}}, Battery{"Left", 80}},
        {{{"Case", 15}}, Battery{"Case", 15}},
        {{{"Case", 30}, {"Case", 15}}, Battery{"Case", 15}},
        {{{"Left", 40}, {"Right", 40}}, Battery{"Left", 40}},
        {{{"Battery", 90}, {"Right", 10}, {"Case", 5}}, Battery{"Right", 10}},
    };
    for (const auto& c : cases) {
        BluetoothDevice device{"D", std::nullopt, c.batteries, std::nullopt, std::nullopt};
        EXPECT_EQ(device.lowestBattery(), c.lowest) << c.batteries.size();
    }
}

TEST(BluetoothReaderSnapshot, splitsConnectedAndPairedDevices) {
    test::FakeBluetooth fake;
    // With no state set, the fake has no controller to give, and that reads as absent rather than
    // off.
    EXPECT_FALSE(BluetoothReader::read(fake));

    // Device fields run name, kind, address, signal, battery, connected, paired. The four devices
    // cover each combination of the last two flags.
    fake.state = platform::BluetoothController{
        true,
        false,
        {
            {"Paired Pen", "Pen", "00:00:00:00:00:01", std::nullopt, std::nullopt, false, true},
            {" Headphones\t", "Headphones", "00:00:00:00:00:02", -60, 70, true, true},
            {"Seen Nearby", std::nullopt, "00:00:00:00:00:03", -90, std::nullopt, false, false},
            {"Just Connected", std::nullopt, "00:00:00:00:00:04", std::nullopt, 0, true, false},
        }};
    auto snapshot = BluetoothReader::read(fake);
    ASSERT_TRUE(snapshot);
    // Connected outranks paired, so the headphones appear once, and a device need not be paired to
    // be listed as connected. The one with neither flag is dropped. A battery of 0 is a real
    // reading and stays, unlike an absent one.
    EXPECT_EQ(*snapshot,
              (BluetoothSnapshot{true,
                                 {{"Headphones", "Headphones", {{"Battery", 70}}, "00:00:00:00:00:02", -60},
                                  {"Just Connected", std::nullopt, {{"Battery", 0}}, "00:00:00:00:00:04", {}}},
                                 {{"Paired Pen", "Pen", {}, "00:00:00:00:00:01", std::nullopt}},
                                 false}));

    // A machine without an adapter reads as off, and says so.
    fake.state = platform::BluetoothController{};
    fake.state->missing = platform::BluetoothMissing::adapter;
    // A default snapshot is already off with empty lists, so the reason is all that has to be
    // added.
    BluetoothSnapshot off;
    off.missing = BluetoothMissing::adapter;
    EXPECT_EQ(BluetoothReader::read(fake), off);
}

TEST(BluetoothBlueZKind, readableTypeFromIcon) {
    // The kind is not just the last word of the icon name, as audio-card gives Speaker. With
    // nothing after the dash there is no kind, rather than an empty label.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"audio-headphones", "Headphones"},
        {"audio-headset", "Headset"},
        {"audio-card", "Speaker"},
        {"input-keyboard", "Keyboard"},
        {"input-mouse", "Mouse"},
        {"input-gaming", "Gamepad"},
        {"phone", "Phone"},
        {"computer", "Computer"},
        {"multimedia-player", "Media Player"},
        {"input-pen", "Pen"},
        {"watch", "Watch"},
        {"", std::nullopt},
        {"audio-", std::nullopt},
    };
    for (const auto& [icon, kind] : cases)
        EXPECT_EQ(platform::bluezDeviceKind(icon), kind) << icon;
}

} // namespace
} // namespace tavrix
