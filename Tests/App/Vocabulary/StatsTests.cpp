/*
 * Checks the labelled figures that each metric derives from a live snapshot and a context, and
 * then the QML rows and grids that display them. The model tests compare labels, values, tints and
 * symbols directly, with no view involved. The view tests convert each figure with statForQml,
 * load a StatRow or StatGrid into a host, render it and walk its item tree to read text, font size
 * and truncation. Tests that create a ViewRig finish by clearing the shared theme, which would
 * otherwise carry over into the next test.
 */
#include "Fixtures.hpp"
#include "Vocabulary/Metric.hpp"
#include "Vocabulary/Palette.hpp"
#include "Vocabulary/Section.hpp"
#include "Vocabulary/Stat.hpp"

#include "Controls/VocabularyModels.hpp"
#include "QmlHarness.hpp"
#include "QmlSetup.hpp"
#include "Support/FakeAppearance.hpp"
#include "Support/ViewRig.hpp"
#include "Theme.hpp"

#include <QFont>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <cmath>
#include <functional>

#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::app;

namespace {

// Uptime and display count reach the figures through the context, not the snapshot. Fixed values
// here make "3 h 7 m" and "2" predictable in the expected lists.
StatContext context() {
    StatContext c;
    c.uptime = "3 h 7 m";
    c.displays = 2;
    return c;
}

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Keeps only label and value, so that expected lists stay readable. Tint, icon and the wide flag
// are lost here and need checks of their own.
Pairs pairs(const std::vector<Stat>& stats) {
    Pairs out;
    for (const auto& s : stats)
        out.emplace_back(s.label, s.value);
    return out;
}

// Returns a reference into the caller's vector, so the result must not outlive it. Passing a
// temporary works only when the field is read within the same expression. A missing label throws,
// which fails the test instead of handing back some other figure.
const Stat& find(const std::vector<Stat>& stats, const std::string& label) {
    for (const auto& s : stats)
        if (s.label == label) return s;
    throw std::runtime_error("no stat " + label);
}

} // namespace

// The lists compare order as well as content. App names pass through with their markup characters
// untouched, as "<b>Beta</b>" shows. The CPU page writes the fan speed in full, "1,850 rpm", while
// the temperature page shortens its own to "1.9k rpm".
TEST(Stats, perMetricOfTheFixture) {
    LiveSnapshot s = test::fixtureSnapshot();
    StatContext c = context();
    struct Case {
        Metric::Kind metric;
        Pairs stats;
    } cases[] = {
        {Metric::cpu,
         {{"Load avg", "2.46"},
          {"Temperature", "86°C"},
          {"Fans", "1,850 rpm"},
          {"Processes", "1,432"},
          {"Uptime", "3 h 7 m"}}},
        {Metric::memory,
         {{"Total", "16 GB"},
          {"Available", "7.5 GB"},
          {"Apps open", "–"},
          {"Largest app", "Browser <b>Beta</b> · 3.5 GB"}}},
        {Metric::gpu,
         {{"Temperature", "86°C"}, {"Cores", "10"}, {"Displays", "2"}, {"Busiest app", "Browser <b>Beta</b> · 31%"}}},
        {Metric::power,
         {{"Time left", "4 h 23 m"}, {"Power draw", "9.8 W"}, {"Charger", "Not connected"}, {"Cycle count", "142"}}},
        {Metric::disk, {{"Read", "3.2 MB/s"}, {"Write", "512 KB/s"}, {"Busiest app", "Editor · 2.4 MB/s"}}},
        {Metric::temperature, {{"CPU", "86°C"}, {"Fan", "1.9k rpm"}}},
        {Metric::network, {{"Upload", "88 KB/s"}, {"Connection", "Wi-Fi 6"}}},
    };
    for (const auto& x : cases)
        EXPECT_EQ(pairs(Metric(x.metric).stats(s, c)), x.stats) << Metric(x.metric).rawValue();

    // These fields are not part of the pairs compared above. The temperature is tinted as a
    // warning because 86 lies from 85 up to, but not including, 95.
    auto memory = Metric(Metric::memory).stats(s, c);
    EXPECT_TRUE(find(memory, "Largest app").wide);
    EXPECT_FALSE(find(memory, "Total").wide);
    EXPECT_EQ(find(Metric(Metric::cpu).stats(s, c), "Temperature").tint, Levels::warning);
    EXPECT_EQ(find(Metric(Metric::network).stats(s, c), "Connection").symbol(), "wifi");
}

