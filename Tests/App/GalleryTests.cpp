/*
 * Renders each gallery page from a fixed snapshot and computed graphs, first light and then dark,
 * and saves the pictures in the screenshot folder. The data is made once and handed to every page
 * as its starting properties, while one ViewRig supplies the engine, the appearance and the theme
 * for all of them. The checks cover the theme switch, the picture sizes and the absence of logged
 * messages.
 */
#include "Fixtures.hpp"
#include "MarkImages.hpp"
#include "QmlHarness.hpp"
#include "QmlSetup.hpp"
#include "SnapshotHandle.hpp"
#include "Support/FakeAppearance.hpp"
#include "Support/ViewRig.hpp"
#include "Theme.hpp"

#include <QIcon>
#include <QPointF>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <cmath>
#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::app;

namespace {

// The same moment as the fixture snapshot's date, so the graphs end where the snapshot was taken.
constexpr double kNow = 1'750'000'000;

/// A metric's graph over the last 65 seconds: a slow wave with some ripple, one point a second.
QList<QPointF> wave(double level, double swing, double phase) {
    QList<QPointF> points;
    // Both ends are included, which gives 66 points from kNow - 65 to kNow.
    for (int i = 0; i <= 65; ++i) {
        double t = kNow - 65 + i;
        // The result stays within level ± (swing + 0.05). For the cpu series that is 0.35 ± 0.30,
        // so between 0.05 and 0.65.
        double v = level + swing * std::sin(i / 7.0 + phase) + 0.05 * std::sin(i * 1.7 + phase);
        points.append(QPointF(t, v));
    }
    return points;
}

// Each series has its own phase, so the curves do not rise and fall together.
QVariantMap syntheticSeries() {
    return {
        {"cpu", QVariant::fromValue(wave(0.35, 0.25, 0))},    {"memory", QVariant::fromValue(wave(0.55, 0.05, 1))},
        {"gpu", QVariant::fromValue(wave(0.3, 0.3, 2))},      {"power", QVariant::fromValue(wave(0.4, 0.2, 3))},
        {"disk", QVariant::fromValue(wave(0.15, 0.15, 4))},   {"temperature", QVariant::fromValue(wave(0.6, 0.1, 5))},
        {"network", QVariant::fromValue(wave(0.45, 0.4, 6))}, {"upload", QVariant::fromValue(wave(0.12, 0.08, 7))},
    };
}

// The macro has to be a string literal, because it is joined with the slash at compile time.
QString fixture(const char* path) {
    return QStringLiteral(TAVRIX_APP_FIXTURES "/") + QLatin1String(path);
}

} // namespace

TEST(Gallery, rendersEveryComponentInBothAppearancesWithoutWarnings) {
    // The fixture folder goes in front, so its icons are found before those installed on the
    // machine.
    QIcon::setThemeSearchPaths(QStringList{fixture("icons")} + QIcon::themeSearchPaths());
    QIcon::setThemeName(QStringLiteral("hicolor"));

    // Pages get a pointer to this local object, so it is declared before the view and outlives
    // every host.
    SnapshotHandle snapshot;
    snapshot.setSnapshot(std::make_shared<LiveSnapshot>(
        test::fixtureSnapshot(fixture("applications/org.example.Editor.desktop").toStdString())));

    // Edge cases for the graphs: level stretches, a jump to a value above 1 and, in the next list,
    // a single point that gives no line.
    QList<QPointF> flat{{kNow - 60, 0.0}, {kNow - 40, 0.0}, {kNow - 30, 1.4}, {kNow, 1.4}};
    QList<QPointF> single{{kNow, 0.5}};

    test::MessageCollector messages;
    {
        test::ViewRig view([](platform::FakeAppearance& a) { a.setColorScheme(platform::ColorScheme::light); });
        const QString folder = test::screenshotFolder();
        for (const char* page :
             {"metrics", "palette", "sections", "logo", "figures", "controls", "sparkline", "columns"}) {
            test::ViewHost host(view.engine);
            ASSERT_TRUE(
                host.load(QStringLiteral("qrc:/gallery/Gallery.qml"), {{"page", QString::fromLatin1(page)},
                                                                       {"snapshot", QVariant::fromValue(&snapshot)},
                                                                       {"series", syntheticSeries()},
                                                                       {"flatSeries", QVariant::fromValue(flat)},
                                                                       {"shortSeries", QVariant::fromValue(single)}}))
                << page;
            // The same loaded page is switched from light to dark, so its existing items have to
            // follow the change.
            for (bool dark : {false, true}) {
                view.appearance.setColorScheme(dark ? platform::ColorScheme::dark : platform::ColorScheme::light);
                // Lets the change of scheme reach the theme before it is checked.
                test::pump(20);
                ASSERT_EQ(view.theme.dark(), dark);
                QImage image = host.render();
                ASSERT_FALSE(image.isNull()) << page;
                // Pictures have two pixels per unit, and a fractional width is rounded up first:
                // 340.5 gives 341 and then 682.
                EXPECT_EQ(image.width(), 2 * qCeil(host.root()->width())) << page;
                EXPECT_GT(host.root()->width(), 100) << page;
                QString name =
                    QStringLiteral("%1/%2-%3.png")
                        .arg(folder, QLatin1String(page), dark ? QStringLiteral("dark") : QStringLiteral("light"));
                EXPECT_TRUE(image.save(name)) << name.toStdString();
            }
        }
        for (qreal dpr : {2.0}) {
            EXPECT_TRUE(menuBarImage(dpr).save(folder + QStringLiteral("/menubar-mark.png")));
            EXPECT_TRUE(menuBarImageWithDot(dpr).save(folder + QStringLiteral("/menubar-mark-dot.png")));
        }
    }
    Theme::setShared(nullptr);
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(QLatin1Char('\n')).toStdString();
}
