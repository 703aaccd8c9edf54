/*
 * Checks the figures behind the app's lists, meters, stat grids and sparklines against worked
 * values. Most tests call a pure function with plain numbers and compare the result. The sparkline
 * tests go in two stages: first the geometry that maps time and value to points, then the painted
 * image, read back pixel by pixel. Missing, negative, NaN and oversized input is covered along the
 * way, because the results go straight into widths and texts.
 */
#include "Controls/SparklineLayers.hpp"
#include "Fixtures.hpp"
#include "Model/MacInfo.hpp"
#include "Vocabulary/AppTable.hpp"
#include "Vocabulary/PillsAndMeters.hpp"
#include "Vocabulary/PowerDraw.hpp"
#include "Vocabulary/SparklineGeometry.hpp"
#include "Vocabulary/StatLayout.hpp"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::app;

// The tops start at 0.01 CPU and 1 byte, so an empty list still gives tops above zero. A CPU value
// of 0.004 stays below that floor and leaves it at 0.01, while 2.5 replaces it.
TEST(Figures, usageTopsHaveAFloor) {
    auto withCpuAndMemory = [](double cpu, std::uint64_t memory) {
        return test::app(AppIdentity::Kind::tool, "t", "t", cpu, memory);
    };
    EXPECT_EQ(tops({}), (UsageTops{0.01, 1}));
    EXPECT_EQ(tops({withCpuAndMemory(0.004, 1)}), (UsageTops{0.01, 1}));
    EXPECT_EQ(tops({withCpuAndMemory(0.3, 5), withCpuAndMemory(2.5, 4294967296)}), (UsageTops{2.5, 4294967296}));
}

// The match is made on the identity, not the display name: the tool called "tavrix" has "tavrix"
// as its id, which is not the desktop file path, so it is rejected.
TEST(Figures, onlyOurOwnBundleIsTavrix) {
    AppUsage own = test::app(AppIdentity::Kind::app, "/usr/share/applications/tavrix.desktop", "Tavrix", 0, 0);
    AppUsage other = test::app(AppIdentity::Kind::app, "/usr/share/applications/x.desktop", "X", 0, 0);
    AppUsage tool = test::app(AppIdentity::Kind::tool, "tavrix", "tavrix", 0, 0);
    EXPECT_TRUE(isTavrix(own, "/usr/share/applications/tavrix.desktop"));
    EXPECT_FALSE(isTavrix(other, "/usr/share/applications/tavrix.desktop"));
    EXPECT_FALSE(isTavrix(tool, "/usr/share/applications/tavrix.desktop"));
    EXPECT_FALSE(isTavrix(own, "")); // an unknown own id never matches
}

// The system entry and command line tools get a fixed symbol. A real app yields nullopt, so the
// caller has to find its icon another way.
TEST(Figures, appIconSymbolsForAppsWithoutABundle) {
    EXPECT_EQ(appIconSymbol(AppUsage(AppIdentity::system(), "System", std::nullopt, 0, 0, 1)), "gearshape.2");
    EXPECT_EQ(appIconSymbol(test::app(AppIdentity::Kind::tool, "make", "make", 0, 0)), "terminal");
    EXPECT_EQ(appIconSymbol(test::app(AppIdentity::Kind::app, "/a.desktop", "A", 0, 0)), std::nullopt);
}

TEST(Figures, meterFillIsClampedAndNeverBelowThreePoints) {
    EXPECT_EQ(meterFillWidth(200, 0), 3);
    EXPECT_EQ(meterFillWidth(200, -1), 3);
    EXPECT_EQ(meterFillWidth(200, 0.5), 100);
    EXPECT_EQ(meterFillWidth(200, 1.7), 200);
    // NaN compares false with everything, so an ordinary clamp can let it through. It has to end
    // at the minimum like an empty meter.
    EXPECT_EQ(meterFillWidth(200, std::nan("")), 3);
    EXPECT_EQ(meterFillWidth(0, 0.5), 3);
}