// Unknown quantities become a dash, rates fall back to "0 KB/s", and some figures use words such
// as "None" or "No fans". Displays still reads "2", since that number comes from the context.
TEST(Stats, withoutTheirSources) {
    LiveSnapshot s;
    StatContext c = context();
    // The uptime text is shown as the context supplies it, so the dash has to be set here.
    c.uptime = "–";
    struct Case {
        Metric::Kind metric;
        Pairs stats;
    } cases[] = {
        {Metric::cpu,
         {{"Load avg", "–"}, {"Temperature", "–"}, {"Fans", "No fans"}, {"Processes", "–"}, {"Uptime", "–"}}},
        {Metric::memory, {{"Total", "–"}, {"Available", "–"}, {"Apps open", "–"}, {"Largest app", "–"}}},
        {Metric::gpu, {{"Temperature", "–"}, {"Cores", "–"}, {"Displays", "2"}, {"Busiest app", "None"}}},
        {Metric::power, {{"Time left", "–"}, {"Power draw", "–"}, {"Charger", "–"}, {"Cycle count", "–"}}},
        {Metric::disk, {{"Read", "0 KB/s"}, {"Write", "0 KB/s"}, {"Busiest app", "None"}}},
        {Metric::network, {{"Upload", "0 KB/s"}, {"Connection", "Connected"}}},
    };
    for (const auto& x : cases)
        EXPECT_EQ(pairs(Metric(x.metric).stats(s, c)), x.stats) << Metric(x.metric).rawValue();
    // The vector is kept in a variable because the reference taken from it on the next line is
    // read twice afterwards.
    auto network = Metric(Metric::network).stats(s, c);
    const Stat& connection = find(network, "Connection");
    EXPECT_EQ(connection.icon, "network");
    EXPECT_EQ(connection.symbol(), "network");
}

// Charging selects the label "Full in" and the minutes to full. With external power but no
// charging the value is "On power", even though the third case also supplies 100 minutes to empty.
// A missing estimate reads "Estimating…" in both directions.
TEST(Stats, powerTimeFollowsTheBattery) {
    struct Case {
        bool charging, external;
        std::optional<std::int64_t> toFull, toEmpty;
        const char* label;
        const char* value;
        const char* charger;
    } cases[] = {
        {true, true, 42, std::nullopt, "Full in", "42 m", "Connected"},
        {true, true, std::nullopt, std::nullopt, "Full in", "Estimating…", "Connected"},
        {false, true, std::nullopt, 100, "Time left", "On power", "Connected"},
        {false, false, std::nullopt, std::nullopt, "Time left", "Estimating…", "Not connected"},
    };
    for (const auto& x : cases) {
        LiveSnapshot s;
        s.battery = BatterySnapshot{};
        s.battery->isCharging = x.charging;
        s.battery->onExternalPower = x.external;
        s.battery->minutesToFull = x.toFull;
        s.battery->minutesToEmpty = x.toEmpty;
        // The figures are read by position below: 0 is the time and 2 the charger.
        auto stats = Metric(Metric::power).stats(s, context());
        EXPECT_EQ(stats[0].label, x.label);
        EXPECT_EQ(stats[0].value, x.value);
        EXPECT_EQ(stats[2].value, x.charger);
    }
}

