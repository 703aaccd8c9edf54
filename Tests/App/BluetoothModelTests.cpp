// The app model's Bluetooth members on the real BlueZ backends, against python3-dbusmock's bluez5 template on
// the private system bus that scripts/test starts.
#include "MonitorRig.hpp"
#include "Support/DBusMock.hpp"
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

// One monitor and one mock serve all three setConnected calls, and their order counts: the second
// drops the connection the first made, and the third asks for an address BlueZ does not have. The
// rig and the control are declared before the monitor, so they are destroyed after it; the
// services hold a bare pointer to the control.
TEST(BluetoothModel, refreshPublishesAndRecordsAndDevicesConnectAndDisconnect) {
    if (!std::getenv("TAVRIX_TEST_SERVICES")) GTEST_SKIP() << "needs the test buses (run under scripts/test)";
    auto connection = sdbus::createSystemBusConnection();
    // The Bluetooth reader's own test serves org.bluez too: wait for it to finish.
    if (!test::DBusMock::waitForNoOwner(*connection, "org.bluez")) GTEST_SKIP() << "org.bluez stays served on the test bus";
    test::DBusMock bluez("--system", "bluez5");
    ASSERT_GT(bluez.pid(), 0);
    ASSERT_TRUE(test::DBusMock::waitForName(*connection, "org.bluez"));
    // waitForName only tells that somebody owns the name. This check tells whether it is this
    // mock, since devices added to another test's mock would mix with that test's own.
    if (!bluez.owns(*connection, "org.bluez")) GTEST_SKIP() << "another test's BlueZ mock took the name";
    auto root = sdbus::createProxy(*connection, "org.bluez", "/");
    std::string adapter;
    root->callMethod("AddAdapter").onInterface("org.bluez.Mock").withArguments("hci0", "Test Computer").storeResultsTo(adapter);
    std::string device;
    root->callMethod("AddDevice").onInterface("org.bluez.Mock").withArguments("hci0", "AA:BB:CC:DD:EE:01", "Headphones").storeResultsTo(device);
    root->callMethod("PairDevice").onInterface("org.bluez.Mock").withArguments("hci0", "AA:BB:CC:DD:EE:01", 0x240418);

    test::MonitorRig rig;
    platform::LinuxBluetoothControl control(5s);
    auto services = rig.services();
    // Posted jobs are queued on the application's thread and run only while pumpUntil handles
    // events. The callbacks below therefore change the test's local variables on the test's own
    // thread, without a lock.
    services.post = [](std::function<void()> job) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(job), Qt::QueuedConnection);
    };
    // The jobs may block on D-Bus, so each gets its own thread and the event loop keeps turning. A
    // thread object destroyed while still joinable would end the process, hence the detach.
    services.background = [](std::function<void()> job) { std::thread(std::move(job)).detach(); };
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
    auto mockDevice = sdbus::createProxy(*connection, "org.bluez", device);
    // This has to come before setConnected: the refresh that follows the connect reads the
    // property, and the device would otherwise still count as disconnected.
    mockDevice->callMethod("UpdateProperties")
        .onInterface("org.freedesktop.DBus.Mock")
        .withArguments("org.bluez.Device1", std::map<std::string, sdbus::Variant>{{"Connected", sdbus::Variant(true)}});
    std::optional<bool> outcome;
    monitor.setConnected(true, headphones, [&](bool ok) { outcome = ok; });
    // The model waits 1 s on its (virtual) clock before it refreshes and answers.
    ASSERT_TRUE(pumpUntil([&] {
        // Each turn moves the virtual clock by 0.1 s, so the wait takes about ten turns once it
        // has begun. The 10 s limit is real time.
        rig.scheduler.advance(0.1);
        return outcome.has_value();
    }, 10s));
    EXPECT_EQ(outcome, true);
    ASSERT_EQ(monitor.bluetooth()->connected.size(), 1u);
    // The test sets no signal strength, so this value can only have come from the mock through the
    // refresh.
    EXPECT_EQ(monitor.bluetooth()->connected[0].rssi, -79);

    outcome.reset();
    monitor.setConnected(false, headphones, [&](bool ok) { outcome = ok; });
    ASSERT_TRUE(pumpUntil([&] {
        rig.scheduler.advance(0.1);
        return outcome.has_value();
    }, 10s));
    EXPECT_EQ(outcome, true);
    EXPECT_TRUE(monitor.bluetoothBusy().empty());

    headphones.address = "00:00:00:00:00:00"; // unknown to BlueZ
    // Without the reset the old answer would still be there, and the loop would stop at its first
    // turn.
    outcome.reset();
    monitor.setConnected(true, headphones, [&](bool ok) { outcome = ok; });
    ASSERT_TRUE(pumpUntil([&] {
        rig.scheduler.advance(0.1);
        return outcome.has_value();
    }, 10s));
    EXPECT_EQ(outcome, false);
}
