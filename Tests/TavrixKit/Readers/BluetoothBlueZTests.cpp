// The Linux Bluetooth backend against BlueZ's D-Bus interfaces, served by python3-dbusmock's bluez5 template on
// the private system bus that scripts/test starts.
#include "Support/BlueZMock.hpp"
#include "TavrixKit/Platform/Linux/LinuxBluetooth.hpp"
#include "TavrixKit/Readers/BluetoothReader.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include <sdbus-c++/sdbus-c++.h>
#include <signal.h>

namespace tavrix {
namespace {

using namespace std::chrono_literals;
using Properties = std::map<std::string, sdbus::Variant>;

// The mock serves this interface beside the BlueZ ones; its methods set properties from the test's
// side, such as the icon and battery level.
constexpr const char* kDBusMockInterface = "org.freedesktop.DBus.Mock";

/// The off snapshot of a machine that lacks `what`.
BluetoothSnapshot lacking(BluetoothMissing what) {
    // The other fields keep their defaults, so comparing with this also proves that no device,
    // name or flag was filled in.
    BluetoothSnapshot snapshot;
    snapshot.missing = what;
    return snapshot;
}

// Asks the bus daemon rather than BlueZ. The daemon answers even when nobody owns the name, and
// the question does not start the service as a call to it could.
bool bluezOnBus(sdbus::IConnection& connection) {
    auto bus = sdbus::createProxy(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus");
    bool owned = false;
    bus->callMethod("NameHasOwner")
        .onInterface("org.freedesktop.DBus")
        .withArguments("org.bluez")
        .storeResultsTo(owned);
    return owned;
}

TEST(BluetoothBlueZ, readsConnectedAndPairedDevicesFromBlueZ) {
    // Without the test buses this would reach the real system bus and its adapter.
    if (!std::getenv("TAVRIX_TEST_SERVICES")) GTEST_SKIP() << "needs the test buses (run under scripts/test)";

    auto connection = sdbus::createSystemBusConnection();
    // The first check needs a bus without BlueZ, and the mock then has to take that name itself.
    if (bluezOnBus(*connection)) GTEST_SKIP() << "org.bluez is already served on the test bus";
    auto snapshot = BluetoothReader::read();
    ASSERT_TRUE(snapshot) << "no BlueZ: an off snapshot";
    EXPECT_EQ(*snapshot, lacking(BluetoothMissing::service));

    // Starting without an adapter gives the middle state: the service answers but has no
    // controller to offer. The adapter follows later, on the same mock.
    test::BlueZMock mock(test::BlueZMock::Start::withoutAdapter);
    if (!mock.skip().empty()) GTEST_SKIP() << mock.skip();
    ASSERT_TRUE(mock.error().empty()) << mock.error();

    snapshot = BluetoothReader::read();
    ASSERT_TRUE(snapshot) << "BlueZ without an adapter: an off snapshot";
    EXPECT_EQ(*snapshot, lacking(BluetoothMissing::adapter));

    const std::string adapterPath = mock.addAdapter();
    // The mock's device() takes just an address and an alias, so the icon, from which the kind is
    // read, is set afterwards. The returned proxy matters only to a caller that changes the device
    // further.
    auto addDevice = [&](const std::string& address, const std::string& alias, const std::string& icon) {
        auto device = sdbus::createProxy(*connection, "org.bluez", mock.device(address, alias));
        device->callMethod("UpdateProperties")
            .onInterface(kDBusMockInterface)
            .withArguments("org.bluez.Device1", Properties{{"Icon", sdbus::Variant(icon)}});
        return device;
    };

    auto headphones = addDevice("AA:BB:CC:DD:EE:01", "Studio Headphones", "audio-headphones");
    mock.pair("AA:BB:CC:DD:EE:01", 0x240418);
    mock.connect("AA:BB:CC:DD:EE:01");
    // The battery lives on an interface the device does not have yet, so it is added rather than
    // updated. The variant carries its exact D-Bus type, hence the explicit byte.
    headphones->callMethod("AddProperties")
        .onInterface(kDBusMockInterface)
        .withArguments("org.bluez.Battery1", Properties{{"Percentage", sdbus::Variant(std::uint8_t{80})}});

    addDevice("AA:BB:CC:DD:EE:02", "Desk\tKeyboard", "input-keyboard"); // a control character becomes a space
    mock.pair("AA:BB:CC:DD:EE:02", 0x2540);
    addDevice("AA:BB:CC:DD:EE:03", "Speaker Next Door", "audio-card"); // seen, never paired: not listed

    snapshot = BluetoothReader::read();
    ASSERT_TRUE(snapshot);
    EXPECT_TRUE(snapshot->isOn);
    EXPECT_EQ(snapshot->missing, BluetoothMissing::nothing);
    EXPECT_FALSE(snapshot->isDiscoverable);
    ASSERT_EQ(snapshot->connected.size(), 1u);
    // The test sets no signal strength, so -79 is what the mocked device reports by itself; the
    // same value shows up on the keyboard below.
    EXPECT_EQ(snapshot->connected[0],
              (BluetoothDevice{"Studio Headphones", "Headphones", {{"Battery", 80}}, "AA:BB:CC:DD:EE:01", -79}));
    EXPECT_EQ(snapshot->connected[0].lowestBattery(), (BluetoothDevice::Battery{"Battery", 80}));
    ASSERT_EQ(snapshot->paired.size(), 1u);
    EXPECT_EQ(snapshot->paired[0], (BluetoothDevice{"Desk Keyboard", "Keyboard", {}, "AA:BB:CC:DD:EE:02", -79}));

    auto adapter = sdbus::createProxy(*connection, "org.bluez", adapterPath);
    // The two flags are set to opposite values, so a reader that swapped them or derived one from
    // the other would fail.
    adapter->callMethod("UpdateProperties")
        .onInterface(kDBusMockInterface)
        .withArguments("org.bluez.Adapter1",
                       Properties{{"Powered", sdbus::Variant(false)}, {"Discoverable", sdbus::Variant(true)}});
    snapshot = BluetoothReader::read();
    ASSERT_TRUE(snapshot);
    EXPECT_FALSE(snapshot->isOn);
    EXPECT_TRUE(snapshot->isDiscoverable);

    // A service that stops answering costs the caller the time-out, not a hang.
    ASSERT_EQ(::kill(mock.pid(), SIGSTOP), 0);
    // A stopped process keeps its bus name, so the call is delivered and simply never answered.
    // The result is no controller at all, unlike a missing service, which reads as an off
    // snapshot.
    platform::LinuxBluetooth slow(300ms);
    auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(slow.controller());
    // The bound is far above the 300 ms limit to allow for a busy machine. It is an EXPECT because
    // a failed ASSERT would return before SIGCONT and leave the mock stopped.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    ::kill(mock.pid(), SIGCONT);
}

TEST(BluetoothBlueZ, noSystemBusReadsAsAMissingService) {
    const char* saved = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    // Copied because setenv may invalidate the pointer that getenv returned. After this, saved is
    // tested only for null, which tells an unset variable from an empty one.
    const std::string before = saved ? saved : "";
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/tavrix-test/system_bus_socket", 1);
    // The variable is restored before the result is checked, since a failed ASSERT returns at once
    // and would leave later tests with the dead address.
    auto snapshot = BluetoothReader::read();
    if (saved)
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", before.c_str(), 1);
    else
        ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(*snapshot, lacking(BluetoothMissing::service));
}

TEST(BluetoothBlueZ, errorsThatMeanNoService) {
    // The first three mean that nobody owns the name or that starting the service failed. The rest
    // say nothing about absence: a late reply, or an error from a peer that did answer.
    const std::pair<const char*, bool> cases[] = {
        {"org.freedesktop.DBus.Error.ServiceUnknown", true},
        {"org.freedesktop.DBus.Error.NameHasNoOwner", true},
        {"org.freedesktop.DBus.Error.Spawn.ChildExited", true},
        {"org.freedesktop.DBus.Error.NoReply", false}, // slow, not gone
        {"org.freedesktop.DBus.Error.Timeout", false},
        {"org.freedesktop.DBus.Error.UnknownMethod", false},
        {"org.bluez.Error.Failed", false},
    };
    for (const auto& [name, missing] : cases)
        EXPECT_EQ(platform::isServiceMissing(name), missing) << name;
}

} // namespace
} // namespace tavrix