// A normal stat is 128 wide, a wide one 268, with gaps of 12. Four normal stats need 4 × 128 + 3 ×
// 12 = 548, so they share one row at 560 and at exactly 548, and at 500 they are cut into rows of
// three.
TEST(Figures, statRowChoosesOneRowOrRowsOfThree) {
    auto stats = [](std::initializer_list<bool> wide) {
        std::vector<Stat> out;
        for (bool w : wide)
            out.push_back(Stat{"s" + std::to_string(out.size()), "v", w, std::nullopt, std::nullopt});
        return out;
    };
    // Fillers bring a short last row up to three cells, so that rows of the cut layout have equal
    // length: seven stats end in {6, F, F}.
    constexpr int F = StatRowLayout::kFiller;
    EXPECT_EQ(statRowLayout(stats({false, false, false, false}), 560), (StatRowLayout{true, {{0, 1, 2, 3}}}));
    EXPECT_EQ(statRowLayout(stats({false, false, false, false}), 548), (StatRowLayout{true, {{0, 1, 2, 3}}}));
    EXPECT_EQ(statRowLayout(stats({false, false, false, false}), 500), (StatRowLayout{false, {{0, 1, 2}, {3, F, F}}}));
    EXPECT_EQ(statRowLayout(stats({false, false, false, false, false, false, false}), 100),
              (StatRowLayout{false, {{0, 1, 2}, {3, 4, 5}, {6, F, F}}}));
    // A wide stat equals two normal ones plus their gap, 2 × 128 + 12 = 268. Two gaps for three
    // stats make up the final 24.
    EXPECT_EQ(oneRowWidth(stats({true, false, false})), 268 + 2 * 128 + 24);
    // No stats fit any width, so the result is the one-row form with an empty list of rows, not a
    // row of fillers.
    EXPECT_EQ(statRowLayout({}, 0), (StatRowLayout{true, {}}));
}

// Unlike the stat rows, a short last row here stays short: five items in two columns end in {4},
// without a filler.
TEST(Figures, gridRowsAreCutInOrder) {
    using Rows = std::vector<std::vector<int>>;
    EXPECT_EQ(gridRows(5, 2), (Rows{{0, 1}, {2, 3}, {4}}));
    EXPECT_EQ(gridRows(0, 2), Rows{});
    EXPECT_EQ(gridRows(2, 0), (Rows{{0}, {1}})); // a column count below 1 counts as 1
}

// On battery, the battery's own figure counts if its magnitude is above 0.1 W. Otherwise the
// system figure is used, and the battery figure returns as the last resort, however small. The
// sign is dropped, so -12.4 and 12.4 both read as 12.4.
TEST(PowerDraw, batteryOnBatteryElseSystemElseBattery) {
    // With battery false the snapshot has no battery at all, and the first two arguments have no
    // effect.
    auto snapshot = [](std::optional<double> batteryWatts, bool external, std::optional<double> system, bool battery) {
        LiveSnapshot s;
        if (battery) {
            s.battery = BatterySnapshot{};
            s.battery->watts = batteryWatts;
            s.battery->onExternalPower = external;
        }
        s.systemWatts = system;
        return s;
    };
    EXPECT_EQ(powerDraw(snapshot(12.4, false, 15, true)), 12.4);
    EXPECT_EQ(powerDraw(snapshot(-12.4, false, 15, true)), 12.4);
    EXPECT_EQ(powerDraw(snapshot(0.05, false, 15, true)), 15);
    // The limit itself does not pass: exactly 0.1 W on battery still gives way to the system's 15
    // W.
    EXPECT_EQ(powerDraw(snapshot(0.1, false, 15, true)), 15);
    EXPECT_EQ(powerDraw(snapshot(12.4, true, 15, true)), 15);
    EXPECT_EQ(powerDraw(snapshot(-3, true, std::nullopt, true)), 3);
    EXPECT_EQ(powerDraw(snapshot(0.05, false, std::nullopt, true)), 0.05);
    EXPECT_EQ(powerDraw(snapshot(std::nullopt, false, std::nullopt, false)), std::nullopt);
    EXPECT_EQ(powerDraw(snapshot(std::nullopt, false, std::nullopt, true)), std::nullopt);
}