TEST(Stats, temperatureTintsByCelsiusWhateverTheUnit) {
    struct Case {
        std::optional<double> celsius;
        std::optional<AdaptiveColor> tint;
    } cases[] = {{std::nullopt, std::nullopt}, {84.9, std::nullopt}, {85, Levels::warning},
                 {94.9, Levels::warning},      {95, Levels::danger}, {120, Levels::danger}};
    for (bool fahrenheit : {false, true}) {
        StatContext c = context();
        c.units.fahrenheit = fahrenheit;
        for (const auto& x : cases) {
            LiveSnapshot s;
            s.cpuTemperature = x.celsius;
            // The temperature is second in the page's list but fourth in the overview's, and both
            // must carry the same tint.
            EXPECT_EQ(Metric(Metric::cpu).stats(s, c)[1].tint, x.tint);
            EXPECT_EQ(Metric(Metric::cpu).overviewStats(s, c)[3].tint, x.tint);
        }
    }
    // 95 × 9 / 5 + 32 = 203. The same reading has no tint on the temperature metric's own figure,
    // although the CPU page marks it as danger.
    LiveSnapshot s;
    s.cpuTemperature = 95;
    StatContext c = context();
    c.units.fahrenheit = true;
    EXPECT_EQ(Metric(Metric::cpu).stats(s, c)[1].value, "203°F");
    EXPECT_EQ(Metric(Metric::temperature).stats(s, c)[0].tint, std::nullopt);
}

TEST(Stats, busiestAndLargestAppsSkipTheSystemAndKeepTheFirstOfEquals) {
    // The last argument is the app's memory in bytes. A and B tie at 100, which displays as 0 MB,
    // while the system entry is larger than both and must still be passed over.
    auto a = test::app(AppIdentity::Kind::app, "/a.desktop", "A", 0, 100);
    auto b = test::app(AppIdentity::Kind::tool, "b", "B", 0, 100);
    auto sys = test::app(AppIdentity::Kind::system, "Linux System", "System", 0, 900);
    LiveSnapshot s;
    // With nothing but the system entry in either list there is no largest app, so the figure is a
    // dash.
    s.memoryHeavyApps = {sys};
    s.apps = {sys};
    EXPECT_EQ(Metric(Metric::memory).stats(s, context())[3].value, "–");
    s.apps = {sys, a, b};
    Stat largest = Metric(Metric::memory).stats(s, context())[3];
    EXPECT_EQ(largest.value, "A · 0 MB");
    // The name and the figure travel apart too, so that a narrow cell can cut the name only.
    EXPECT_EQ(largest.name, "A");
    EXPECT_EQ(largest.figure, "0 MB");

    // The system entry has the highest GPU share but is skipped. A sits exactly on the limit and
    // does not qualify, which leaves B, just above it, displayed as 1%.
    sys.gpu = 0.9;
    a.gpu = 0.01; // at exactly 0.01 an app does not count
    b.gpu = 0.0100001;
    s.apps = {sys, a, b};
    Stat busiest = Metric(Metric::gpu).stats(s, context())[3];
    EXPECT_EQ(busiest.value, "B · 1%");
    EXPECT_EQ(busiest.name + " · " + busiest.figure, busiest.value);

    // The limit is exclusive here too. When no app qualifies, the value is "None" and the separate
    // figure is empty.
    a.diskReadRate = 1024; // exactly 1 KB/s is not busy
    s.apps = {a};
    EXPECT_EQ(Metric(Metric::disk).stats(s, context())[2].value, "None");
    EXPECT_EQ(Metric(Metric::disk).stats(s, context())[2].figure, "");
    // Read and write rates are added: A has 1024 + 1 = 1025 and B has 1025 from reading alone.
    // Both are now over the limit, and the tie goes to A because it comes first in the list.
    a.diskWriteRate = 1;
    b.diskReadRate = 1025;
    s.apps = {a, b};
    busiest = Metric(Metric::disk).stats(s, context())[2];
    EXPECT_EQ(busiest.value, "A · 1 KB/s");
    EXPECT_EQ(busiest.figure, "1 KB/s");
}

