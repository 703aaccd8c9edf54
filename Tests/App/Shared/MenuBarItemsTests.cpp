/*
 * Checks which items the menu bar shows for given settings, in which mode and order, how the
 * lowest Bluetooth battery is chosen and worded, and how square icons split and draw their
 * figures. The first tests feed MenuBarItems a settings map or a hand-made snapshot. The later
 * ones pass the fixture snapshot to SquareIcon, and the last draws the icons side by side into one
 * saved sheet.
 */
#include "Fixtures.hpp"
#include "Shared/MenuBarItems.hpp"
#include "QmlHarness.hpp"
#include "TestSettings.hpp"

#include <QDir>
#include <QPainter>

#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::app;

namespace {

// Keeps the order of MenuBarItemId::all(), so the tests compare order as well as presence.
std::vector<std::string> presentItems(const SettingsStore& settings) {
    std::vector<std::string> names;
    for (const auto& item : MenuBarItemId::all())
        if (MenuBarItems::present(item, settings)) names.push_back(item.name());
    return names;
}

BluetoothDevice device(std::string name, std::vector<BluetoothDevice::Battery> batteries) {
    BluetoothDevice d;
    d.name = std::move(name);
    d.batteries = std::move(batteries);
    return d;
}

} // namespace

TEST(MenuBarItems, presenceFollowsSwitchesAndTheCompactStyle) {
    test::MapSettings settings;
    EXPECT_EQ(presentItems(settings),
              (std::vector<std::string>{"sound", "temperature", "network", "memory", "cpu", "main"}));
    settings.set("menuBar.gpu", true);
    settings.set("menuBar.bluetooth", true);
    settings.set("menuBar.cpu", "no"); // not a Bool: the default
    EXPECT_EQ(presentItems(settings), (std::vector<std::string>{"sound", "bluetooth", "gpu", "temperature", "network",
                                                                "memory", "cpu", "main"}));
    settings.set("menuBarStyle", "compact");
    // Compact style hides the metric items and Bluetooth even where their switches are on, but
    // sound still follows its own switch, as the next step shows.
    EXPECT_EQ(presentItems(settings), (std::vector<std::string>{"sound", "main"}));
    settings.set("menuBar.sound", false);
    EXPECT_EQ(presentItems(settings), (std::vector<std::string>{"main"}));
    settings.set("menuBarStyle", "detailed");
    // Going back to the detailed style brings the stored switches back into effect: the eight
    // items from before, less sound, which is still off, make seven.
    EXPECT_EQ(presentItems(settings).size(), 7u);
}

TEST(MenuBarItems, modesOrderAndPages) {
    test::MapSettings settings;
    EXPECT_EQ(MenuBarItems::mode(Metric::cpu, settings), MenuBarItemMode::both);
    EXPECT_EQ(MenuBarItems::mode(Metric::memory, settings), MenuBarItemMode::value);
    settings.set("menuBarMode.cpu", "sparkly");
    settings.set("menuBarMode.gpu", "graph");
    // An unknown word reads as the metric's default, which is both for cpu; it is not an error.
    EXPECT_EQ(MenuBarItems::mode(Metric::cpu, settings), MenuBarItemMode::both);
    EXPECT_EQ(MenuBarItems::mode(Metric::gpu, settings), MenuBarItemMode::graph);
    EXPECT_EQ(MenuBarItems::section(Metric::temperature), Section::cpu);
    EXPECT_EQ(MenuBarItems::section(Metric::network), Section::network);
    EXPECT_EQ(MenuBarItems::menuBarOrder().front(), Metric::cpu);
    EXPECT_EQ(MenuBarItems::menuBarOrder().back(), Metric::power);
}

TEST(MenuBarItems, lowestBatteryAmongConnectedDevices) {
    using B = BluetoothDevice::Battery;
    BluetoothSnapshot s;
    EXPECT_FALSE(MenuBarItems::lowest(std::nullopt));
    // No snapshot and a snapshot without connected devices give the same answer: no lowest
    // battery.
    EXPECT_FALSE(MenuBarItems::lowest(s));
    EXPECT_EQ(MenuBarItems::bluetoothDescription(MenuBarItems::lowest(s)), "Bluetooth, nothing connected");

    // A connected device that reports no battery is passed over, not counted as zero.
    s.connected = {device("Keyboard", {}), device("Phones", {B{"Battery", 80}})};
    auto l = MenuBarItems::lowest(s);
    ASSERT_TRUE(l);
    EXPECT_EQ(l->device.name, "Phones");
    EXPECT_EQ(MenuBarItems::bluetoothDescription(l), "Phones battery 80 percent");

    // On a tie the device connected first in the list wins, so the choice does not depend on
    // anything but the order.
    s.connected = {device("A", {B{"Battery", 40}}), device("B", {B{"Battery", 40}})};
    EXPECT_EQ(MenuBarItems::lowest(s)->device.name, "A");

    // A case counts when it is the only battery the device reports.
    s.connected = {device("Buds", {B{"Case", 60}})};
    EXPECT_EQ(MenuBarItems::lowest(s)->percent, 60);
}

