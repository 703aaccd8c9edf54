/*
 * Checks the two onboarding parts that draw on the live monitor: the opening animation and the
 * notch set-up page. Both run on a rig whose virtual clock the tests move by hand, so delays are
 * checked without real waiting. Both also register a visible view with the monitor while they
 * show, and that count must return to its earlier value when they stop or are destroyed.
 */
#include "MonitorRig.hpp"
#include "Onboarding/NotchSetupModel.hpp"
#include "Onboarding/WelcomeSequence.hpp"

#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::app;

namespace {

// Hands out raw pointers into the rig, which must be built first and outlive the user of these
// services. The callbacks stay unset unless a test adds them.
OnboardingServices servicesOf(test::MonitorRig& rig) {
    OnboardingServices s;
    s.settings = rig.settings.get();
    s.monitor = rig.monitor.get();
    s.scheduler = &rig.scheduler;
    return s;
}

} // namespace

TEST(OnboardingWelcome, waitsForFiguresThenRestsOpensAndShowsTheText) {
    struct Case {
        const char* name;
        bool samplesAnswer;
        double openAt;
    };
    // With figures at once: 1.4 s of rest; without any: 30 waits of 0.1 s first.
    for (const Case& c : {Case{"figures", true, 1.4}, Case{"no figures", false, 3.0 + 1.4}}) {
        test::MonitorRig rig;
        rig.holdSamples = !c.samplesAnswer;
        rig.build();
        WelcomeSequence sequence(servicesOf(rig));
        sequence.start(false);
        EXPECT_TRUE(rig.monitor->isPreview()) << c.name; // no loop ran: the preview starts
        EXPECT_EQ(rig.monitor->visibleViews(), 1) << c.name;
        // Checks just before and just after the opening time: with figures at 1.35 s and 1.45 s,
        // without them at 4.35 s and 4.45 s. The text follows within another 0.7 s.
        rig.advance(c.openAt - 0.05);
        EXPECT_FALSE(sequence.isOpen()) << c.name;
        rig.advance(0.1);
        EXPECT_TRUE(sequence.isOpen()) << c.name;
        EXPECT_FALSE(sequence.isShown()) << c.name;
        rig.advance(0.7);
        EXPECT_TRUE(sequence.isShown()) << c.name;
        sequence.stop();
        // A second stop must not lower the view count again.
        sequence.stop();
        EXPECT_EQ(rig.monitor->visibleViews(), 0) << c.name;
    }
}

TEST(OnboardingWelcome, reducedMotionOpensAtOnceAndARunningLoopIsKept) {
    test::MonitorRig rig;
    rig.build();
    // The loop runs before the sequence starts, so start() must leave it alone and not switch the
    // monitor to its preview.
    rig.monitor->start();
    WelcomeSequence sequence(servicesOf(rig));
    sequence.start(true);
    EXPECT_TRUE(sequence.isOpen());
    EXPECT_TRUE(sequence.isShown());
    EXPECT_FALSE(rig.monitor->isPreview());
    EXPECT_EQ(rig.monitor->visibleViews(), 1);
    // Leaving the page (the page's model goes with it) balances the count.
    {
        // This one is never stopped by hand: its destructor has to give back its view. The outer
        // sequence still holds one, so the count ends at 1 and not 0.
        WelcomeSequence gone(servicesOf(rig));
        gone.start(true);
    }
    EXPECT_EQ(rig.monitor->visibleViews(), 1);
}