// A card may use a different selection from its page: the CPU card adds the user and system shares
// and shortens the label to "Temp", while its page lists five figures. Memory uses the same list
// in both places.
TEST(Stats, overviewStatsArePerCardAndAtMostFour) {
    LiveSnapshot s = test::fixtureSnapshot();
    StatContext c = context();
    EXPECT_EQ(pairs(Metric(Metric::cpu).overviewStats(s, c)),
              (Pairs{{"User", "24%"}, {"System", "8%"}, {"Load avg", "2.46"}, {"Temp", "86°C"}}));
    EXPECT_EQ(
        pairs(Metric(Metric::network).overviewStats(s, c)),
        (Pairs{{"Download", "2.7 MB/s"}, {"Upload", "88 KB/s"}, {"Downloaded", "4.8 GB"}, {"Uploaded", "0.6 GB"}}));
    EXPECT_EQ(Metric(Metric::memory).overviewStats(s, c), Metric(Metric::memory).stats(s, c));
    EXPECT_EQ(Metric(Metric::temperature).overviewStats(s, c).size(), 2u);
    auto gpu = Metric(Metric::gpu).overviewStats(s, c);
    EXPECT_EQ(gpu.size(), 4u);
    auto cpuLong = Metric(Metric::cpu).stats(s, c);
    EXPECT_EQ(cpuLong.size(), 5u);

    // Shares keep their percent sign after the dash, whereas load and temperature become a bare
    // dash.
    LiveSnapshot empty;
    EXPECT_EQ(pairs(Metric(Metric::cpu).overviewStats(empty, c)),
              (Pairs{{"User", "–%"}, {"System", "–%"}, {"Load avg", "–"}, {"Temp", "–"}}));
}

// An icon set on the figure wins over the table, and a label not in the table falls back to a
// filled circle. Labels must match exactly: "Fans" has an entry, but "Fan" does not.
TEST(Stats, symbolsFromIconThenTableThenCircle) {
    EXPECT_EQ(Stat::symbols().size(), 25u);
    // The fields are given by position: label, value, wide, tint, icon.
    auto labelled = [](const char* label) { return Stat{label, "x", false, std::nullopt, std::nullopt}; };
    EXPECT_EQ(labelled("Fans").symbol(), "fan");
    EXPECT_EQ(labelled("Lowest battery").symbol(), "battery.25percent");
    for (const char* label : {"CPU", "Fan", "User", "System", "Temp", "Download", "Downloaded", "Uploaded"})
        EXPECT_EQ(labelled(label).symbol(), "circle.fill") << label;
    Stat withIcon{"Fans", "x", false, std::nullopt, std::string("network")};
    EXPECT_EQ(withIcon.symbol(), "network");
}

