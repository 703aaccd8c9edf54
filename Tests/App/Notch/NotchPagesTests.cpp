/*
 * Checks the figures behind the opened notch's pages, from plain text helpers up to a page model
 * fed by a monitor. The static helpers are tried on their edge values first, then the row model's
 * in-place updates. The last two tests attach a page to a rig's monitor, after its readings are
 * in, and read the rows that come out. Those rows pass through the same row model, so its rule on
 * repeated ids matters to the page tests as well.
 */
#include "MonitorRig.hpp"
#include "Notch/NotchPageModel.hpp"
#include "Notch/NotchRows.hpp"

#include <QSignalSpy>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace tavrix;
using namespace tavrix::app;

namespace {

QVariantMap row(const QString& id, int value = 0) {
    return {{QStringLiteral("id"), id}, {QStringLiteral("value"), value}};
}

// Reads the ids in model order, so one comparison covers both which rows exist and where they
// stand.
QStringList ids(const NotchRows& rows) {
    QStringList out;
    for (const QVariant& r : rows.rows())
        out << r.toMap().value(QStringLiteral("id")).toString();
    return out;
}

BluetoothDevice device(std::string name, std::vector<BluetoothDevice::Battery> batteries) {
    BluetoothDevice d;
    d.name = std::move(name);
    d.batteries = std::move(batteries);
    return d;
}

} // namespace

TEST(NotchPages, shareTexts) {
    struct Case {
        double share;
        std::string text;
    } cases[] = {{0.125, "13"}, {0.01, "1"},          {0.004, "<1"}, {0.995, "100"},
                 {0.0, "<1"},   {std::nan(""), "<1"}, {1.0, "100"}};
    for (const auto& c : cases)
        EXPECT_EQ(NotchPageModel::shareText(c.share), c.text) << c.share;
}

TEST(NotchPages, listRowsForAHeight) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double height;
        int rows;
    } cases[] = {{71.9, 1}, {72, 2}, {20, 1}, {144, 4}, {0, 1}, {-5, 1}, {std::nan(""), 1}, {inf, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(NotchPageModel::listRows(c.height), c.rows) << c.height;
}

TEST(NotchPages, batteryPillTexts) {
    struct Case {
        std::string label;
        std::int64_t percent;
        std::size_t batteries;
        std::string text;
    } cases[] = {{"Left", 80, 3, "L 80%"},
                 {"Right", 15, 3, "R 15%"},
                 {"Case", 55, 3, "Case 55%"},
                 {"Battery", 20, 1, "20%"},
                 {"Left", 7, 1, "7%"}};
    for (const auto& c : cases)
        EXPECT_EQ(NotchPageModel::pillText(c.label, c.percent, c.batteries), c.text) << c.text;
}

// Rows keep their identity: a new list moves, inserts, removes and updates in place.
TEST(NotchPages, rowsFollowTheirIds) {
    NotchRows rows;
    rows.setRows({row("a"), row("b"), row("c")});
    // The spies are attached after the first fill, so its insertions are not counted below.
    QSignalSpy inserted(&rows, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&rows, &QAbstractItemModel::rowsRemoved);
    QSignalSpy moved(&rows, &QAbstractItemModel::rowsMoved);
    QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&rows, &QAbstractItemModel::modelReset);

    // From a, b, c to c, a, d: b goes, d comes, c moves ahead of a, and a's value turns from 0 to
    // 5. The later 9 is dropped.
    rows.setRows({row("c"), row("a", 5), row("d"), row("a", 9)}); // a repeated id keeps its first row
    EXPECT_EQ(ids(rows), (QStringList{"c", "a", "d"}));
    EXPECT_EQ(rows.rows().at(1).toMap().value("value").toInt(), 5);
    EXPECT_EQ(removed.count(), 1);  // b
    EXPECT_EQ(inserted.count(), 1); // d
    EXPECT_EQ(moved.count(), 1);    // c to the front
    EXPECT_EQ(changed.count(), 1);  // a's value
    EXPECT_EQ(reset.count(), 0);

    // A spy keeps adding up, so the earlier change has to be cleared before counting none.
    changed.clear();
    rows.setRows({row("c"), row("a", 5), row("d")});
    EXPECT_EQ(changed.count(), 0); // nothing new, nothing touched
    rows.setRows({});
    EXPECT_EQ(rows.count(), 0);
}