// The format changes at 86400 seconds. From there on minutes are cut off, not rounded: 10 days, 5
// hours and 59 minutes read "10 d 5 h". A missing or negative time gives a dash.
TEST(MacInfo, uptimeInHoursAndMinutesThenDaysAndHours) {
    struct Case {
        std::optional<std::int64_t> seconds;
        const char* text;
    } cases[] = {
        {59, "0 h 0 m"},
        {3599, "0 h 59 m"},
        {3600, "1 h 0 m"},
        {86399, "23 h 59 m"},
        {86400, "1 d 0 h"},
        {90000, "1 d 1 h"},
        {10 * 86400 + 5 * 3600 + 59 * 60, "10 d 5 h"},
        {std::nullopt, "–"},
        {-1, "–"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MacInfo::uptimeText(c.seconds), c.text);
    EXPECT_NE(MacInfo::uptime(), "–"); // the boot clock is always there on Linux
    // The count is expected to be absent, which callers must tell apart from a count of zero.
    EXPECT_EQ(OpenApps::count(), std::nullopt);
}

namespace {
// Moves the time 1000 seconds past the epoch. The tests depend on the distances between points,
// not on the absolute time.
GraphPoint at(double second, double value) {
    return {wallTimeFromSeconds1970(1000 + second), value};
}
} // namespace

// The window ends at the last point. With points at 0 and 61 the first is 61 s old, outside the 60
// s window, and the single point left cannot make a line.
TEST(Sparkline, nothingToDrawWithoutSizeOrTwoPointsInTheWindow) {
    EXPECT_TRUE(SparklinePaths::build({}, 60, 100, 20).line.empty());
    EXPECT_TRUE(SparklinePaths::build({at(0, 0.5), at(1, 0.5)}, 60, 0, 20).line.empty());
    EXPECT_TRUE(SparklinePaths::build({at(0, 0.5), at(1, 0.5)}, 60, 100, 0).line.empty());
    auto paths = SparklinePaths::build({at(0, 0.5), at(61, 0.5)}, 60, 100, 20);
    EXPECT_TRUE(paths.line.empty());
    EXPECT_TRUE(paths.fill.empty());
}

TEST(Sparkline, pointsAreMappedFromTheLastPointBack) {
    // A point's x is the width less its age's share of the window: 100 − 30 / 60 × 100 = 50. The
    // last point has age 0 and sits at the right edge.
    auto paths = SparklinePaths::build({at(0, 0.5), at(30, 0.5)}, 60, 100, 20);
    ASSERT_EQ(paths.line.size(), 2u);
    EXPECT_DOUBLE_EQ(paths.line[0].x, 50);
    EXPECT_DOUBLE_EQ(paths.line[1].x, 100);
    EXPECT_DOUBLE_EQ(paths.line[0].y, 10);

    // Values are clamped to 0…1 and kept one point away from the top and bottom, so 1.4 lands at y
    // = 1 and -0.2 at y = 19. A point exactly 60 s old still belongs to the window. The fill adds
    // a corner at y = 20 on both ends to close down to the base.
    paths = SparklinePaths::build({at(0, 1.4), at(60, -0.2)}, 60, 100, 20);
    ASSERT_EQ(paths.line.size(), 2u);
    EXPECT_EQ(paths.line[0], (Point{0, 1}));
    EXPECT_EQ(paths.line[1], (Point{100, 19}));
    EXPECT_EQ(paths.fill, (std::vector<Point>{{0, 20}, {0, 1}, {100, 19}, {100, 20}}));

    // A late entry that is older than the window is dropped wherever it stands in the series.
    paths = SparklinePaths::build({at(10, 0), at(0, 0), at(70, 1)}, 60, 120, 20);
    // The last point is at 70, so the one at 10 is exactly 60 s old and maps to x = 0, while the
    // one at 0 is 70 s old and goes.
    ASSERT_EQ(paths.line.size(), 2u);
    EXPECT_DOUBLE_EQ(paths.line[0].x, 0);
    EXPECT_DOUBLE_EQ(paths.line[1].x, 120);
}

TEST(Sparkline, paintsItsFillAtTheFillOpacityAndEndsItsLineAtTheFirstPoint) {
    // Two points 30 s apart at half height in a 100 × 20 view: the graph runs from x = 50 to x = 100.
    SparklineLayers layers;
    layers.setSize(QSizeF(100, 20));
    // Each point holds seconds in x and the value in y. No window is set, so the graph's position
    // rests on the default one.
    layers.setPoints({QPointF(1000, 0.5), QPointF(1030, 0.5)});
    layers.setColor(QColor::fromRgbF(1, 0, 0, 0.5)); // a translucent colour: the fill takes the opacity as is
    layers.setFillOpacity(0.14);
    QImage image(100, 20, QImage::Format_ARGB32);
    // Starting from full transparency makes each pixel's alpha the result of the painting alone.
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixels are read.
        QPainter painter(&image);
        layers.paint(&painter);
    }
    EXPECT_NEAR(qAlpha(image.pixel(75, 16)), 0.14 * 255, 2); // under the line
    EXPECT_EQ(qAlpha(image.pixel(48, 10)), 0);               // the line starts at its first point
    // Antialiasing may leave a faint trace beside the start, but a line running past its first
    // point would show far more: its colour alone has an alpha of about 128.
    EXPECT_LT(qAlpha(image.pixel(49, 10)), 40);
}

