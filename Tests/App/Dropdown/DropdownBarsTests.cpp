/*
 * Covers the dropdown's bars from their arithmetic to their pixels. Tables of plain values check
 * the storage fraction, the battery level and the geometry of the sweeping band; the view tests
 * then load the bars into QML and feed them through snapshot handles. A new snapshot set on a
 * handle has to reach the bound items after a pump, and the tests read the outcome from
 * properties, click counts and rendered images. Unlike a still scene, these views start with
 * animations on, because whether the sweep runs is one of the things checked.
 */
#include "Dropdown/UiDriver.hpp"
#include "Fixtures.hpp"
#include "QmlHarness.hpp"
#include "QmlSetup.hpp"
#include "SnapshotHandle.hpp"
#include "Support/FakeAppearance.hpp"
#include "Support/ViewRig.hpp"
#include "Theme.hpp"
#include "Vocabulary/BatteryBar.hpp"
#include "Vocabulary/ChargeFlow.hpp"
#include "Vocabulary/StorageBar.hpp"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <cmath>
#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::app;

// The expected fraction is (capacity - available) / capacity, with the capacity raised to at least
// 1. With 0 and 0 that gives (1 - 0) / 1 = 1, a full volume, instead of a division by zero. With
// 2000 free of 1000 it gives -1, which the label prints as it is while the fill stops at 0.
TEST(DropdownStorageBar, usedFractionNeedsBothFiguresAndCountsAnEmptyCapacityAsOneByte) {
    struct Case {
        const char* name;
        std::optional<std::int64_t> available, capacity;
        std::optional<double> used;
        std::string label;
        double fill;
    } cases[] = {
        {"a quarter free", 250, 1000, 0.75, "75% used", 0.75},
        {"full", 0, 1000, 1.0, "100% used", 1.0},
        {"no free figure", std::nullopt, 1000, std::nullopt, " ", 0},
        {"no capacity figure", 10, std::nullopt, std::nullopt, " ", 0},
        {"a volume reporting no blocks", 0, 0, 1.0, "100% used", 1.0},
        {"a negative capacity", 0, -5, 1.0, "100% used", 1.0},
        {"more free than capacity", 2000, 1000, -1.0, "-100% used", 0},
    };
    for (const auto& c : cases) {
        auto used = StorageBar::used(c.available, c.capacity);
        // Compares optionals, so a missing figure matches nothing but a missing result; it is not
        // the same as 0. The fractions in the table are exact in binary, which makes plain
        // equality sound.
        EXPECT_EQ(used, c.used) << c.name;
        EXPECT_EQ(StorageBar::label(used), c.label) << c.name;
        EXPECT_DOUBLE_EQ(StorageBar::fill(used), c.fill) << c.name;
    }
    EXPECT_EQ(StorageBar::label(0.4449), "44% used");
    EXPECT_DOUBLE_EQ(StorageBar::fill(1.7), 1.0);
    // NaN compares false with everything, so an ordinary clamp would let it through to the bar's
    // width. It has to come out as 0.
    EXPECT_DOUBLE_EQ(StorageBar::fill(std::nan("")), 0);
}

// The rows sit on the edges of the levels: danger up to 15, warning from 16 to 30, good from 31.
// Charging overrides the percentage, so 5 while charging is good, whereas external power alone
// only sets plugged.
TEST(DropdownBatteryBar, levelColourFollowsChargeAndCharging) {
    struct Case {
        std::int64_t percent;
        bool charging, external;
        BatteryBar::Level level;
        bool plugged;
    } cases[] = {
        {15, false, false, BatteryBar::Level::danger, false},
        {16, false, false, BatteryBar::Level::warning, false},
        {30, false, false, BatteryBar::Level::warning, false},
        {31, false, false, BatteryBar::Level::good, false},
        {5, true, true, BatteryBar::Level::good, true},
        {12, false, true, BatteryBar::Level::danger, true}, // plugged, not charging: keeps its level colour
    };
    for (const auto& c : cases) {
        BatterySnapshot b;
        b.percent = c.percent;
        b.isCharging = c.charging;
        b.onExternalPower = c.external;
        EXPECT_EQ(BatteryBar::level(b), c.level) << c.percent;
        EXPECT_EQ(BatteryBar::plugged(b), c.plugged) << c.percent;
    }
    // Percentages outside 0 to 100 are limited for the fill, so 104 draws a full bar and -3 an
    // empty one.
    BatterySnapshot over;
    over.percent = 104;
    EXPECT_DOUBLE_EQ(BatteryBar::fill(over), 1.0);
    over.percent = -3;
    EXPECT_DOUBLE_EQ(BatteryBar::fill(over), 0.0);
}

