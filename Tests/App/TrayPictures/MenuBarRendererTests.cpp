/*
 * Checks the wide menu bar pictures from the inside out: first the texts and ring fractions
 * computed from a snapshot, then the boxes R::layout derives, then the pixels that the drawing
 * functions leave. Layout boxes count y from the bottom of an 18-point-high item, while image rows
 * count from the top, so the drawing tests convert between the two. The last test renders the
 * metrics in three modes and two inks and saves the results for viewing.
 */
#include "Fixtures.hpp"
#include "QmlHarness.hpp"
#include "TestSettings.hpp"
#include "TrayPictures/MenuBarRenderer.hpp"

#include <QDir>
#include <QImage>
#include <QPainter>

#include <cmath>

#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::app;
namespace R = tavrix::app::MenuBarRenderer;

namespace {

// Gives seconds + 1 points, oldest first and one second apart, ending at a fixed time so the
// pictures come out the same on each run. The sine is shifted into 0 to 1 and scaled, so the
// default start keeps values within 0.2 to 0.6.
std::vector<GraphPoint> series(int seconds, double start = 0.2) {
    std::vector<GraphPoint> points;
    const WallTime end = wallTimeFromSeconds1970(1'750'000'000);
    for (int i = seconds; i >= 0; --i) {
        points.push_back({end - std::chrono::seconds(i), start + 0.4 * (1 + std::sin(i / 6.0)) / 2});
    }
    return points;
}

// Any opacity counts as one, so a faint track and a solid arc weigh the same.
int inkedPixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            n += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    }
    return n;
}

} // namespace

