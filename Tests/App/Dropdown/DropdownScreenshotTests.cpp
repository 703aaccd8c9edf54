/*
 * Draws the dropdown's real QML view from made-up readings and saves 16 states of it as PNG files,
 * in light and in dark. The helpers build the snapshots, and feed() plays a run of samples into a
 * monitor so that its graphs have a history. The test walks a table of states, setting up a new
 * rig for each picture before the view loads, while the QML engine and the fake windows are shared
 * by all. The pictures are not compared with earlier ones: a test failure comes from loading, the
 * width, saving or a collected message.
 */
#include "Dropdown/DropdownModel.hpp"
#include "Dropdown/FakeWindows.hpp"
#include "Dropdown/UiDriver.hpp"
#include "Fixtures.hpp"
#include "MonitorRig.hpp"
#include "QmlHarness.hpp"
#include "QmlSetup.hpp"
#include "Support/FakeAppearance.hpp"
#include "Support/ViewRig.hpp"
#include "Theme.hpp"

#include <QIcon>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <cmath>
#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::app;

namespace {

/// A desktop: no battery, mains power, a muted output and a disk that reports no blocks.
LiveSnapshot desktop() {
    LiveSnapshot s = test::fixtureSnapshot();
    s.battery.reset();
    s.systemWatts = 48.2;
    s.diskAvailable = 0;
    s.diskCapacity = 0;
    s.fanRPM = {950};
    AudioOutput speakers{1, "Built-in Audio Analog Stereo", "speakers", AudioOutput::Transport::builtIn};
    AudioOutput phones{2, "External Headphones", "phones", AudioOutput::Transport::usb};
    s.sound->outputs = {speakers, phones};
    s.sound->output = phones;
    s.sound->isMuted = true;
    return s;
}

/// The busy laptop, charging, with a flagged app.
LiveSnapshot laptop() {
    LiveSnapshot s = test::fixtureSnapshot();
    // The fixture must have a battery, a sound reading and at least two apps, because this
    // function reaches into them without a check.
    s.battery->isCharging = true;
    s.battery->onExternalPower = true;
    s.apps[1].flag = "Not responding";
    AudioOutput speakers{1, "MacBook Pro Speakers", "speakers", AudioOutput::Transport::builtIn};
    s.sound->outputs = {speakers};
    s.sound->output = speakers;
    return s;
}

// Covers the awkward lists: a device with three batteries, one with none, two connected devices of
// the same name and two identical paired ones. Switched off, the lists stay filled, so that
// picture shows what the page does with them.
BluetoothSnapshot devices(bool on) {
    BluetoothSnapshot b;
    b.isOn = on;
    BluetoothDevice buds;
    buds.name = "Buds";
    buds.batteries = {{"Left", 80}, {"Right", 18}, {"Case", 60}};
    BluetoothDevice keyboard;
    keyboard.name = "Keyboard";
    BluetoothDevice mouse;
    mouse.name = "Keyboard"; // a second device of the same name
    mouse.batteries = {{"Battery", 64}};
    b.connected = {buds, keyboard, mouse};
    BluetoothDevice paired;
    paired.name = "Speaker";
    b.paired = {paired, paired};
    return b;
}

/// Forty seconds of samples ending in `last`, so the graphs have a line to draw.
void feed(test::MonitorRig& rig, const LiveSnapshot& last) {
    // Runs from the oldest sample to the newest, one second apart, so the monitor gets them in
    // order of time.
    for (int i = 40; i >= 1; --i) {
        LiveSnapshot s = last;
        s.date = last.date - std::chrono::seconds(i);
        // Stays between 0.1 and 0.9, so the CPU's user share, for one, moves between 0.13 and
        // 0.37. Readings the snapshot lacks stay missing instead of being made up.
        double wave = 0.5 + 0.4 * std::sin(i / 5.0);
        if (s.cpu) s.cpu->user = 0.1 + 0.3 * wave;
        if (s.gpu) s.gpu->device = 0.2 + 0.5 * wave;
        if (s.cpuTemperature) *s.cpuTemperature = 60 + 25 * wave;
        if (s.systemWatts) *s.systemWatts = 8 + 10 * wave;
        s.diskReadPerSecond = 4e6 * wave;
        s.networkInPerSecond = 3e6 * wave;
        s.networkOutPerSecond = 4e5 * (1 - wave);
        rig.monitor->apply(std::move(s));
    }
    // The unchanged snapshot goes in last, so the current figures are its own and not the wave's.
    rig.monitor->apply(last);
}

} // namespace