// A band is its width, its start and its end. At 200 the width is 200 * 0.35 = 70, and it travels
// from -70, just out of sight on the left, to 200, just past the right end. At 68 the product is
// 23.8, so the least width of 24 applies. With no width or no height the band is empty.
TEST(DropdownChargeFlow, bandGeometry) {
    struct Case {
        double width, height;
        ChargeFlow::Band band;
    } cases[] = {
        {200, 16, {70, -70, 200}},
        {68, 16, {24, -24, 68}}, // narrower than 24 / 0.35: the least band
        {40, 16, {24, -24, 40}},
        {0, 16, {}},
        {120, 0, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChargeFlow::band(c.width, c.height), c.band) << c.width << "x" << c.height;
}

namespace {

class DropdownBarsView : public ::testing::Test, public test::ViewRig {
protected:
    void SetUp() override { appearance.setAnimationsEnabled(true); }
    void TearDown() override { Theme::setShared(nullptr); }

    // Builds a fresh snapshot on every call instead of altering one that a handle may already
    // hold. The battery is dereferenced without a check, so the fixture snapshot must contain one.
    static std::shared_ptr<LiveSnapshot> laptop(std::int64_t percent, bool charging, bool external) {
        auto s = std::make_shared<LiveSnapshot>(test::fixtureSnapshot());
        s->battery->percent = percent;
        s->battery->isCharging = charging;
        s->battery->onExternalPower = external;
        return s;
    }
};

// The two snapshots arrive as initial properties, and the bindings pass null until the handle
// holds a valid one. In the last item the MouseArea is declared before the band and so lies
// beneath it: clicks rises only if the band lets the press through.
constexpr const char* kBars = R"(
import QtQuick
import Tavrix.UI
Rectangle {
    id: root
    property var snapshot
    property var emptySnapshot
    property int clicks: 0
    width: 260
    height: column.height + 24
    color: Theme.windowSurface
    Column {
        id: column
        x: 12; y: 12
        width: 236
        spacing: 10
        StorageBar { width: parent.width; height: 24; used: StorageBarFigures.used(root.snapshot && root.snapshot.valid ? root.snapshot : null); color: Theme.colors["metric.disk"] }
        StorageBar { width: parent.width; height: 24; used: StorageBarFigures.used(root.emptySnapshot); color: "steelblue" }
        BatteryBar { objectName: "battery"; width: parent.width; battery: BatteryBarFigures.battery(root.snapshot && root.snapshot.valid ? root.snapshot : null) }
        Item {
            width: parent.width
            height: 20
            MouseArea { anchors.fill: parent; onClicked: root.clicks += 1 }
            ChargeFlow { objectName: "band"; anchors.fill: parent }
        }
    }
}
)";

} // namespace