TEST(MenuBarRenderer, valueTexts) {
    LiveSnapshot s = test::fixtureSnapshot();
    s.networkInPerSecond = 1.5 * 1048576;
    DisplayUnits units;
    struct Case {
        Metric metric;
        std::string text;
    } cases[] = {
        {Metric::cpu, "32%"},   {Metric::memory, "8.5 GB"},    {Metric::gpu, "42%"},
        {Metric::power, "76%"}, {Metric::temperature, "86°C"}, {Metric::network, "↓ 1.5M"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(R::valueText(c.metric, s, units), c.text) << c.metric.title();

    // Missing readings don't all look alike: CPU and GPU keep the percent sign after the dash,
    // network reads as zero, and the others show a bare dash.
    LiveSnapshot empty;
    EXPECT_EQ(R::valueText(Metric::cpu, empty, units), "–%");
    EXPECT_EQ(R::valueText(Metric::gpu, empty, units), "–%");
    EXPECT_EQ(R::valueText(Metric::memory, empty, units), "–");
    EXPECT_EQ(R::valueText(Metric::power, empty, units), "–");
    EXPECT_EQ(R::valueText(Metric::disk, empty, units), "–");
    EXPECT_EQ(R::valueText(Metric::temperature, empty, units), "–");
    EXPECT_EQ(R::valueText(Metric::network, empty, units), "↓ 0K");

    // Without a battery, power turns to the system's watts, shown without decimals; its label is
    // POWER instead of BATT and its ring stays empty.
    LiveSnapshot desktop;
    desktop.systemWatts = 23.4;
    EXPECT_EQ(R::valueText(Metric::power, desktop, units), "23 W");
    EXPECT_EQ(R::shortLabel(Metric::power, desktop), "POWER");
    EXPECT_EQ(R::shortLabel(Metric::power, s), "BATT");
    EXPECT_EQ(R::ringFraction(Metric::power, desktop), 0);

    LiveSnapshot full;
    // Free space below zero reads as 0 in the text, but the ring fraction isn't held to 0..1: 1 -
    // (-5) / 1 = 6. Keeping the arc within a full turn is left to drawRing.
    full.diskAvailable = -5;
    full.diskCapacity = 0;
    EXPECT_EQ(R::valueText(Metric::disk, full, units).substr(0, 1), "0");
    EXPECT_DOUBLE_EQ(R::ringFraction(Metric::disk, full), 6.0); // capacity below 1 counts as 1
}

TEST(MenuBarRenderer, ringFractionsAndModes) {
    LiveSnapshot s = test::fixtureSnapshot();
    // Memory's ring shows the used share, 8.5 of 16 GiB or 0.53125; disk's is one minus the free
    // share, about 0.62.
    EXPECT_NEAR(R::ringFraction(Metric::memory, s), 9126805504.0 / 17179869184.0, 1e-12);
    EXPECT_NEAR(R::ringFraction(Metric::disk, s), 1 - 187'400'000'000.0 / 494'384'795'648.0, 1e-12);
    EXPECT_EQ(R::ringFraction(Metric::cpu, s), 0);
    // A total of 0 is divided as 1, so the result is the used bytes themselves rather than
    // infinity.
    s.memory->total = 0;
    EXPECT_EQ(R::ringFraction(Metric::memory, s), static_cast<double>(s.memory->used()));

    EXPECT_EQ(menuBarItemMode("graph"), MenuBarItemMode::graph);
    EXPECT_EQ(menuBarItemMode("Graph"), std::nullopt);
    // Layout widths are measured on eights, so an item keeps its width while its digits change;
    // the other characters stay as they are.
    EXPECT_EQ(R::digitsAsEights("12.5 GB"), "88.8 GB");
    EXPECT_EQ(R::digitsAsEights("↓ 0K"), "↓ 8K");

    test::MapSettings settings;
    EXPECT_TRUE(R::showsLabels(settings));
    settings.set("menuBarLabels", "no");
    EXPECT_TRUE(R::showsLabels(settings));
    settings.set("menuBarLabels", false);
    EXPECT_FALSE(R::showsLabels(settings));
}

TEST(MenuBarRenderer, layoutFollowsTheWidthsAndBoxes) {
    LiveSnapshot s = test::fixtureSnapshot();
    DisplayUnits units;
    // CPU, both, labelled: W = 18 + 26 + 4 + w; a centred 26 × 12 sparkline; the label above the figure.
    auto cpu = R::layout(Metric::cpu, MenuBarItemMode::both, s, true, units);
    EXPECT_TRUE(cpu.labelledFigure);
    EXPECT_FALSE(cpu.labelledGraph);
    EXPECT_EQ(cpu.width, 18 + 26 + 4 + cpu.figureWidth);
    EXPECT_EQ(*cpu.graphRect, QRectF(18, 3, 26, 12));
    // Measured from the bottom, the label ends at 10.5 + 7.5 = 18, the top edge. The figure's box
    // reaches from -0.5 to 11.5, so the two overlap by one point.
    EXPECT_EQ(*cpu.figureLabelRect, QRectF(48, 10.5, cpu.figureWidth, 7.5));
    EXPECT_EQ(*cpu.figureRect, QRectF(48, -0.5, cpu.figureWidth, 12));
    EXPECT_GE(cpu.figureWidth, R::width("CPU", R::labelFont()));
    EXPECT_EQ(cpu.accessibility, "CPU 32%");

    // Memory, graph, labelled: the label in the top 6.5 points and a 9 × 9 ring at the bottom.
    auto memory = R::layout(Metric::memory, MenuBarItemMode::graph, s, true, units);
    EXPECT_EQ(*memory.graphLabelRect, QRectF(18, 11.5, memory.graphWidth, 6.5));
    EXPECT_EQ(*memory.graphRect, QRectF(18, 0.5, 9, 9));
    EXPECT_GE(memory.graphWidth, std::max(13.0, R::width("MEM", R::labelFont())));
    EXPECT_EQ(memory.width, 18 + memory.graphWidth);

    // Memory, graph, no labels: the 13-point ring centred.
    auto plainRing = R::layout(Metric::memory, MenuBarItemMode::graph, s, false, units);
    EXPECT_EQ(*plainRing.graphRect, QRectF(18, 2.5, 13, 13));
    EXPECT_EQ(plainRing.width, 31);

    // Network, value: never labelled; two right-aligned lines, upload on top.
    auto net = R::layout(Metric::network, MenuBarItemMode::value, s, true, units);
    EXPECT_FALSE(net.labelledFigure);
    EXPECT_EQ(*net.upperRect, QRectF(18, 9, net.figureWidth, 9));
    EXPECT_EQ(*net.lowerRect, QRectF(18, 0, net.figureWidth, 9));
    EXPECT_EQ(net.upperLine.substr(0, 4), "↑ ");
    EXPECT_EQ(net.accessibility.rfind("Network up ", 0), 0u);

    // Value without labels: one figure box the full height; width measured on eights.
    auto temp = R::layout(Metric::temperature, MenuBarItemMode::value, s, false, units);
    EXPECT_EQ(*temp.figureRect, QRectF(18, 0, temp.figureWidth, 18));
    // 11 °C and 86 °C both measure as 88 °C, so narrow ones in a proportional font must not shrink
    // the item.
    s.cpuTemperature = 11.1;
    EXPECT_EQ(R::layout(Metric::temperature, MenuBarItemMode::value, s, false, units).width, temp.width);
}

TEST(MenuBarRenderer, strainBadgeIsThirtyTwoPointsWiderThanItsText) {
    auto badge = R::strainLayout("Memory 91%");
    // The 32 points are 7 on the left, 13 for the symbol, 5 between it and the text, and 7 on the
    // right.
    EXPECT_EQ(badge.width, badge.textWidth + 32);
    EXPECT_EQ(badge.symbolRect, QRectF(7, 3, 13, 12));
    EXPECT_EQ(badge.textRect.right(), badge.width - 7);
    EXPECT_EQ(badge.accessibility, "Under strain: Memory 91%");
    QImage image = R::strainImage("Memory 91%");
    EXPECT_EQ(image.width(), static_cast<int>(badge.width * 2));
    // At 2× this is 2 points in from the left at half height: left of the symbol, which starts at
    // 7 points, and clear of the corners, so only the fill shows.
    QColor middle = image.pixelColor(4, image.height() / 2);
    EXPECT_EQ(middle, R::strainColor());
}

TEST(MenuBarRenderer, ringsAndSparklinesDrawWhatTheyShould) {
    // The canvas is 20 × 18 points at 2×, and the 18 passed to the drawing calls below is that
    // height, needed to turn bottom-up y into image rows. A new QImage holds undefined pixels,
    // hence the transparent fill.
    auto draw = [](auto paint) {
        QImage image(QSize(40, 36), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        paint(p);
        p.end();
        return image;
    };
    const QRectF box(2, 2, 13, 13);
    // Fractions outside 0 to 1 must draw as the nearest end: -0.5 like 0 and 1.2 like 1.
    int track = inkedPixels(draw([&](QPainter& p) { R::drawRing(p, -0.5, box, 18, Qt::black); }));
    int zero = inkedPixels(draw([&](QPainter& p) { R::drawRing(p, 0, box, 18, Qt::black); }));
    int full = inkedPixels(draw([&](QPainter& p) { R::drawRing(p, 1.2, box, 18, Qt::black); }));
    int one = inkedPixels(draw([&](QPainter& p) { R::drawRing(p, 1.0, box, 18, Qt::black); }));
    EXPECT_EQ(track, zero);
    EXPECT_EQ(full, one);
    // The arc darkens the track: compare alpha sums instead of counts.
    auto alphaSum = [](const QImage& image) {
        long sum = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                sum += qAlpha(image.pixel(x, y));
        return sum;
    };
    EXPECT_GT(alphaSum(draw([&](QPainter& p) { R::drawRing(p, 1, box, 18, Qt::black); })),
              alphaSum(draw([&](QPainter& p) { R::drawRing(p, 0, box, 18, Qt::black); })));

    // One point: the faint flat baseline one point above the bottom of the box.
    QImage flat = draw([&](QPainter& p) {
        R::drawSparkline(p, {GraphPoint{wallTimeFromSeconds1970(0), 0.9}}, QRectF(0, 3, 20, 12), 18, Qt::black);
    });
    // Bottom-up y = 4 is top-down 14 points = pixel row 28.
    EXPECT_GT(qAlpha(flat.pixel(20, 28)), 0);
    // An alpha below about 80 shows that the baseline is faint. The point's value of 0.9 plays no
    // part, as one point makes no line.
    EXPECT_LT(qAlpha(flat.pixel(20, 28)), 255 * 0.31 + 1);

    // Points older than 60 s pile up at the left edge; the newest is at the right edge.
    QImage old = draw([&](QPainter& p) {
        std::vector<GraphPoint> points{{wallTimeFromSeconds1970(0), 1.0}, {wallTimeFromSeconds1970(100), 1.0}};
        R::drawSparkline(p, points, QRectF(0, 3, 20, 12), 18, Qt::black);
    });
    // The box's top is 3 points down and the curve keeps one point inside it, so a value of 1
    // lands 4 points down, pixel row 8. Were the old point dropped, the flat baseline would be
    // drawn and this row would be empty.
    EXPECT_GT(qAlpha(old.pixel(10, 8)), 0); // the line runs along the top over the whole width
}

TEST(MenuBarRenderer, unknownSymbolHasNoSlot) {
    QImage image(QSize(20, 20), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    EXPECT_FALSE(R::drawSymbol(p, "no.such.symbol", QRectF(0, 0, 14, 14), Qt::black));
    EXPECT_TRUE(R::drawSymbol(p, "exclamationmark.triangle.fill", QRectF(0, 0, 14, 14), Qt::black));
}

TEST(MenuBarRenderer, picturesOfEveryMetricInEveryMode) {
    const QString folder = test::screenshotFolder() + "/menubar";
    QDir().mkpath(folder);
    LiveSnapshot s = test::fixtureSnapshot();
    s.networkInPerSecond = 1.5 * 1048576;
    s.networkOutPerSecond = 42 * 1024;
    // Seventy seconds is longer than the 60 that a sparkline spans, so the pictures also cover
    // points that pile up at the left edge.
    const auto history = series(70);
    for (Metric metric : Metric::allCases) {
        for (auto mode : {MenuBarItemMode::value, MenuBarItemMode::graph, MenuBarItemMode::both}) {
            for (bool dark : {false, true}) {
                QImage image = R::image(metric, mode, s, history, true, {}, 2, dark ? Qt::white : Qt::black);
                ASSERT_FALSE(image.isNull());
                EXPECT_GT(inkedPixels(image), 20) << metric.title();
                QImage shot(image.size(), QImage::Format_ARGB32_Premultiplied);
                shot.setDevicePixelRatio(image.devicePixelRatio());
                shot.fill(dark ? QColor(40, 40, 40) : QColor(236, 236, 236));
                QPainter p(&shot);
                p.drawImage(0, 0, image);
                p.end();
                shot.save(QString("%1/%2-%3-%4.png")
                              .arg(folder, QString::fromUtf8(metric.rawValue().data()),
                                   QString::fromUtf8(rawValue(mode).data()), dark ? "dark" : "light"));
            }
        }
    }
    R::strainImage("Memory 91%").save(folder + "/strain-memory.png");
    R::strainImage("Hot").save(folder + "/strain-hot.png");
}
