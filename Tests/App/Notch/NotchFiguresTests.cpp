/*
 * Checks how a system snapshot becomes what the notch shows: text, fractions, scale labels and app
 * rankings for each figure, then the look built from them with its colour, title and bar length.
 * Alongside stand the stored preferences, read with fallbacks for missing or odd values, and the
 * motion rules that decide whether a bar jumps or grows and which widths it passes through. Most
 * of this is plain computation on values made in the test. Two tests load the real QML views
 * through a rig, change properties and measure the items; their hosts live in inner blocks, so
 * they are gone before the shared theme is cleared.
 */
#include "Fixtures.hpp"
#include "Notch/LevelMeter.hpp"
#include "Notch/NotchBarMotion.hpp"
#include "Notch/NotchPrefs.hpp"
#include "Notch/NotchSideModel.hpp"
#include "Notch/NotchSoundText.hpp"
#include "Notch/NotchStat.hpp"
#include "Notch/StatFigureModel.hpp"
#include "QmlHarness.hpp"
#include "QmlSetup.hpp"
#include "SteppedAnimations.hpp"
#include "Support/FakeAppearance.hpp"
#include "Support/ViewRig.hpp"
#include "TestSettings.hpp"
#include "Theme.hpp"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <cmath>
#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::app;

namespace {

// Keeps number and unit apart with a bar, so a part that slips from one field into the other fails
// the comparison.
std::string joined(const Figure& f) {
    return f.value + "|" + f.unit;
}

} // namespace

// Raw values are what the settings store, so each must survive the trip to text and back, and near
// misses in case or spacing must be refused.
TEST(NotchStat, rawValuesAreExactAndCaseSensitive) {
    for (NotchStat::Kind k : NotchStat::allCases) {
        ASSERT_TRUE(NotchStat::fromRawValue(NotchStat(k).rawValue()));
        EXPECT_EQ(*NotchStat::fromRawValue(NotchStat(k).rawValue()), k);
    }
    // "icon" and "none" are valid choices for a side of the notch but not figures, so they must
    // not parse here.
    for (const char* other : {"CPU", "icon", "none", "", " cpu", "network"}) {
        EXPECT_FALSE(NotchStat::fromRawValue(other)) << other;
    }
}