TEST_F(DropdownBarsView, sweepRunsOnlyWhilePluggedWithMotionAndTakesNoClicks) {
    test::MessageCollector messages;
    // Declared before the host, so the handles outlive the QML scene that keeps plain pointers to
    // them.
    SnapshotHandle snapshot, empty;
    snapshot.setSnapshot(laptop(64, true, true));
    auto none = std::make_shared<LiveSnapshot>();
    empty.setSnapshot(none);
    test::ViewHost host(engine);
    ASSERT_TRUE(host.loadText(
        kBars, {{"snapshot", QVariant::fromValue(&snapshot)}, {"emptySnapshot", QVariant::fromValue(&empty)}}));
    host.render(100);
    QQuickItem* battery = test::findItem(host.root(), "battery");
    ASSERT_NE(battery, nullptr);
    EXPECT_TRUE(battery->property("sweeping").toBool());

    snapshot.setSnapshot(laptop(64, false, false));
    test::pump(20);
    EXPECT_FALSE(battery->property("sweeping").toBool());
    EXPECT_FALSE(battery->property("plugged").toBool());
    // The fill takes its level's colour, again when the level moves.
    auto named = [&](const char* name) { return theme.colors().value(QString::fromLatin1(name)).value<QColor>(); };
    EXPECT_EQ(battery->property("levelColor").value<QColor>(), named("good"));
    // 12 is within the danger range and 64 was good, so the colour must change on an item that is
    // already showing.
    snapshot.setSnapshot(laptop(12, false, false));
    test::pump(20);
    EXPECT_EQ(battery->property("levelColor").value<QColor>(), named("danger"));

    appearance.setAnimationsEnabled(false);
    snapshot.setSnapshot(laptop(64, true, true));
    test::pump(20);
    EXPECT_TRUE(battery->property("plugged").toBool());
    EXPECT_FALSE(battery->property("sweeping").toBool()); // reduce motion: bolt, no band

    QQuickItem* band = test::findItem(host.root(), "band");
    // The bare band still counts as running with animations off. It is the battery bar that holds
    // its sweep back, while the band itself stops when hidden, as checked below.
    EXPECT_TRUE(band->property("running").toBool());
    // A press on the band goes through to what lies under it.
    test::clickAt(host.window(), test::centreOf(band));
    EXPECT_EQ(host.root()->property("clicks").toInt(), 1);
    band->setVisible(false);
    test::pump(20);
    EXPECT_FALSE(band->property("running").toBool());
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
}

TEST_F(DropdownBarsView, sweepStaysInsideItsHostsRoundedCorners) {
    // A band over the left end of a black host with round ends: the corners stay black, the band's
    // middle brightens the host, and nothing is drawn past the host's right end.
    constexpr const char* kHost = R"(
import QtQuick
import Tavrix.UI
Rectangle {
    property alias offset: band.offset
    width: 100; height: 16
    color: "black"
    ChargeFlowBand { id: band; anchors.fill: parent; radius: 8; bandWidth: 40; offset: -8 }
}
)";
    test::MessageCollector messages;
    test::ViewHost host(engine);
    ASSERT_TRUE(host.loadText(kHost));
    QImage image = host.render(50);
    ASSERT_FALSE(image.isNull());
    // The image may have more pixels than the host's 100 units on a high-density screen, so probe
    // points are given in host units and scaled.
    const double scale = image.width() / 100.0;
    // Captures the image by reference, so after the second render the same probe reads the new
    // picture.
    auto brightness = [&](double x, double y) {
        return qGray(image.pixel(static_cast<int>(x * scale), static_cast<int>(y * scale)));
    };
    const QImage zoomed = image.scaled(image.size() * 4);
    zoomed.save(test::screenshotSubfolder(QStringLiteral("dropdown")) + "/charge-band-corner.png");
    // The round has radius 8 and its centre at (8, 8). The point (0.3, 0.3) is about 10.9 away
    // from it, so it lies outside the host's shape and must stay dark.
    EXPECT_LT(brightness(0.3, 0.3), 8);  // top-left corner, outside the round
    EXPECT_LT(brightness(0.3, 15.6), 8); // bottom-left corner
    // The band is 40 wide from -8, so it covers up to 32 with its middle at 12. The probe at 60 is
    // well past it.
    EXPECT_GT(brightness(12, 8), 90);    // the band's bright middle
    EXPECT_LT(brightness(60, 8), 8);     // past the band

    // At the far end the band keeps inside the right round.
    host.root()->setProperty("offset", 80);
    image = host.render(50);
    EXPECT_LT(brightness(99.7, 0.3), 8);
    EXPECT_GT(brightness(99, 8), 8);
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
}