TEST(DropdownScreenshots, everyPageInBothAppearances) {
    // The fixture icons are searched before the system's, and the theme is fixed, so the pictures
    // don't follow the icon theme of the desktop they are made on.
    QIcon::setThemeSearchPaths(QStringList{QStringLiteral(TAVRIX_APP_FIXTURES "/icons")} + QIcon::themeSearchPaths());
    QIcon::setThemeName(QStringLiteral("hicolor"));
    test::MessageCollector messages;
    const QString folder = test::screenshotSubfolder(QStringLiteral("dropdown"));
    {
        test::ViewRig view;
        test::FakeWindows windows;

        // A row without a snapshot leaves the monitor with none, the loading state. That differs
        // from "overview-empty", which applies a snapshot with nothing filled in.
        struct Shot {
            const char* name;
            std::function<LiveSnapshot()> snapshot; // none: no snapshot yet
            const char* tab;
            const char* style;
            std::function<void(test::MonitorRig&)> extra;
        } shots[] = {
            {"loading", nullptr, "overview", "cards", {}},
            {"overview-cards", laptop, "overview", "cards", {}},
            {"overview-list", laptop, "overview", "list", {}},
            {"overview-empty", [] { return LiveSnapshot{}; }, "overview", "cards", {}},
            {"cpu", laptop, "cpu", "cards", {}},
            {"memory", laptop, "memory", "cards", {}},
            {"gpu", laptop, "gpu", "cards", {}},
            {"power", laptop, "power", "cards", {}},
            {"power-desktop", desktop, "power", "cards", {}},
            {"disk", desktop, "disk", "cards", {}},
            {"network", laptop, "network", "cards", {}},
            {"sound", desktop, "sound", "cards", {}},
            {"bluetooth", laptop, "bluetooth", "cards",
             [](test::MonitorRig& rig) { rig.bluetoothReading = devices(true); }},
            {"bluetooth-off", laptop, "bluetooth", "cards",
             [](test::MonitorRig& rig) { rig.bluetoothReading = devices(false); }},
            {"bluetooth-no-service", laptop, "bluetooth", "cards",
             [](test::MonitorRig& rig) {
                 // A missing service is a reading with `missing` set, not the absence of a
                 // reading.
                 rig.bluetoothReading = BluetoothSnapshot{};
                 rig.bluetoothReading->missing = BluetoothMissing::service;
             }},
            {"toast", laptop, "cpu", "cards",
             [](test::MonitorRig& rig) { rig.monitor->show("Editor quit \xC2\xB7 2.1 GB freed"); }},
        };
        for (const auto& shot : shots) {
            for (bool dark : {false, true}) {
                view.appearance.setColorScheme(dark ? platform::ColorScheme::dark : platform::ColorScheme::light);
                // A new rig for each picture keeps samples, settings and the toast from carrying
                // over into the next one.
                test::MonitorRig rig;
                rig.build();
                DropdownModel::setSharedStore(rig.settings.get());
                rig.settings->set("dropdownTab", shot.tab);
                rig.settings->set("dropdownStyle", shot.style);
                if (shot.snapshot) feed(rig, shot.snapshot());
                rig.monitor->viewAppeared(Monitor::compact);
                // Runs once the monitor has its samples and a visible view, but before the QML
                // loads, so the Bluetooth reading or toast is there from the start.
                if (shot.extra) shot.extra(rig);
                test::ViewHost host(view.engine);
                ASSERT_TRUE(host.load(QStringLiteral("qrc:/qt/qml/Tavrix/UI/DropdownView.qml"),
                                      {{"monitor", QVariant::fromValue(rig.monitor.get())},
                                       {"windows", QVariant::fromValue(static_cast<QObject*>(&windows))},
                                       {"maximumHeight", 4000}}))
                    << shot.name;
                QImage image = host.render(300);
                // The width must be the same in all states, however little or much a page has to
                // show.
                EXPECT_EQ(host.root()->width(), 372) << shot.name;
                EXPECT_TRUE(image.save(
                    QStringLiteral("%1/%2-%3.png").arg(folder, QLatin1String(shot.name), dark ? "dark" : "light")));
                // The store belongs to this turn's rig, so the shared pointer is cleared before
                // the rig goes at the end of the loop body.
                DropdownModel::setSharedStore(nullptr);
            }
        }
    }
    Theme::setShared(nullptr);
    // Looked at after the block above has closed, so messages logged while the views and the
    // engine are torn down count too.
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
}