TEST(OnboardingNotchSetup, takenOptionsLooksAndPreviewWidths) {
    // An option is taken when the other side already shows it. "none" is the exception, since both
    // sides may be empty.
    EXPECT_TRUE(NotchSetupModel::taken("memory", "memory"));
    EXPECT_TRUE(NotchSetupModel::taken("icon", "icon"));
    EXPECT_FALSE(NotchSetupModel::taken("none", "none"));
    EXPECT_FALSE(NotchSetupModel::taken("cpu", "memory"));

    struct Width {
        const char* tag;
        const char* style;
        bool labels;
        double width;
    };
    // Gauges need 90 with labels and 44 without, while numbers take 90 even without labels. The
    // icon has its own width of 36, and "none" or an unknown tag takes no room at all.
    for (const Width& w :
         {Width{"cpu", "gauges", true, 90}, Width{"cpu", "gauges", false, 44}, Width{"battery", "numbers", false, 90},
          Width{"icon", "gauges", false, 36}, Width{"none", "gauges", true, 0}, Width{"weather", "gauges", true, 0},
          Width{"download", "gauges", true, 90}})
        EXPECT_EQ(NotchSetupModel::sideWidth(w.tag, NotchSetupModel::wingWidth(w.style, w.labels)), w.width) << w.tag;

    EXPECT_EQ(NotchSetupModel::look("numbers", false), "numbers");
    EXPECT_EQ(NotchSetupModel::look("gauges", true), "names");
    EXPECT_EQ(NotchSetupModel::look("anything", false), "rings");
    EXPECT_EQ(NotchSetupModel::numbersText(nullptr), "–%");
    LiveSnapshot s;
    s.cpu = CPUSnapshot{};
    s.cpu->user = 0.2;
    s.cpu->system = 0.125;
    // User and system add up to 0.325, and the half percent is not rounded up: 32, not 33.
    EXPECT_EQ(NotchSetupModel::numbersText(&s), "32%");
}

TEST(OnboardingNotchSetup, choicesWriteTheSettingsAndLayTheNotchOutOnceStarted) {
    test::MonitorRig rig;
    rig.build();
    // Stored as false so that the check after appeared() proves a write and not a default.
    rig.settings->set("notchValues", false);
    rig.settings->set("notchLabels", false);
    int layouts = 0;
    bool started = false;
    OnboardingServices s = servicesOf(rig);
    s.notchStarted = [&] { return started; };
    s.layoutNotch = [&] { ++layouts; };
    NotchSetupModel model(s);
    model.appeared();
    EXPECT_TRUE(rig.settings->boolean("notchValues", false));
    EXPECT_EQ(rig.monitor->visibleViews(), 1);
    EXPECT_EQ(layouts, 0); // not started: written, no layout
    EXPECT_EQ(model.look(), "rings");
    EXPECT_EQ(model.leftWidth(), 44);

    started = true;
    // A repeated appeared() lays out again but must not register a second view.
    model.appeared(); // coming back after Back: the figures are laid out after the write
    EXPECT_EQ(layouts, 1);
    EXPECT_EQ(rig.monitor->visibleViews(), 1);

    // Defaults: CPU left, memory right, each taken on the other side.
    auto row = [](const QVariantList& rows, int i) { return rows[i].toMap(); };
    EXPECT_TRUE(row(model.leftRows(), 0).value("selected").toBool());
    EXPECT_TRUE(row(model.leftRows(), 1).value("taken").toBool());
    EXPECT_EQ(row(model.leftRows(), 1).value("hint").toString(), "On the right");
    EXPECT_EQ(row(model.rightRows(), 0).value("tooltip").toString(), "Already on the left side");

    // One look stands for two settings: "names" is the gauges style with labels on, so the width
    // grows from 44 to 90. "numbers" sets the style alone.
    model.setLook("names");
    EXPECT_EQ(rig.settings->text("notchStyle", ""), "gauges");
    EXPECT_TRUE(rig.settings->boolean("notchLabels", false));
    EXPECT_EQ(model.leftWidth(), 90);
    rig.settings->set("notchLabels", false);
    model.setLook("numbers");
    EXPECT_EQ(rig.settings->text("notchStyle", ""), "numbers");
    EXPECT_FALSE(rig.settings->boolean("notchLabels", true)); // left as it was
    model.setLeft("icon");
    model.setRight("none");
    EXPECT_EQ(rig.settings->text("notchLeft", ""), "icon");
    EXPECT_EQ(model.leftWidth(), 36);
    EXPECT_EQ(model.rightWidth(), 0);
    // One layout came from the second appeared(), and one each from the two looks, the left side
    // and the right side.
    EXPECT_EQ(layouts, 5);

    rig.settings->set("notchLeft", "weather"); // an unknown tag selects no row
    for (const auto& r : model.leftRows())
        EXPECT_FALSE(r.toMap().value("selected").toBool());
    model.disappeared();
    EXPECT_EQ(rig.monitor->visibleViews(), 0);
}