TEST(Stats, aFigureThatNamesItsAppCutsTheNameAndKeepsTheFigure) {
    test::ViewRig rig;

    // 3758096384 bytes is 3.5 × 1024³, hence the "3.5 GB" expected below.
    auto app = test::app(AppIdentity::Kind::app, "/a.desktop",
                         "A browser with a name far too long for any cell of a card", 0, 3758096384);
    LiveSnapshot s;
    s.apps = {app};
    QVariantList stats;
    for (const Stat& stat : Metric(Metric::memory).stats(s, context()))
        stats.append(statForQml(stat));

    // The same figures go through a row, a single-column grid and a two-column grid, since each
    // gives the long name a different width to fit into.
    for (const char* view :
         {"StatRow { stats: root.stats; width: 300 }", "StatGrid { stats: root.stats; columns: 1; width: 150 }",
          "StatGrid { stats: root.stats; columns: 2; width: 190 }"}) {
        SCOPED_TRACE(view);
        test::MessageCollector messages;
        test::ViewHost host(rig.engine);
        // The view is wrapped in an item called root so that its binding can read the stats
        // property filled in by the host. The wrapper takes its size from its child.
        ASSERT_TRUE(host.loadText(QByteArray("import QtQuick\nimport Tavrix.UI\nItem {\nid: root\nproperty var stats\n"
                                             "width: childrenRect.width\nheight: childrenRect.height\n") +
                                      view + "\n}",
                                  {{"stats", stats}}));
        host.render(20);
        QQuickItem *name = nullptr, *figure = nullptr;
        // Searches the whole tree by object name. Hidden items are not accepted as matches, and if
        // several visible ones share a name, the last one visited is kept.
        std::function<void(QQuickItem*)> find = [&](QQuickItem* item) {
            if (item->objectName() == QLatin1String("name") && item->isVisible()) name = item;
            if (item->objectName() == QLatin1String("figure") && item->isVisible()) figure = item;
            for (QQuickItem* child : item->childItems())
                find(child);
        };
        find(host.root());
        ASSERT_TRUE(name && figure);
        EXPECT_TRUE(name->property("truncated").toBool());
        // The separator belongs to the figure's text, so it stays in place when the name before it
        // is cut.
        EXPECT_EQ(figure->property("text").toString(), QString::fromUtf8(" · 3.5 GB"));
        EXPECT_FALSE(figure->property("truncated").toBool());
        // The figure ends inside its cell, right after the cut name.
        EXPECT_GT(figure->x(), 0);
        // Uses the width of the text itself, since an item can be narrower than what it paints.
        // Half a pixel is allowed for fractional text widths.
        EXPECT_LE(figure->x() + figure->property("contentWidth").toDouble(), figure->parentItem()->width() + 0.5);
        EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
    }
    Theme::setShared(nullptr);
}

// Replacing the whole array must not disturb cells whose entry is equal to the old one. Each
// cell's change signal is counted to see which of them took a new value.
TEST(Stats, aGridCellTakesANewArrayOnlyWhereItsFigureChanged) {
    test::ViewRig view;
    auto stat = [](const char* label, const char* value) {
        return QVariant(statForQml(Stat{label, value, false, std::nullopt, std::nullopt}));
    };
    test::MessageCollector messages;
    test::ViewHost host(view.engine);
    ASSERT_TRUE(host.loadText("import QtQuick\nimport Tavrix.UI\nStatGrid { width: 300 }",
                              {{"stats", QVariantList{stat("User", "4%"), stat("System", "2%")}}}));
    host.render(20);
    std::vector<QQuickItem*> cells;
    // Cells are recognised by their readableWidth property, which filters out child items of other
    // kinds.
    for (QQuickItem* child : host.root()->childItems())
        if (child->metaObject()->indexOfProperty("readableWidth") >= 0) cells.push_back(child);
    ASSERT_EQ(cells.size(), 2u);
    // The signal is named as text because modelData is reached here only through the meta-object,
    // with no C++ member to point to. Counting starts after the first render, so the initial
    // assignment is not included.
    QSignalSpy user(cells[0], SIGNAL(modelDataChanged()));
    QSignalSpy system(cells[1], SIGNAL(modelDataChanged()));

    // A new array with the same first figure: only the second cell takes its entry.
    host.root()->setProperty("stats", QVariantList{stat("User", "4%"), stat("System", "3%")});
    EXPECT_EQ(user.count(), 0);
    EXPECT_EQ(system.count(), 1);
    EXPECT_EQ(cells[1]->property("modelData").toMap().value("value").toString(), "3%");
    // A longer array makes the new cell with its figure.
    host.root()->setProperty("stats", QVariantList{stat("User", "4%"), stat("System", "3%"), stat("Idle", "93%")});
    // The added cell is looked up afresh after this render, since the list collected earlier holds
    // only the first two.
    host.render(20);
    QStringList values;
    for (QQuickItem* child : host.root()->childItems())
        if (child->metaObject()->indexOfProperty("readableWidth") >= 0)
            values << child->property("modelData").toMap().value("value").toString();
    EXPECT_EQ(values, (QStringList{"4%", "3%", "93%"}));
    EXPECT_EQ(user.count(), 0);
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
    Theme::setShared(nullptr);
}

