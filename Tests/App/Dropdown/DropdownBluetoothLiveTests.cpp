// The dropdown's Bluetooth page on the real BlueZ reader, against python3-dbusmock's bluez5 template on the
// private system bus that scripts/test starts.
#include "Dropdown/DropdownModel.hpp"
#include "Dropdown/UiDriver.hpp"
#include "MonitorRig.hpp"
#include "QmlHarness.hpp"
#include "QmlSetup.hpp"
#include "Support/BlueZMock.hpp"
#include "Support/FakeAppearance.hpp"
#include "Support/ViewRig.hpp"
#include "TavrixKit/Readers/BluetoothReader.hpp"
#include "Theme.hpp"

#include <QQmlEngine>
#include <QQuickItem>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace tavrix;
using namespace tavrix::app;
using namespace std::chrono_literals;

TEST(DropdownBluetoothLive, aConnectedDeviceAt18PercentShowsOrange) {
    test::BlueZMock bluez;
    // A skip reason ends the test as skipped, while an error from the mock fails it, so the two
    // are looked at separately and in this order.
    if (!bluez.skip().empty()) GTEST_SKIP() << bluez.skip();
    ASSERT_TRUE(bluez.error().empty()) << bluez.error();
    const std::string device = bluez.pairedDevice("AA:BB:CC:DD:EE:18", "Mouse", 0x2580);
    bluez.connect("AA:BB:CC:DD:EE:18");
    // The battery is added to the device's object through the mock's own interface. Percentage is
    // wrapped as a uint8_t because BlueZ declares it as a byte; a plain int would make a variant
    // of another D-Bus type.
    sdbus::createProxy(bluez.connection(), "org.bluez", device)
        ->callMethod("AddProperties")
        .onInterface("org.freedesktop.DBus.Mock")
        .withArguments("org.bluez.Battery1",
                       std::map<std::string, sdbus::Variant>{{"Percentage", sdbus::Variant(std::uint8_t{18})}});

    test::MonitorRig rig;
    auto services = rig.services();
    // Replaces the rig's Bluetooth reading with the real reader, before the monitor is built from
    // these services. The sound, settings and clock stay the rig's.
    services.readBluetooth = [] { return BluetoothReader::read(); };
    Monitor monitor(services);
    monitor.apply(test::MonitorRig::defaultSnapshot(SampleDetail::full));
    monitor.viewAppeared(Monitor::compact);
    DropdownModel::setSharedStore(rig.settings.get());
    rig.settings->set("dropdownTab", "bluetooth");

    test::MessageCollector messages;
    {
        // With animations off, the text has its final colour by the time it is compared after a
        // scheme change.
        test::ViewRig view([](platform::FakeAppearance& a) { a.setAnimationsEnabled(false); });
        test::ViewHost host(view.engine);
        ASSERT_TRUE(host.load(QStringLiteral("qrc:/qt/qml/Tavrix/UI/DropdownView.qml"),
                              {{"monitor", QVariant::fromValue(&monitor)}, {"maximumHeight", 4000}}));
        host.render(20);
        QQuickItem* percent = nullptr;
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        // The limit runs on the real clock, as the D-Bus answers take real time, while the refresh
        // loop runs on the rig's virtual one. An item that exists but is hidden counts as not
        // found, so the loop goes on.
        while (!percent && std::chrono::steady_clock::now() < deadline) {
            rig.scheduler.advance(1); // the page's refresh loop
            test::pump(20);
            percent = test::findItem(host.root(), QStringLiteral("devicePercent"));
            if (percent && !percent->isVisible()) percent = nullptr;
        }
        ASSERT_NE(percent, nullptr) << "the device's battery is not shown";
        EXPECT_EQ(percent->property("text").toString(), QStringLiteral("18%"));
        for (bool dark : {false, true}) {
            view.appearance.setColorScheme(dark ? platform::ColorScheme::dark : platform::ColorScheme::light);
            test::pump(20);
            EXPECT_EQ(percent->property("color").value<QColor>(), dark ? QColor(0xFF9F45) : QColor(0xE0782A));
        }
    }
    // The shared store points into the rig, which ends with this test, so the pointer is cleared
    // first.
    DropdownModel::setSharedStore(nullptr);
    Theme::setShared(nullptr);
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
}