TEST(SquareIcon, figuresSplitIntoNumberAndUnit) {
    LiveSnapshot s = test::fixtureSnapshot();
    // The step between units is 1024: 1.5 × 1048576 bytes reads "1.5", while steps of 1000 would
    // give about 1.57.
    s.networkInPerSecond = 1.5 * 1048576;
    DisplayUnits units;
    using P = std::pair<std::string, std::string>;
    EXPECT_EQ(SquareIcon::figureLines(Metric::cpu, s, units), P("32", "%"));
    EXPECT_EQ(SquareIcon::figureLines(Metric::memory, s, units), P("8.5", "GB"));
    EXPECT_EQ(SquareIcon::figureLines(Metric::temperature, s, units), P("86", "°C"));
    EXPECT_EQ(SquareIcon::figureLines(Metric::network, s, units), P("1.5", "M↓"));
    // With no reading the number is a dash and the unit is empty, so no unit stands alone.
    EXPECT_EQ(SquareIcon::figureLines(Metric::memory, LiveSnapshot{}, units), P("–", ""));
    // Either flag alone gives white ink; black needs both to be false.
    EXPECT_EQ(trayInk(true, false), QColor(Qt::white));
    EXPECT_EQ(trayInk(false, true), QColor(Qt::white));
    EXPECT_EQ(trayInk(false, false), QColor(Qt::black));
}

TEST(SquareIcon, picturesOfTheSquareForms) {
    const QString folder = test::screenshotFolder() + "/menubar";
    QDir().mkpath(folder);
    LiveSnapshot s = test::fixtureSnapshot();
    s.networkInPerSecond = 1.5 * 1048576;
    std::vector<GraphPoint> history;
    // Gives 61 points one second apart, with values swinging between 0.1 and 0.9 so that the curve
    // stays within 0 to 1.
    for (int i = 0; i <= 60; ++i)
        history.push_back({wallTimeFromSeconds1970(1000 + i), 0.5 + 0.4 * std::sin(i / 5.0)});
    std::vector<QImage> images;
    for (Metric m : Metric::allCases) {
        images.push_back(SquareIcon::metric(m, MenuBarItemMode::value, s, history, {}, Qt::black));
        images.push_back(SquareIcon::metric(m, MenuBarItemMode::graph, s, history, {}, Qt::black));
    }
    images.push_back(SquareIcon::symbol("cpu", Qt::black));
    images.push_back(SquareIcon::strain("91%"));
    images.push_back(SquareIcon::device("headphones", 80, Qt::black));
    // Each icon gets a 48-pixel cell: 44 for the picture and 2 on either side, so icon 3 starts at
    // 3 × 48 + 2 = 146.
    QImage sheet(QSize(static_cast<int>(images.size()) * 48, 48), QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(236, 236, 236));
    QPainter p(&sheet);
    for (std::size_t i = 0; i < images.size(); ++i) {
        EXPECT_EQ(images[i].size(), QSize(44, 44));
        int inked = 0;
        // Counts pixels that are not fully transparent. More than 20 of the 1936 must be, so an
        // icon that draws nothing fails.
        for (int y = 0; y < 44; ++y)
            for (int x = 0; x < 44; ++x) inked += qAlpha(images[i].pixel(x, y)) > 0;
        EXPECT_GT(inked, 20) << i;
        QImage plain = images[i];
        // drawImage scales by the pixel ratio: at a ratio of 2 the 44 pixels would cover only 22
        // on the sheet. Setting it to 1 on a copy keeps them one to one.
        plain.setDevicePixelRatio(1);
        p.drawImage(static_cast<int>(i) * 48 + 2, 2, plain);
    }
    p.end();
    sheet.save(folder + "/square-forms.png");
}