TEST(Stats, aGridShrinksANamedFigureBeforeItCutsTheName) {
    test::ViewRig view;
    // After the icon come the name and the figure as separate fields, repeating the two halves of
    // the value. They are what allows the view to cut one and keep the other.
    Stat top{"Top app", "Browser Nightly · 3.5 GB", true, std::nullopt, std::nullopt, "Browser Nightly", "3.5 GB"};
    const QVariantList stats{statForQml(Stat{"Used", "12.4 GB", false, std::nullopt, std::nullopt}),
                             statForQml(Stat{"Cached", "3.1 GB", false, std::nullopt, std::nullopt}), statForQml(top)};
    test::ViewHost host(view.engine);
    ASSERT_TRUE(host.loadText("import QtQuick\nimport Tavrix.UI\nStatGrid { columns: 2 }", {{"stats", stats}}));
    // The grid starts at the width it asks for itself, and that width is the base for the
    // narrowing steps below.
    host.root()->setWidth(host.root()->implicitWidth());
    host.render(20);
    const double full = host.root()->width();
    QQuickItem* name = nullptr;
    std::function<void(QQuickItem*)> find = [&](QQuickItem* item) {
        if (item->objectName() == QLatin1String("name") && item->isVisible()) name = item;
        for (QQuickItem* child : item->childItems())
            find(child);
    };
    find(host.root());
    ASSERT_NE(name, nullptr);
    // At its own width the grid shows every figure at full size.
    EXPECT_EQ(name->property("font").value<QFont>().pixelSize(), 14);
    EXPECT_FALSE(name->property("truncated").toBool());
    // Narrower by steps: the name is cut only once its text has shrunk as far as it may.
    for (double f = 1.0; f >= 0.6; f -= 0.02) {
        // Widths are rounded down to whole pixels: for a full width of 301, a factor of 0.98 gives
        // 294.
        host.root()->setWidth(std::floor(full * f));
        host.render(10);
        const int size = name->property("font").value<QFont>().pixelSize();
        // The check works in one direction only: a cut name must be at 11 pixels, but a name at 11
        // pixels need not be cut.
        if (name->property("truncated").toBool()) EXPECT_EQ(size, 11) << f;
    }
    Theme::setShared(nullptr);
}

namespace {

/// Every text item under `item` that is shown, symbols left out.
void shownTexts(QQuickItem* item, std::vector<QQuickItem*>& out) {
    // Returning here skips the whole subtree of a hidden item or a symbol, not just the item
    // itself.
    if (!item->isVisible() || item->metaObject()->indexOfProperty("glyph") >= 0) return;
    // Text items are recognised by their truncated property. Empty ones are left out, so the size
    // of the list can serve as a count of the texts on show.
    if (item->metaObject()->indexOfProperty("truncated") >= 0 && !item->property("text").toString().isEmpty())
        out.push_back(item);
    for (QQuickItem* child : item->childItems())
        shownTexts(child, out);
}

} // namespace

