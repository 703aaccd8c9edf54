// The app model's Bluetooth members on the real BlueZ backends, against python3-dbusmock's bluez5 template on
// the private system bus that scripts/test starts.
#include "MonitorRig.hpp"
#include "Support/BlueZMock.hpp"
#include "TavrixKit/Platform/Linux/LinuxBluetoothControl.hpp"
#include "Waiting.hpp"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

using namespace tavrix;
using namespace tavrix::app;
using namespace std::chrono_literals;

namespace {

using test::pumpUntil;

} // namespace

TEST(BluetoothModel, refreshPublishesAndRecordsAndDevicesConnectAndDisconnect) {
    test::BlueZMock bluez;
    if (!bluez.skip().empty()) GTEST_SKIP() << bluez.skip();
    ASSERT_TRUE(bluez.error().empty()) << bluez.error();
    const std::string device = bluez.pairedDevice("AA:BB:CC:DD:EE:01", "Headphones", 0x240418);

    test::MonitorRig rig;
    platform::LinuxBluetoothControl control(5s);
    auto services = rig.liveServices();
    services.readBluetooth = [] { return BluetoothReader::read(); };
    services.bluetoothControl = &control;
    Monitor monitor(services);

    int refreshed = 0;
    monitor.refreshBluetooth([&] { ++refreshed; });
    ASSERT_TRUE(pumpUntil([&] { return refreshed == 1; }, 10s));
    ASSERT_TRUE(monitor.bluetooth());
    ASSERT_EQ(monitor.bluetooth()->paired.size(), 1u);
    EXPECT_TRUE(monitor.bluetooth()->connected.empty());
    EXPECT_EQ(rig.recordedBluetooth.size(), 1u);

    BluetoothDevice headphones = monitor.bluetooth()->paired[0];
    // The mock's Connect only signals the change; its property is set here as BlueZ would set it.
    auto mockDevice = sdbus::createProxy(bluez.connection(), "org.bluez", device);
    mockDevice->callMethod("UpdateProperties")
        .onInterface("org.freedesktop.DBus.Mock")
        .withArguments("org.bluez.Device1", std::map<std::string, sdbus::Variant>{{"Connected", sdbus::Variant(true)}});
    std::optional<bool> outcome;
    monitor.setConnected(true, headphones, [&](bool ok) { outcome = ok; });
    // The model waits 1 s on its (virtual) clock before it refreshes and answers.
    ASSERT_TRUE(pumpUntil(
        [&] {
            rig.scheduler.advance(0.1);
            return outcome.has_value();
        },
        10s));
    EXPECT_EQ(outcome, true);
    ASSERT_EQ(monitor.bluetooth()->connected.size(), 1u);
    EXPECT_EQ(monitor.bluetooth()->connected[0].rssi, -79);

    outcome.reset();
    monitor.setConnected(false, headphones, [&](bool ok) { outcome = ok; });
    ASSERT_TRUE(pumpUntil(
        [&] {
            rig.scheduler.advance(0.1);
            return outcome.has_value();
        },
        10s));
    EXPECT_EQ(outcome, true);
    EXPECT_TRUE(monitor.bluetoothBusy().empty());

    headphones.address = "00:00:00:00:00:00"; // unknown to BlueZ
    outcome.reset();
    monitor.setConnected(true, headphones, [&](bool ok) { outcome = ok; });
    ASSERT_TRUE(pumpUntil(
        [&] {
            rig.scheduler.advance(0.1);
            return outcome.has_value();
        },
        10s));
    EXPECT_EQ(outcome, false);
}
