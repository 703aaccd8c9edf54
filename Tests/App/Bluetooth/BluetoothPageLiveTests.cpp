// The Bluetooth page's real view on the real BlueZ backends, against python3-dbusmock's bluez5 template on the
// private system bus that scripts/test starts: Connect, a Connect that fails, Disconnect.
#include "Dropdown/UiDriver.hpp"
#include "MonitorRig.hpp"
#include "QmlHarness.hpp"
#include "QmlSetup.hpp"
#include "Support/BlueZMock.hpp"
#include "Support/FakeAppearance.hpp"
#include "Support/ViewRig.hpp"
#include "TavrixKit/Platform/Linux/LinuxBluetoothControl.hpp"
#include "Theme.hpp"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

using namespace tavrix;
using namespace tavrix::app;
using namespace std::chrono_literals;

namespace {

// Several items can share an object name, so hidden ones are passed over. Null means that no such
// item is showing, which the test uses to tell which of the two buttons is on the page; wait for
// an item before clicking it.
QQuickItem* visibleItem(QQuickItem* root, const QString& name) {
    const auto found = test::findItems(root, [&](QQuickItem* i) { return i->objectName() == name && i->isVisible(); });
    return found.isEmpty() ? nullptr : found.first();
}

void click(QQuickWindow* window, QQuickItem* item) {
    test::pressAndRelease(window, test::centreOf(item));
}

} // namespace

TEST(BluetoothPageLive, connectsFailsAndDisconnectsOnTheBlueZMock) {
    test::BlueZMock bluez;
    if (!bluez.skip().empty()) GTEST_SKIP() << bluez.skip();
    ASSERT_TRUE(bluez.error().empty()) << bluez.error();
    const std::string device = bluez.pairedDevice("AA:BB:CC:DD:EE:01", "Headphones", 0x240418);
    auto mockDevice = sdbus::createProxy(bluez.connection(), "org.bluez", device);
    // Sets the property that the next refresh will read. The mock's methods are replaced by bodies
    // that change nothing, so the test has to move the device's state itself.
    auto setConnected = [&](bool on) {
        mockDevice->callMethod("UpdateProperties")
            .onInterface("org.freedesktop.DBus.Mock")
            .withArguments("org.bluez.Device1",
                           std::map<std::string, sdbus::Variant>{{"Connected", sdbus::Variant(on)}});
    };
    // The code is the Python body of the mock's Connect: a raise makes the call fail, and an empty
    // body makes it succeed without any effect.
    auto replaceConnect = [&](const std::string& code) {
        mockDevice->callMethod("AddMethod")
            .onInterface("org.freedesktop.DBus.Mock")
            .withArguments("org.bluez.Device1", "Connect", "", "", code);
    };

    test::MonitorRig rig;
    // Declared before the monitor, which keeps a pointer to it and must be destroyed first.
    platform::LinuxBluetoothControl control(5s);
    auto services = rig.liveServices();
    services.readBluetooth = [] { return BluetoothReader::read(); };
    services.bluetoothControl = &control;
    Monitor monitor(services);

    // Collects messages over the whole life of the view, including its teardown, since the check
    // comes after the inner scope has closed.
    test::MessageCollector messages;
    {
        test::ViewRig view([](platform::FakeAppearance& a) { a.setAnimationsEnabled(false); });
        test::ViewHost host(view.engine);
        ASSERT_TRUE(host.load(QStringLiteral("qrc:/qt/qml/Tavrix/UI/BluetoothPage.qml"),
                              {{"monitor", QVariant::fromValue(&monitor)}}));
        host.render(20);
        // Two clocks are at work. D-Bus answers need real time, so the deadline is 15 real
        // seconds; the model's delay runs on the virtual scheduler, so each round moves that by
        // 0.1 s and ten rounds cover the 1 s wait. done() is asked once more at the end, so a
        // condition met in the last round still counts.
        auto until = [&](const std::function<bool()>& done) {
            auto deadline = std::chrono::steady_clock::now() + 15s;
            while (!done() && std::chrono::steady_clock::now() < deadline) {
                rig.scheduler.advance(0.1); // the model refreshes 1 s (virtual) after an attempt
                test::pump(20);
            }
            return done();
        };
        QObject* model = host.root()->findChild<QObject*>(QStringLiteral("bluetoothModel"));
        // pairedRows is a list of rows, each a list of cells; this reads the first cell of the
        // first row. It is empty once the device has left the paired list.
        auto subtitle = [&] {
            auto rows = model->property("state").toMap().value("pairedRows").toList();
            return rows.isEmpty() ? QString() : rows[0].toList()[0].toMap().value("subtitle").toString();
        };
        // The button appears only after the first refresh has brought the paired device.
        ASSERT_TRUE(until([&] { return visibleItem(host.root(), "connectButton") != nullptr; }));

        // A Connect that BlueZ refuses.
        replaceConnect("raise dbus.exceptions.DBusException('failed', name='org.bluez.Error.Failed')");
        click(host.window(), visibleItem(host.root(), "connectButton"));
        ASSERT_TRUE(until([&] { return subtitle() == QStringLiteral("Couldn’t connect. Is it on and nearby?"); }));

        // A Connect that works: the device joins the grid.
        replaceConnect("");
        // The property is set before the click so that the refresh after the attempt finds the
        // device connected. Nothing is pumped in between, so the page still shows its Connect
        // button when the click looks for it.
        setConnected(true);
        click(host.window(), visibleItem(host.root(), "connectButton"));
        ASSERT_TRUE(until([&] { return visibleItem(host.root(), "disconnectButton") != nullptr; }));
        EXPECT_EQ(visibleItem(host.root(), "connectButton"), nullptr);

        // Disconnect (the mock's own refuses a device that its properties already show apart).
        mockDevice->callMethod("AddMethod")
            .onInterface("org.freedesktop.DBus.Mock")
            .withArguments("org.bluez.Device1", "Disconnect", "", "", "");
        // The same order as for Connect: the state first, then the click, then the refresh that
        // reads it.
        setConnected(false);
        click(host.window(), visibleItem(host.root(), "disconnectButton"));
        ASSERT_TRUE(until([&] { return visibleItem(host.root(), "connectButton") != nullptr; }));
        // The earlier failure must not come back with the device; the successful attempt has
        // cleared it.
        EXPECT_NE(subtitle(), QStringLiteral("Couldn’t connect. Is it on and nearby?"));
    }
    // The shared theme is cleared only after the view and its engine are gone.
    Theme::setShared(nullptr);
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
}