// Narrows each grid step by step. At every width a plain label or value must be whole, and the
// name may be cut only once it is at its smallest size.
TEST(Stats, aGridCutsALongNameOnlyAtThreeQuartersAndOtherFiguresNever) {
    test::ViewRig view;
    auto plain = [](const char* label, const char* value, bool wide = false) {
        return statForQml(Stat{label, value, wide, std::nullopt, std::nullopt});
    };
    const QString longName = QStringLiteral("A browser with a name far too long for any cell of a card");
    // The value holds the full text, while name and figure repeat its parts so that the view can
    // treat them differently.
    const QVariant named = statForQml(Stat{"Busiest app", longName.toStdString() + " · 3.5 GB", true, std::nullopt,
                                           std::nullopt, longName.toStdString(), "3.5 GB"});
    struct Case {
        const char* name;
        int columns;
        QVariantList stats;
    } cases[] = {
        {"one column", 1, {plain("Cycle count", "1,284"), named}},
        {"first column", 2, {plain("Used", "12.4 GB"), plain("Cached", "3.1 GB"), named}},
        {"second column, beside a wide plain figure",
         2,
         {plain("Charger", "Not connected", true), named, plain("Power draw", "123.4 W")}},
        {"three columns", 3, {plain("Temperature", "86°C"), plain("Cores", "10"), named}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::MessageCollector messages;
        test::ViewHost host(view.engine);
        ASSERT_TRUE(host.loadText("import QtQuick\nimport Tavrix.UI\nStatGrid {}",
                                  {{"stats", c.stats}, {"columns", c.columns}}));
        host.render(20);
        const double readable = host.root()->property("implicitWidth").toDouble();
        QVariant least;
        // readableWidth is a function of the QML item, so it is called by name, with its argument
        // and result passed as QVariant. It supplies the lower bound of the loop below.
        QMetaObject::invokeMethod(host.root(), "readableWidth", Q_RETURN_ARG(QVariant, least),
                                  Q_ARG(QVariant, c.columns));
        // Collected over all widths of a case. Without it the size check on the name could pass
        // simply because no width was narrow enough to cut anything.
        bool cut = false;
        // From the grid's own width down to the narrowest at which it still reads.
        for (double width = readable; width >= least.toDouble(); width = std::floor(width * 0.97)) {
            SCOPED_TRACE(width);
            // Each step takes about three percent off and rounds down, as in 300, 291, 282. The
            // last width tried can therefore lie a little above the lower bound.
            host.root()->setWidth(width);
            host.render(5);
            std::vector<QQuickItem*> texts;
            shownTexts(host.root(), texts);
            for (QQuickItem* text : texts) {
                const QString shown = text->property("text").toString();
                const bool truncated = text->property("truncated").toBool();
                if (text->objectName() == QLatin1String("name")) {
                    cut = cut || truncated;
                    // Cut only at the smallest size: 11 of 14.
                    if (truncated) EXPECT_EQ(text->property("font").value<QFont>().pixelSize(), 11);
                } else {
                    EXPECT_FALSE(truncated) << shown.toStdString();
                }
            }
        }
        EXPECT_TRUE(cut); // the narrowest cell did have to cut the name
        EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
    }
    Theme::setShared(nullptr);
}

TEST(Stats, thePowerPageFiguresReadWholeInTheirCells) {
    test::ViewRig rig;
    // Minutes to empty come before minutes to full in the arguments. The cycle count has four
    // digits in every case, so that its figure is a long one.
    auto battery = [](bool charging, bool external, std::optional<std::int64_t> toEmpty,
                      std::optional<std::int64_t> toFull) {
        BatterySnapshot b;
        b.percent = 64;
        b.isCharging = charging;
        b.onExternalPower = external;
        b.minutesToEmpty = toEmpty;
        b.minutesToFull = toFull;
        b.cycleCount = 1284;
        return b;
    };
    // The cases aim at long texts: 1439 minutes is 23 h 59 m and 599 minutes is 9 h 59 m, and
    // others leave the estimate or the whole battery out.
    struct Case {
        const char* name;
        std::optional<BatterySnapshot> battery;
        std::optional<double> watts;
    } cases[] = {
        {"on battery", battery(false, false, 1439, std::nullopt), 123.4},
        {"on battery, estimating", battery(false, false, std::nullopt, std::nullopt), 8.5},
        {"charging", battery(true, true, std::nullopt, 599), 64.2},
        {"charging, estimating", battery(true, true, std::nullopt, std::nullopt), std::nullopt},
        {"on power", battery(false, true, std::nullopt, std::nullopt), 12.0},
        {"no battery", std::nullopt, 45.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LiveSnapshot s;
        s.battery = c.battery;
        s.systemWatts = c.watts;
        QVariantList stats;
        for (const Stat& stat : Metric(Metric::power).stats(s, context()))
            stats.append(statForQml(stat));
        // One row on a wide page, rows of three on a narrow one: the cells keep their widths either way.
        for (int width : {900, 420}) {
            SCOPED_TRACE(width);
            test::MessageCollector messages;
            test::ViewHost host(rig.engine);
            ASSERT_TRUE(host.loadText(QByteArray("import QtQuick\nimport Tavrix.UI\nStatRow { width: ") +
                                          QByteArray::number(width) + " }",
                                      {{"stats", stats}}));
            host.render(20);
            std::vector<QQuickItem*> texts;
            shownTexts(host.root(), texts);
            // Empty texts are not collected, so a blank label or value would make the count fall
            // short.
            EXPECT_EQ(texts.size(), 2 * stats.size()); // a label and a value per stat
            for (QQuickItem* text : texts) {
                const QString shown = text->property("text").toString();
                EXPECT_FALSE(text->property("truncated").toBool()) << shown.toStdString();
                // Truncation alone would miss a text that runs past the edge of its item without
                // being cut, so the painted width is compared as well.
                EXPECT_LE(text->property("contentWidth").toDouble(), text->width() + 0.5) << shown.toStdString();
                // Each text may shrink, but to no less than 0.85 of its size.
                const int size = text->property("font").value<QFont>().pixelSize();
                // Zero is the fixed-size mode, in which Qt ignores the minimum size. The two
                // checks below mean something only in another mode.
                EXPECT_NE(text->property("fontSizeMode").toInt(), 0) << shown.toStdString();
                EXPECT_LT(text->property("minimumPixelSize").toInt(), size) << shown.toStdString();
                // For a 14 pixel text the bound is 11.9, so a minimum of 12 or 13 would pass and
                // 11 would not.
                EXPECT_GE(text->property("minimumPixelSize").toInt(), 0.85 * size) << shown.toStdString();
            }
            EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
        }
    }
    Theme::setShared(nullptr);
}

// Goes through seven metrics with a full snapshot and with an empty one, so that real figures and
// their placeholders are both laid out. Only truncation is checked here, at a single width.
TEST(Stats, everyMetricPageFigureReadsWholeInARow) {
    test::ViewRig rig;
    LiveSnapshot busy = test::fixtureSnapshot();
    // Replaces the fixture's connection with one whose name is a character longer than the "Wi-Fi
    // 6" it normally shows.
    busy.connection = ConnectionKind::wifi;
    busy.wifi = WiFiLink{};
    busy.wifi->standard = "Wi-Fi 6E";
    for (const LiveSnapshot& s : {busy, LiveSnapshot{}}) {
        for (Metric::Kind kind : {Metric::cpu, Metric::memory, Metric::gpu, Metric::power, Metric::disk,
                                  Metric::temperature, Metric::network}) {
            SCOPED_TRACE(std::string(Metric(kind).title()));
            QVariantList stats;
            for (const Stat& stat : Metric(kind).stats(s, context()))
                stats.append(statForQml(stat));
            test::ViewHost host(rig.engine);
            ASSERT_TRUE(host.loadText("import QtQuick\nimport Tavrix.UI\nStatRow { width: 900 }", {{"stats", stats}}));
            host.render(10);
            std::vector<QQuickItem*> texts;
            shownTexts(host.root(), texts);
            for (QQuickItem* text : texts)
                if (text->objectName() != QLatin1String("name")) // a named figure cuts its name by design
                    EXPECT_FALSE(text->property("truncated").toBool())
                        << text->property("text").toString().toStdString();
        }
    }
    Theme::setShared(nullptr);
}