TEST(NotchStat, valuesOfEachFigure) {
    // Memory counts in steps of 1024 and disk in steps of 1000: 9126805504 bytes read as 8.5 GB,
    // 187.4e9 bytes as 187 GB.
    const LiveSnapshot s = test::fixtureSnapshot();
    // Without data most figures show a dash, but disk and download fall back to zero.
    const LiveSnapshot empty;
    const DisplayUnits units;
    struct Case {
        NotchStat stat;
        std::string full;
        std::string missing;
    } cases[] = {
        {NotchStat::cpu, "32|%", "–|%"},
        {NotchStat::memory, "8.5|GB", "–|GB"},
        {NotchStat::battery, "76|%", "–|%"},
        {NotchStat::gpu, "42|%", "–|%"},
        {NotchStat::disk, "187|GB free", "0.0|GB free"},
        {NotchStat::download, joined(Format::rate(2831155.2, units)), joined(Format::rate(0, units))},
        {NotchStat::temperature, "86|°C", "–|°C"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(joined(c.stat.value(s, units)), c.full) << c.stat.rawValue();
        EXPECT_EQ(joined(c.stat.value(empty, units)), c.missing) << c.stat.rawValue();
    }
    LiveSnapshot negative;
    negative.diskAvailable = -5;
    EXPECT_EQ(joined(NotchStat(NotchStat::disk).value(negative, units)), "0.0|GB free");
    // Converted before rounding: 86.4 °C is 187.52 °F and reads 188, while converting the rounded
    // 86 would give 187.
    EXPECT_EQ(joined(NotchStat(NotchStat::temperature).value(s, DisplayUnits{false, true})), "188|°F");
}

TEST(NotchStat, fractionsAndTheirGaps) {
    const LiveSnapshot s = test::fixtureSnapshot();
    const LiveSnapshot empty;
    EXPECT_NEAR(*NotchStat(NotchStat::cpu).fraction(s), 0.322, 1e-9);
    EXPECT_NEAR(*NotchStat(NotchStat::memory).fraction(s), 9126805504.0 / 17179869184.0, 1e-9);
    EXPECT_NEAR(*NotchStat(NotchStat::battery).fraction(s), 0.76, 1e-9);
    EXPECT_NEAR(*NotchStat(NotchStat::gpu).fraction(s), 0.42, 1e-9);
    // The text of this figure gives the free space but its fraction gives the used part: 187.4 of
    // about 494.4 GB free makes roughly 0.62.
    EXPECT_NEAR(*NotchStat(NotchStat::disk).fraction(s), 1 - 187.4e9 / 494384795648.0, 1e-9);
    // A download rate has no fixed upper end, so it has no fraction even when data is there.
    EXPECT_FALSE(NotchStat(NotchStat::download).fraction(s));
    EXPECT_NEAR(*NotchStat(NotchStat::temperature).fraction(s), 0.864, 1e-9);
    for (NotchStat::Kind k : NotchStat::allCases)
        EXPECT_FALSE(NotchStat(k).fraction(empty)) << NotchStat(k).rawValue();

    // The temperature scale ends at 100 °C, so 86.4 gives 0.864 and 120 is held at 1.
    LiveSnapshot hot;
    hot.cpuTemperature = 120;
    EXPECT_EQ(NotchStat(NotchStat::temperature).fraction(hot), 1.0);
    LiveSnapshot noDisk;
    // A capacity that is known to be 0 differs from a missing one: it gives a full ring, not an
    // empty result, and no division by zero.
    noDisk.diskCapacity = 0;
    noDisk.diskAvailable = 0;
    EXPECT_EQ(NotchStat(NotchStat::disk).fraction(noDisk), 1.0);
    LiveSnapshot zeroMemory;
    zeroMemory.memory = MemorySnapshot{};
    zeroMemory.memory->app = 1;
    EXPECT_EQ(NotchStat(NotchStat::memory).fraction(zeroMemory), 1.0); // a total of 0 counts as 1
}

// The fill snaps to the nearest step, which keeps small changes from redrawing the ring. It stays
// between 0.02 and 1, and a value that is not a number lands on the lower end.
TEST(NotchWingLook, ringsMoveInStepsTheEyeCanSee) {
    struct Case {
        double fraction;
        double fill;
    };
    const double step = 1 / NotchWingLook::ringSteps;
    for (const Case& c : std::vector<Case>{{0, 0.02},
                                           {0.004, 0.02},
                                           {0.031, step},
                                           {0.034, step}, // idle wobble: the ring stays put
                                           {0.5, 0.5},
                                           {0.51, 0.5},
                                           {0.53, 0.5 + step},
                                           {2, 1},
                                           {INFINITY, 1},
                                           {-INFINITY, 0.02},
                                           {NAN, 0.02}})
        EXPECT_DOUBLE_EQ(NotchWingLook::ringFillFor(c.fraction), c.fill) << c.fraction;
}

// Percent figures and temperature have a fixed top that needs no data. Memory and disk take theirs
// from the snapshot and stay blank without it; download uses the peak passed in and treats a
// missing one as 0.
TEST(NotchStat, scaleLabels) {
    const LiveSnapshot s = test::fixtureSnapshot();
    const LiveSnapshot empty;
    const DisplayUnits units;
    EXPECT_EQ(NotchStat(NotchStat::cpu).maxLabel(s, std::nullopt, units), "100%");
    EXPECT_EQ(NotchStat(NotchStat::battery).maxLabel(empty, std::nullopt, units), "100%");
    EXPECT_EQ(NotchStat(NotchStat::memory).maxLabel(s, std::nullopt, units), "16 GB");
    EXPECT_EQ(NotchStat(NotchStat::memory).maxLabel(empty, std::nullopt, units), "");
    EXPECT_EQ(NotchStat(NotchStat::disk).maxLabel(s, std::nullopt, units), "494 GB");
    EXPECT_EQ(NotchStat(NotchStat::disk).maxLabel(empty, std::nullopt, units), "");
    EXPECT_EQ(NotchStat(NotchStat::download).maxLabel(s, 10485760.0, units), Metric::graphLabel(10485760, units));
    EXPECT_EQ(NotchStat(NotchStat::download).maxLabel(s, std::nullopt, units), Metric::graphLabel(0, units));
    EXPECT_EQ(NotchStat(NotchStat::temperature).maxLabel(s, std::nullopt, units), "100°C");
    EXPECT_EQ(NotchStat(NotchStat::temperature).maxLabel(s, std::nullopt, DisplayUnits{false, true}), "212°F");
}

TEST(NotchStat, rankingsOfApps) {
    const LiveSnapshot s = test::fixtureSnapshot();
    const DisplayUnits units;
    // Joins name and value, so one comparison covers order, length and formatting. The name with
    // tags in it must come through unchanged.
    auto names = [&](NotchStat stat) {
        std::vector<std::string> out;
        for (const auto& r : stat.apps(s, units))
            out.push_back(r.app.name + "=" + r.value);
        return out;
    };
    // make (1.5), Editor (0.824), Browser (0.412); System (0.35) is fourth.
    EXPECT_EQ(names(NotchStat::cpu),
              (std::vector<std::string>{"make=150.0%", "Editor=82.4%", "Browser <b>Beta</b>=41.2%"}));
    // Temperature has no ranking of its own and lists the apps by processor use.
    EXPECT_EQ(names(NotchStat::temperature), names(NotchStat::cpu));
    // The text and the share use different scales: 1.5 reads as 150.0%, while the share divides by
    // 8 and gives 0.1875.
    EXPECT_NEAR(NotchStat(NotchStat::cpu).apps(s, units)[0].share, 1.5 / 8, 1e-9);
    EXPECT_EQ(names(NotchStat::battery), (std::vector<std::string>{"Editor=4.3 W", "Browser <b>Beta</b>=0.1 W"}));
    EXPECT_EQ(names(NotchStat::gpu), (std::vector<std::string>{"Browser <b>Beta</b>=31%", "Editor=18%"}));
    EXPECT_EQ(names(NotchStat::download).size(), 2u);
    EXPECT_EQ(NotchStat(NotchStat::download).apps(s, units)[0].app.name, "Editor");

    // Memory: the heavy list adds apps that are not of the system kind and not yet listed.
    LiveSnapshot m = s;
    // Sys is skipped for its kind and "A again" because /a is already listed, so A keeps its 100.
    // B joins with 300 and leads; had the 500 replaced the 100, A would come first.
    m.apps = {test::app(AppIdentity::Kind::app, "/a", "A", 0, 100)};
    m.memoryHeavyApps = {test::app(AppIdentity::Kind::system, "sys", "Sys", 0, 999),
                         test::app(AppIdentity::Kind::app, "/a", "A again", 0, 500),
                         test::app(AppIdentity::Kind::app, "/b", "B", 0, 300)};
    std::vector<std::string> memory;
    for (const auto& r : NotchStat(NotchStat::memory).apps(m, units))
        memory.push_back(r.app.name);
    EXPECT_EQ(memory, (std::vector<std::string>{"B", "A"}));

    // A key of exactly 0 is never listed; a scale of 0 caps every share at 1.
    LiveSnapshot idle;
    // Z receives 10 while the snapshot's total rate stays 0, so its share would exceed 1 without
    // the cap. Y has no traffic and drops out.
    idle.networkApps = {test::app(AppIdentity::Kind::app, "/z", "Z", 0, 0)};
    idle.networkApps[0].networkInRate = 10;
    idle.networkApps.push_back(test::app(AppIdentity::Kind::app, "/y", "Y", 0, 0));
    auto ranked = NotchStat(NotchStat::download).apps(idle, units);
    ASSERT_EQ(ranked.size(), 1u);
    EXPECT_EQ(ranked[0].share, 1.0);
}

// The stored text is split at commas, unknown names are dropped and at most three figures are
// kept. Only when nothing valid remains does the standard set step in.
TEST(NotchPrefs, homeFigures) {
    using V = std::vector<NotchStat::Kind>;
    auto kinds = [](std::optional<std::string> stored) {
        V out;
        for (NotchStat s : NotchPrefs::home(stored))
            out.push_back(s);
        return out;
    };
    const V standard{NotchStat::cpu, NotchStat::memory, NotchStat::battery};
    EXPECT_EQ(kinds(std::nullopt), standard);
    EXPECT_EQ(kinds(""), standard);
    EXPECT_EQ(kinds("foo,bar"), standard);
    EXPECT_EQ(kinds("gpu,,disk"), (V{NotchStat::gpu, NotchStat::disk}));
    // Repeats are allowed here, unlike on the two sides of the notch.
    EXPECT_EQ(kinds("cpu,cpu"), (V{NotchStat::cpu, NotchStat::cpu}));
    EXPECT_EQ(kinds("cpu,memory,battery,gpu"), standard);
    // Names are not trimmed: " cpu" is unknown, so only gpu remains.
    EXPECT_EQ(kinds(" cpu,gpu"), (V{NotchStat::gpu}));

    test::MapSettings settings;
    settings.set("notchHomeStats", 42); // the wrong type reads as the default
    EXPECT_EQ(NotchPrefs::home(settings).size(), 3u);
}

// When both sides show the same thing, the right one is rewritten: to cpu if both show memory,
// otherwise to memory. An unset left side counts as cpu, so a right side of cpu clashes with it.
// Two sides set to none may stay, and without a clash nothing is written.
TEST(NotchPrefs, removeRepeatRepairsTheRightSide) {
    struct Case {
        std::optional<std::string> left, right;
        std::optional<std::string> written;
    } cases[] = {
        {"memory", "memory", "cpu"}, {std::nullopt, "cpu", "memory"}, {"icon", "icon", "memory"},
        {"none", "none", "none"},    {"cpu", "gpu", "gpu"},           {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        test::MapSettings settings;
        if (c.left) settings.set("notchLeft", *c.left);
        if (c.right) settings.set("notchRight", *c.right);
        NotchPrefs::removeRepeat(settings);
        auto right = settings.value("notchRight");
        EXPECT_EQ(right ? std::optional<std::string>(right->get<std::string>()) : std::nullopt, c.written)
            << c.left.value_or("-") << "/" << c.right.value_or("-");
    }
}

TEST(NotchPrefs, settingsRules) {
    test::MapSettings settings;
    EXPECT_TRUE(NotchPrefs::gauges(settings));
    EXPECT_EQ(NotchPrefs::wing(settings), 90);
    // Labels stay off for the rest of the test, so the 90 in the loop shows that the wing narrows
    // only in the gauges style.
    settings.set("notchLabels", false);
    EXPECT_EQ(NotchPrefs::wing(settings), 44);
    // A missing style means gauges, but a stored text must match exactly; an empty one or a
    // capital letter gives the other look.
    for (const char* style : {"numbers", "", "Gauges"}) {
        settings.set("notchStyle", style);
        EXPECT_FALSE(NotchPrefs::gauges(settings)) << style;
        EXPECT_EQ(NotchPrefs::wing(settings), 90) << style;
    }
    // Booleans of the wrong type read true; texts of the wrong type read their default.
    settings.set("notchPeek", "no");
    // The number 0 is not a boolean, so it does not switch the notch off.
    settings.set("notchEnabled", 0);
    settings.set("notchLeft", 3);
    EXPECT_TRUE(NotchPrefs::peek(settings));
    EXPECT_TRUE(NotchPrefs::enabled(settings));
    EXPECT_EQ(NotchPrefs::left(settings), "cpu");
    settings.set("notchAlerts", false);
    EXPECT_FALSE(NotchPrefs::alerts(settings));
}

// One figure on either side is shown on the left, whichever side it was set for. Two figures give
// no result, since neither goes before the other; an icon counts only when there is no figure.
TEST(NotchPrefs, whatTheLeftSideShowsWhilePlaying) {
    struct Case {
        const char* left;
        const char* right;
        std::optional<std::string> result;
    } cases[] = {
        {"cpu", "memory", std::nullopt}, {"cpu", "none", "cpu"},         {"gpu", "icon", "gpu"},
        {"none", "disk", "disk"},        {"icon", "battery", "battery"}, {"icon", "none", "icon"},
        {"icon", "icon", "icon"},        {"none", "icon", "icon"},       {"none", "none", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NotchPrefs::whilePlaying(c.left, c.right), c.result) << c.left << "/" << c.right;
}

TEST(NotchSoundCard, percentIsTheLevelWithNoDecimals) {
    // printf's rounding: an exact half goes to the even digit, as the Sound page writes it.
    struct Case {
        // 0.125 and 0.875 are exact in binary, so 12.5 and 87.5 are true halves: they go to the
        // even 12 and 88.
        std::optional<double> level;
        const char* text;
    } cases[] = {{0.374, "37%"}, {1.0, "100%"}, {0.0, "0%"}, {0.125, "12%"}, {0.875, "88%"}, {std::nullopt, "\u2013%"}};
    for (const auto& c : cases)
        EXPECT_EQ(NotchSoundText::percent(c.level), c.text) << c.level.value_or(-1);
    // With the flag false the level of 0.5 is ignored and the dash is shown.
    EXPECT_EQ(NotchSoundText::volumePercent(false, 0.5), QStringLiteral("\u2013%"));
}

TEST(NotchFigure, batteryStatesColourTheBar) {
    // Percent, charging and external power are set independently, so each can be shown to change
    // the colour or title by itself.
    auto battery = [](std::int64_t percent, bool charging, bool external) {
        LiveSnapshot s;
        BatterySnapshot b;
        b.percent = percent;
        b.isCharging = charging;
        b.onExternalPower = external;
        s.battery = b;
        return StatFigureLook::make(NotchStat::battery, s, {});
    };
    auto low = battery(12, false, false);
    EXPECT_EQ(low.barColor, Levels::danger);
    EXPECT_FALSE(low.powered);
    EXPECT_EQ(low.titleLine, "Battery");
    // Together with 12 and 31 this places the colour limits: red gives way to the warning colour
    // between 12 and 25, and that to the good one between 25 and 31.
    EXPECT_EQ(battery(25, false, false).barColor, Levels::warning);
    EXPECT_EQ(battery(31, false, false).barColor, Levels::good);
    // The same 12% that was in danger above turns good while charging.
    auto charging = battery(12, true, true);
    EXPECT_EQ(charging.barColor, Levels::good);
    EXPECT_EQ(charging.titleLine, "Battery · Charging");
    EXPECT_TRUE(charging.powered);
    auto plugged = battery(80, false, true);
    EXPECT_EQ(plugged.titleLine, "Battery · Plugged in");
    EXPECT_TRUE(plugged.powered);

    // Without a battery the bar takes the metric's own colour, as there is no level to judge.
    auto none = StatFigureLook::make(NotchStat::battery, LiveSnapshot{}, {});
    EXPECT_EQ(none.barColor, Metric(Metric::power).color());
    EXPECT_FALSE(none.powered);
}

TEST(NotchFigure, barsAndAccessibility) {
    LiveSnapshot s;
    // Half a bar at 2.5 million means a full one at 5 million, so 7 million is capped.
    s.networkInPerSecond = 2'500'000;
    EXPECT_DOUBLE_EQ(StatFigureLook::make(NotchStat::download, s, {}).barFraction, 0.5);
    s.networkInPerSecond = 7'000'000;
    EXPECT_DOUBLE_EQ(StatFigureLook::make(NotchStat::download, s, {}).barFraction, 1.0);
    // A missing figure's bar stays empty, whatever the network does.
    for (auto stat : {NotchStat::cpu, NotchStat::memory, NotchStat::battery, NotchStat::gpu, NotchStat::disk,
                      NotchStat::temperature})
        EXPECT_DOUBLE_EQ(StatFigureLook::make(stat, s, {}).barFraction, 0.0) << NotchStat(stat).rawValue();
    CPUSnapshot cpu;
    cpu.user = 0.2;
    cpu.system = 0.03;
    s.cpu = cpu;
    auto look = StatFigureLook::make(NotchStat::cpu, s, {});
    // User and system time are added, 0.2 + 0.03, and spoken as a whole percent.
    EXPECT_EQ(look.accessibility, "CPU 23 %, open");
    EXPECT_EQ(look.barColor, Metric(Metric::cpu).color());
    cpu.user = 1.4;
    s.cpu = cpu;
    EXPECT_EQ(StatFigureLook::make(NotchStat::cpu, s, {}).barFraction, 1.0);
}

// The caller passes in the width shown at present and gets a growth back only when one should run;
// an empty result means the bar is placed directly or has not changed. The fields of a growth are
// start, end, duration and delay.
TEST(NotchBar, growsLateTheFirstTimeAndQuicklyAfter) {
    using G = NotchBarMotion::Growth;
    NotchBarMotion bar;
    // Laid out at width 0 first: nothing placed, the delayed first growth still to come.
    EXPECT_FALSE(bar.update(0.3, true, 0, 0));
    EXPECT_FALSE(bar.shown());
    // The growth withheld at width 0 is released by the first real width: 0.3 of 100 is 30, with
    // the longer duration and the delay of a first showing.
    EXPECT_EQ(bar.layout(100, 0), (G{0, 30, 0.7, 0.15}));
    EXPECT_TRUE(bar.shown());
    EXPECT_EQ(bar.update(0.6, true, 100, 30), (G{30, 60, 0.5, 0}));
    EXPECT_FALSE(bar.update(0.6, true, 100, 60));   // unchanged: no work
    EXPECT_FALSE(bar.update(0.602, true, 100, 60)); // 0.2 point jumps
    EXPECT_DOUBLE_EQ(bar.fillWidth(), 60.2);

    struct Case {
        double fraction;
        // Infinity gives an empty bar here, whereas the ring fills up for it.
        double fill;
    } clamps[] = {{1.4, 100}, {-0.2, 0}, {std::nan(""), 0}, {INFINITY, 0}};
    for (const auto& c : clamps) {
        NotchBarMotion b;
        b.update(c.fraction, false, 100, 0);
        EXPECT_EQ(b.fillWidth(), c.fill) << c.fraction;
    }
    NotchBarMotion still; // without motion every change jumps
    EXPECT_FALSE(still.update(0.5, false, 100, 0));
    // The bar is reported at 50, yet no growth starts: the target of 90 holds at once.
    EXPECT_FALSE(still.update(0.9, false, 100, 50));
    EXPECT_EQ(still.fillWidth(), 90);
}

// A pixel shows when the eased way passes the half before it. From 0 to 4 over 1000 the halves
// 0.5, 1.5, 2.5 and 3.5 are reached at 250, 433, 567 and 750, and each step stores the gap since
// the last. Times are in thousandths of the unit used by a growth: 700 and 150 here are 0.7 and
// 0.15 there.
TEST(NotchBar, aGrowthShowsOneWidthPerDevicePixelWhenTheEasedWayReachesIt) {
    using S = NotchBarMotion::Step;
    struct Case {
        const char* name;
        double from, to, duration, delay, scale;
        std::vector<S> steps;
    } cases[] = {
        // Ease in and out: the middle pixels come quicker than the first and the last.
        {"four pixels", 0, 4, 1000, 0, 1, {{250, 1}, {183, 2}, {134, 3}, {183, 4}}},
        {"shrinking at twice the scale", 2, 0, 500, 0, 2, {{125, 1.5}, {92, 1}, {66, 0.5}, {92, 0}}},
        {"the first growth waits", 0, 1, 700, 150, 1, {{500, 1}}},
        // The exact end shows as the last pixel passed and lands with it: no frame of its own.
        {"an end between pixels", 100, 100.8, 500, 0, 1, {{283, 100.8}}},
        {"from and to between pixels", 100, 102.6, 500, 0, 1, {{155, 101}, {115, 102}, {161, 102.6}}},
        {"no scale yet counts points", 0, 1, 500, 0, 0, {{250, 1}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NotchBarMotion::steps(c.from, c.to, c.duration, c.delay, c.scale), c.steps) << c.name;
}

TEST(NotchBar, theSweepIsAThirdOfTheFillAtLeast24AndAHoveredFigureBrightensItsBar) {
    // Animations are off, so a changed property reaches its final value after a short pump.
    test::ViewRig view([](platform::FakeAppearance& a) { a.setAnimationsEnabled(false); });
    {
        test::ViewHost host(view.engine);
        ASSERT_TRUE(host.load(QStringLiteral("qrc:/qt/qml/Tavrix/UI/NotchBar.qml"),
                              {{"fraction", 0.5}, {"flowing", true}, {"color", QColor("#30D158")}}));
        host.root()->setSize(QSizeF(200, 4));
        test::pump(30);
        QQuickItem* sweep = host.root()->findChild<QQuickItem*>("chargeSweep");
        ASSERT_TRUE(sweep);
        struct Case {
            double fraction, sweep;
        } cases[] = {{0.5, 35}, {1.0, 70}, {0.2, 24}, {0.05, 24}};
        for (const Case& c : cases) {
            host.root()->setProperty("fraction", c.fraction);
            test::pump(10);
            EXPECT_DOUBLE_EQ(sweep->width(), c.sweep) << c.fraction;
        }
    }
    {
        test::ViewHost host(view.engine);
        ASSERT_TRUE(host.load(QStringLiteral("qrc:/qt/qml/Tavrix/UI/StatFigure.qml"), {{"stat", "cpu"}}));
        QQuickItem* bar = nullptr;
        // The bar is recognised by having both properties, as it is not looked up by name here; if
        // several items matched, the last would be taken.
        for (QQuickItem* item : host.root()->findChildren<QQuickItem*>())
            if (item->property("flowing").isValid() && item->property("brightness").isValid()) bar = item;
        ASSERT_TRUE(bar);
        EXPECT_EQ(bar->property("brightness").toDouble(), 0);
        host.root()->setProperty("hovering", true);
        test::pump(10);
        EXPECT_DOUBLE_EQ(bar->property("brightness").toDouble(), 0.08);
        host.root()->setProperty("hovering", false);
        test::pump(10);
        EXPECT_EQ(bar->property("brightness").toDouble(), 0);
    }
    // The shared theme is static state, so it is cleared here and does not carry over into later
    // tests.
    Theme::setShared(nullptr);
}

TEST(NotchBar, aGrowthOfAFewPixelsDrawsAFewWidths) {
    test::ViewRig view;
    {
        // Created before the view is loaded, so the first growth runs on this clock too; one step
        // of 2000 covers its delay and duration.
        test::SteppedAnimations clock;
        test::ViewHost host(view.engine);
        ASSERT_TRUE(host.load(QStringLiteral("qrc:/qt/qml/Tavrix/UI/NotchBar.qml"), {{"fraction", 0.5}}));
        host.root()->setSize(QSizeF(200, 4));
        clock.step(2000); // the first growth
        QQuickItem* fill = host.root()->findChild<QQuickItem*>("barFill");
        ASSERT_TRUE(fill);
        ASSERT_DOUBLE_EQ(fill->width(), 100);
        QList<double> widths;
        // Connected after the first growth, so the list holds only the widths of the changes
        // below.
        QObject::connect(fill, &QQuickItem::widthChanged, [&] { widths << fill->width(); });
        host.root()->setProperty("fraction", 0.513); // 2.6 pixels more, grown over half a second
        clock.step(1000);
        // One width per device pixel passed (the window may draw at twice the scale), none in between.
        const double scale = host.window()->devicePixelRatio();
        QList<double> expected;
        // The fill sits on whole device pixels: at scale 1 it goes 101, 102, 103, the last being
        // 102.6 rounded, and at scale 2 it ends at 102.5. The exact 102.6 is kept in shownWidth.
        for (double w = 100 + 1 / scale; w <= 102.6 + 0.5 / scale; w += 1 / scale)
            expected << w;
        EXPECT_EQ(widths, expected) << "scale " << scale;
        EXPECT_DOUBLE_EQ(host.root()->property("shownWidth").toDouble(), 102.6);

        // A change of more than half a point that passes one device pixel has nothing between its ends: it
        // shows with the change.
        widths.clear();
        const double pixel = std::round(102.6 * scale);
        // At scale 1 the fill stands at pixel 103 and the new target is 104.4, which rounds to
        // 104: one pixel further. At scale 2 the target is 103.2 and the fill goes from 102.5 to
        // 103.
        host.root()->setProperty("fraction", (pixel + 1.4) / scale / 200);
        const double next = (pixel + 1) / scale;
        EXPECT_EQ(widths, QList<double>{next}) << "scale " << scale;
        // A full second later the list is unchanged, so no delayed growth was left running.
        clock.step(1000);
        EXPECT_EQ(widths, QList<double>{next}) << "scale " << scale;
    }
    Theme::setShared(nullptr);
}

TEST(NotchLevelBars, levelsBecomeBarHeights) {
    struct Case {
        double level;
        std::array<double, 4> heights;
    } cases[] = {
        {1.0, {0.7, 1.0, 0.85, 0.6}},
        {0.01, {0.18, 10.0 / 44, 10.0 / 44 * 0.85, 0.18}},
        {std::nan(""), {0.18, 0.18, 0.18, 0.18}},
        {0, {0.18, 0.18, 0.18, 0.18}},
        {INFINITY, {0.7, 1.0, 0.85, 0.6}},
    };
    for (const auto& c : cases) {
        // The first function supplies the random number for the jitter, the second tells whether
        // to save energy; fixed answers make the heights predictable.
        LevelMeter meter([] { return 1.0; }, [] { return false; });
        ASSERT_EQ(meter.tick(c.level, false), 1.0 / 6);
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(meter.heights()[i], c.heights[i], 1e-9) << c.level << " bar " << i;
    }
    // The jitter reaches at most 1.15 and never beyond the full height.
    LevelMeter loud([] { return 1.0; }, [] { return false; });
    // Passing true turns the jitter on. With the random number at 1 the first bar becomes 0.7 ×
    // 1.15 = 0.805, and the second would be 1.15 but is held at 1.
    loud.tick(1.0, true);
    EXPECT_NEAR(loud.heights()[0], 0.805, 1e-9);
    EXPECT_EQ(loud.heights()[1], 1.0);
    // Saving energy: every other tick is skipped, each change takes 1/3 s; the state is read every 30 ticks.
    int reads = 0;
    LevelMeter saving([] { return 0.5; },
                      [&] {
                          ++reads;
                          return true;
                      });
    EXPECT_EQ(saving.tick(1.0, true), 1.0 / 3);
    EXPECT_EQ(saving.tick(1.0, true), std::nullopt);
    // Makes 31 ticks in all. The state is read on the first and the thirty-first, so skipped ticks
    // count towards the 30 as well.
    for (int i = 0; i < 29; ++i)
        saving.tick(1.0, true);
    EXPECT_EQ(reads, 2);
}