TEST_F(DropdownBarsView, screenshotsInBothAppearances) {
    test::MessageCollector messages;
    SnapshotHandle snapshot, empty;
    // On external power but not charging, at 22: the bar shows as plugged and still keeps its
    // warning colour.
    snapshot.setSnapshot(laptop(22, false, true));
    empty.setSnapshot(std::make_shared<LiveSnapshot>());
    const QString folder = test::screenshotSubfolder(QStringLiteral("dropdown"));
    for (bool dark : {false, true}) {
        appearance.setColorScheme(dark ? platform::ColorScheme::dark : platform::ColorScheme::light);
        test::pump(20);
        // A new host per scheme, loaded after the switch, so each image starts from the right
        // colours. The handles are shared by both.
        test::ViewHost host(engine);
        ASSERT_TRUE(host.loadText(
            kBars, {{"snapshot", QVariant::fromValue(&snapshot)}, {"emptySnapshot", QVariant::fromValue(&empty)}}));
        QImage image = host.render(400);
        EXPECT_TRUE(image.save(folder + (dark ? "/bars-dark.png" : "/bars-light.png")));
    }
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
}

TEST_F(DropdownBarsView, thePowerCardFollowsItsBatteryAndLeavesItAloneWithoutOne) {
    test::MessageCollector messages;
    SnapshotHandle snapshot;
    snapshot.setSnapshot(laptop(64, false, false));
    test::ViewHost host(engine);
    ASSERT_TRUE(host.loadText("import QtQuick\nimport Tavrix.UI\n"
                              "DropdownMetricCard {\n"
                              "    property int batteryChanges: 0\n"
                              "    onBatteryChanged: batteryChanges += 1\n"
                              "    width: 200; height: 98; metric: \"power\"\n"
                              "}",
                              {{"snapshot", QVariant::fromValue(&snapshot)}}));
    host.render(50);
    QQuickItem* card = host.root();
    // Reads the property again on every call, so each check sees the card's current figures and
    // not a copy taken earlier.
    auto shown = [&] { return card->property("battery").toMap(); };
    EXPECT_TRUE(card->property("showsBattery").toBool());
    EXPECT_EQ(shown().value("percent").toInt(), 64);

    // Each turn brings the battery's new figures.
    snapshot.setSnapshot(laptop(30, true, true));
    test::pump(20);
    EXPECT_EQ(shown().value("percent").toInt(), 30);
    EXPECT_TRUE(shown().value("charging").toBool());

    // Without a battery the card shows its graph, and later turns change nothing in it.
    auto none = std::make_shared<LiveSnapshot>(test::fixtureSnapshot());
    none->battery.reset();
    snapshot.setSnapshot(none);
    test::pump(20);
    EXPECT_FALSE(card->property("showsBattery").toBool());
    // Counted after the battery has gone, so the change caused by its loss is not held against the
    // turns that follow.
    const int changes = card->property("batteryChanges").toInt();
    for (int turn = 0; turn < 3; ++turn) {
        // Each turn sets a new object with equal contents, as a live source would, so the handle
        // really receives another snapshot and the card must find nothing new in it.
        snapshot.setSnapshot(std::make_shared<LiveSnapshot>(*none));
        test::pump(20);
    }
    EXPECT_EQ(card->property("batteryChanges").toInt(), changes);

    // A battery that comes back is shown again.
    snapshot.setSnapshot(laptop(80, false, false));
    test::pump(20);
    EXPECT_TRUE(card->property("showsBattery").toBool());
    EXPECT_EQ(shown().value("percent").toInt(), 80);
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
}