// Stroking the whole path with flat caps and round joins gives the reference image.
// drawRoundJoinedLine has to match it in alpha, pixel by pixel, within the limits at the end.
TEST(Sparkline, aLineDrawnInPiecesHasTheShapeOfTheStrokedPath) {
    // A jagged series: slopes both ways, a spike with sharp corners, a flat run, a repeated point and a
    // slight bend.
    const std::vector<Point> points{{2, 50},   {20, 44},  {35, 47},  {50, 8},   {56, 52},  {80, 52}, {80, 52},
                                    {110, 30}, {140, 31}, {150, 58}, {160, 55}, {170, 50}, {198, 12}};
    auto draw = [&](const QColor& color, bool asPath) {
        QImage image(200, 60, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        if (asPath) {
            QPainterPath path;
            path.moveTo(points[0].x, points[0].y);
            for (std::size_t i = 1; i < points.size(); ++i)
                path.lineTo(points[i].x, points[i].y);
            QPen pen(color, 1.5, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
            painter.strokePath(path, pen);
        } else {
            drawRoundJoinedLine(painter, points, color, 1.5);
        }
        // The return value is made before the local painter is destroyed, so painting must be
        // ended by hand first.
        painter.end();
        return image;
    };
    // The translucent colour matters because pieces that overlap would be blended twice and turn
    // out denser at the joints. An opaque colour hides that.
    for (const QColor& color : {QColor(255, 159, 69), QColor::fromRgbF(0.2f, 0.4f, 1.0f, 0.5f)}) {
        SCOPED_TRACE(color.name(QColor::HexArgb).toStdString());
        const QImage expected = draw(color, true), drawn = draw(color, false);
        // inked counts the pixels the reference touches, apart those whose alpha differs by more
        // than 32 of 255, and worst keeps the largest difference. The lower bound on inked stops
        // two blank images from passing as equal.
        int inked = 0, apart = 0, worst = 0;
        for (int y = 0; y < expected.height(); ++y) {
            for (int x = 0; x < expected.width(); ++x) {
                const int a = qAlpha(expected.pixel(x, y)), b = qAlpha(drawn.pixel(x, y));
                inked += a > 0;
                apart += std::abs(a - b) > 32;
                worst = std::max(worst, std::abs(a - b));
            }
        }
        // Only the soft edge where two pieces meet may differ, and by less than a third.
        EXPECT_GT(inked, 300);
        EXPECT_LT(worst, 80);
        // At most about 2 % of the inked pixels may be apart: with 500 inked pixels, fewer than
        // 10.
        EXPECT_LT(apart, inked / 50);
    }
}