TEST(NotchPages, morePageFiguresAndDevices) {
    test::MonitorRig rig;
    BluetoothSnapshot bluetooth;
    bluetooth.isOn = true;
    bluetooth.connected = {device("Buds", {{"Left", 80}, {"Right", 15}, {"Case", 55}}),
                           device("Mouse", {{"Battery", 20}}), device("Mouse", {{"Battery", 21}}),
                           device("Keyboard", {}), device("Pad", {{"Battery", 90}})};
    rig.bluetoothReading = bluetooth;
    Monitor& monitor = rig.build();
    monitor.refreshBluetooth();
    NotchPageModel page;
    page.setMonitorObject(&monitor);

    // With no home set, cpu, memory and battery are left out here, as they belong to the default
    // Home.
    EXPECT_EQ(page.others(), (QStringList{"gpu", "disk", "download", "temperature"}));
    page.setHome({"cpu", "gpu"});
    EXPECT_EQ(page.others(), (QStringList{"memory", "battery", "disk", "download", "temperature"}));
    // An unknown name does not leave Home empty: the default three apply again, giving the same
    // list as before.
    page.setHome({"nonsense"});
    EXPECT_EQ(page.others(), (QStringList{"gpu", "disk", "download", "temperature"}));

    ASSERT_TRUE(page.hasDevices());
    const QVariantList devices = page.deviceRows()->rows();
    ASSERT_EQ(devices.size(), 4); // the fifth is left out
    // Two devices of one name keep a row each.
    EXPECT_EQ(devices[1].toMap().value("name"), devices[2].toMap().value("name"));
    // The row model keeps only the first row of a repeated id, so equal ids would make the second
    // Mouse vanish.
    EXPECT_NE(devices[1].toMap().value("id"), devices[2].toMap().value("id"));
    // Flattens a device's pills to their texts, adding " low" to flagged ones, so one list
    // comparison checks order, text and flag.
    auto pills = [&](int i) {
        QStringList out;
        for (const QVariant& p : devices[i].toMap().value("pills").toList())
            out << p.toMap().value("text").toString() + (p.toMap().value("low").toBool() ? " low" : "");
        return out;
    };
    EXPECT_EQ(pills(0), (QStringList{"L 80%", "R 15% low", "Case 55%"}));
    // The low mark includes 20: this Mouse at 20% has it, while the other at 21% does not.
    EXPECT_EQ(pills(1), (QStringList{"20% low"}));
    EXPECT_EQ(pills(2), (QStringList{"21%"}));
    // Keyboard reports no battery and still keeps its row, just without pills.
    EXPECT_TRUE(pills(3).isEmpty());
}

TEST(NotchPages, usingTheMostFitsItsRowsAndScalesAgainstTheShownApps) {
    test::MonitorRig rig;
    rig.make = [](SampleDetail) {
        LiveSnapshot s;
        s.cpu = CPUSnapshot{};
        // Two cores are given so that a processor share of 1.5 is possible; the text shows it as
        // 150%, not divided by the core count.
        s.cpu->perCore = {0.1, 0.1};
        s.memory = MemorySnapshot{};
        s.memory->total = 1000;
        auto app = [](const char* name, double cpu, std::uint64_t memory) {
            const std::string id = std::string("/apps/") + name + ".desktop";
            return AppUsage(AppIdentity{AppIdentity::Kind::app, id}, name, id, cpu, memory, 1);
        };
        s.apps = {app("Big", 1.5, 100), app("Heavy", 0.1, 400), app("Small", 0.01, 10)};
        return s;
    };
    Monitor& monitor = rig.build();
    monitor.apply(rig.make(SampleDetail::full));
    NotchPageModel page;
    page.setMonitorObject(&monitor);

    // 72 / 36 gives two rows, which leaves Small out.
    page.setListHeight(72);
    EXPECT_EQ(page.rowCount(), 2);
    EXPECT_DOUBLE_EQ(page.rowHeight(), 36);
    QVariantList rows = page.usingTheMostRows()->rows();
    ASSERT_EQ(rows.size(), 2);
    const QVariantMap big = rows[0].toMap(), heavy = rows[1].toMap();
    EXPECT_EQ(big.value("name"), "Big");
    EXPECT_EQ(big.value("cpuText"), "150%");
    EXPECT_EQ(big.value("cpuHelp"), "CPU 150.0%");
    // The bar's fraction is full at 1.0 although the figure is 1.5; spread over two cores it would
    // be 0.75.
    EXPECT_DOUBLE_EQ(big.value("cpu").toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(heavy.value("memory").toDouble(), 1.0); // the top among the shown apps only
    // 100 against Heavy's 400 is 0.25; against the total of 1000 it would be 0.1.
    EXPECT_DOUBLE_EQ(big.value("memory").toDouble(), 0.25);

    page.setListHeight(144); // room for four: only three apps, rows stay a quarter high
    EXPECT_EQ(page.usingTheMostRows()->count(), 3);
    // 144 / 4 is 36; dividing by the three apps present would stretch each row to 48.
    EXPECT_DOUBLE_EQ(page.rowHeight(), 36);
    // A height that is not a number falls back to one row, as in the helper above.
    page.setListHeight(std::nan(""));
    EXPECT_EQ(page.usingTheMostRows()->count(), 1);
}
