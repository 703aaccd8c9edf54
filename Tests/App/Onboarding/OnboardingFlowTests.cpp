/*
 * Drives the onboarding flow against in-memory settings and fake callbacks, and checks which pages
 * show, what their controls say and what moving forward changes outside the flow. The rig's
 * callbacks read its fields at the moment they are called, so a test can change the machine under
 * a living flow and see the next answer follow. Posted and background jobs run inline, so a result
 * can be checked right after the call that caused it. The later tests cover the closing summary,
 * the order of actions when onboarding finishes, and how the list of screens decides whether there
 * is a notch.
 */
#include "Onboarding/FakePermissionSource.hpp"
#include "Onboarding/OnboardingFinish.hpp"
#include "Onboarding/OnboardingFlow.hpp"
#include "Onboarding/WelcomeSequence.hpp"
#include "Platform/Screens.hpp"
#include "Support/VirtualScheduler.hpp"
#include "TavrixKit/Alerts/AlertKind.hpp"
#include "TavrixKit/Settings/SettingsStore.hpp"

#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::app;
using Step = OnboardingStep;
using Status = PermissionSource::Status;

namespace {

/// A flow on fakes: a notch that comes and goes, a login item, a notch controller that may be started.
struct FlowRig {
    std::unique_ptr<SettingsStore> settings = makeMemorySettingsStore();
    test::FakePermissionSource permissions;
    bool notch = false;
    bool notchStarted = false;
    bool loginItem = false;
    // Keeps each write in order, so a test can tell a repeated write of the same value from a
    // single one.
    std::vector<bool> loginWrites;
    int layouts = 0;
    int finishes = 0;

    // The lambdas capture this and the struct holds raw pointers, so the rig must stay in place
    // and outlive the flow built from it. The tests declare the rig first for that reason. Passing
    // false leaves the permission source null, as on a platform without one.
    OnboardingServices services(bool withPermissions = true) {
        OnboardingServices s;
        s.settings = settings.get();
        s.hasNotch = [this] { return notch; };
        s.notchStarted = [this] { return notchStarted; };
        s.layoutNotch = [this] { ++layouts; };
        s.loginItemEnabled = [this] { return loginItem; };
        // Only records the wish: loginItem keeps its value, so loginItemEnabled goes on reporting
        // the state the test set.
        s.setLoginItem = [this](bool on) { loginWrites.push_back(on); };
        s.permissions = withPermissions ? &permissions : nullptr;
        s.finish = [this] { ++finishes; };
        s.post = [](std::function<void()> job) { job(); };
        s.background = [](std::function<void()> job) { job(); };
        return s;
    }
};

// Calls next() until the step is reached, so the side effects of the pages passed on the way
// happen too. The limit of 12 exceeds the nine steps, which turns a stuck flow into a failed
// assertion and not an endless loop. That assertion returns from this helper only; the calling
// test goes on.
void walkTo(OnboardingFlow& flow, Step step) {
    for (int i = 0; i < 12 && flow.step() != step; ++i)
        flow.next();
    ASSERT_EQ(flow.step(), step);
}

} // namespace

TEST(OnboardingFlow, visibleStepsFollowTheNotchScreenAndTheMissingPermissions) {
    struct Case {
        bool notch;
        Status sound;
        Status bluetooth;
        std::vector<Step> steps;
    };
    // One permission that is not granted is enough for the permissions page, and denied counts
    // like notAsked. The notch alone decides notchSetup, so the lists run from nine steps down to
    // seven.
    const std::vector<Case> cases{
        {true,
         Status::notAsked,
         Status::granted,
         {Step::welcome, Step::apps, Step::sound, Step::privacy, Step::notchSetup, Step::menuBarSetup, Step::alerts,
          Step::permissions, Step::done}},
        {true,
         Status::granted,
         Status::granted,
         {Step::welcome, Step::apps, Step::sound, Step::privacy, Step::notchSetup, Step::menuBarSetup, Step::alerts,
          Step::done}},
        {false,
         Status::granted,
         Status::denied,
         {Step::welcome, Step::apps, Step::sound, Step::privacy, Step::menuBarSetup, Step::alerts, Step::permissions,
          Step::done}},
        {false,
         Status::granted,
         Status::granted,
         {Step::welcome, Step::apps, Step::sound, Step::privacy, Step::menuBarSetup, Step::alerts, Step::done}},
    };
    for (const auto& c : cases) {
        FlowRig rig;
        rig.notch = c.notch;
        rig.permissions.sound = c.sound;
        rig.permissions.bluetooth = c.bluetooth;
        OnboardingFlow flow(rig.services());
        EXPECT_EQ(flow.visible(), c.steps) << c.notch << " " << c.steps.size();
        EXPECT_EQ(flow.visibleSteps().size(), static_cast<qsizetype>(c.steps.size()));
    }
    // Linux has no permission source: the permissions page never shows.
    FlowRig rig;
    // The fake's permissions are still notAsked here, so only the null source can hide the page.
    // Nine steps less notchSetup and permissions leave seven.
    OnboardingFlow flow(rig.services(false));
    EXPECT_FALSE(flow.showsPermissions());
    EXPECT_EQ(flow.visible().size(), 7u);
}

TEST(OnboardingFlow, headerButtonsBackAndDotsFollowTheStep) {
    struct Case {
        Step step;
        const char* header;
        const char* primary;
        bool back;
        Step previous;
        const char* progress; // without a notch, with permissions
    };
    // The rig has no notch and both permissions are unasked, hence eight steps. notchSetup is not
    // among them, so its row shows the fallback for an unlisted step: the previous step is welcome
    // and the label counts it as step 1.
    const std::vector<Case> cases{
        {Step::welcome, " ", "Get started", false, Step::welcome, "Step 1 of 8"},
        {Step::apps, "MEET TAVRIX", "Continue", true, Step::welcome, "Step 2 of 8"},
        {Step::sound, "MEET TAVRIX", "Continue", true, Step::apps, "Step 3 of 8"},
        {Step::privacy, "MEET TAVRIX", "Continue", true, Step::sound, "Step 4 of 8"},
        {Step::notchSetup, "SET UP", "Continue", true, Step::welcome, "Step 1 of 8"},
        {Step::menuBarSetup, "SET UP", "Continue", true, Step::privacy, "Step 5 of 8"},
        {Step::alerts, "SET UP", "Continue", true, Step::menuBarSetup, "Step 6 of 8"},
        {Step::permissions, "SET UP", "Continue", true, Step::alerts, "Step 7 of 8"},
        {Step::done, " ", "Open Tavrix", false, Step::permissions, "Step 8 of 8"},
    };
    FlowRig rig;
    OnboardingFlow flow(rig.services());
    for (const auto& c : cases) {
        // goTo takes the raw value and also accepts a step that is not visible at the moment, as
        // the notchSetup row needs.
        flow.goTo(OnboardingSteps::rawValue(c.step));
        EXPECT_EQ(flow.header().toStdString(), c.header);
        EXPECT_EQ(flow.primaryTitle().toStdString(), c.primary);
        EXPECT_EQ(flow.canGoBack(), c.back);
        EXPECT_EQ(OnboardingSteps::previous(flow.visible(), c.step), c.previous);
        EXPECT_EQ(flow.progressLabel().toStdString(), c.progress);
    }
    // The gap in the dots stands before the first set-up step.
    EXPECT_EQ(flow.firstSetupStep(), OnboardingSteps::rawValue(Step::menuBarSetup));
    // Changed after the flow was built: the flow must ask hasNotch again and not keep its first
    // answer.
    rig.notch = true;
    EXPECT_EQ(flow.firstSetupStep(), OnboardingSteps::rawValue(Step::notchSetup));
    EXPECT_FALSE(OnboardingSteps::fromRawValue(9));
    EXPECT_FALSE(OnboardingSteps::fromRawValue(-1));
}

TEST(OnboardingFlow, forwardAppliesTheLoginItemOnceAndLaysTheNotchOutOnlyWhenStarted) {
    FlowRig rig;
    rig.notch = true;
    rig.loginItem = true;
    OnboardingFlow flow(rig.services());
    EXPECT_TRUE(flow.openAtLogin()); // starts from the login item's state
    walkTo(flow, Step::notchSetup);
    flow.next(); // the controller has not started: no layout
    EXPECT_EQ(rig.layouts, 0);
    EXPECT_EQ(flow.step(), Step::menuBarSetup);
    // Leaving the notch page writes no login item; that write belongs to leaving menuBarSetup.
    EXPECT_TRUE(rig.loginWrites.empty());

    rig.notchStarted = true;
    flow.back(); // Back neither applies nor lays out
    EXPECT_EQ(flow.step(), Step::notchSetup);
    EXPECT_EQ(rig.layouts, 0);
    flow.next();
    EXPECT_EQ(rig.layouts, 1);
    // Setting the choice and moving on make one write between them, not two. Leaving menuBarSetup
    // also lays the notch out, which takes layouts from 1 to 2.
    flow.setOpenAtLogin(false);
    flow.next();
    EXPECT_EQ(rig.loginWrites, std::vector<bool>{false});
    EXPECT_EQ(rig.layouts, 2);
    // Going back and forward again repeats the write although the choice is unchanged, so the
    // write follows each forward pass and not a change of value.
    flow.back();
    flow.next();
    EXPECT_EQ(rig.loginWrites, (std::vector<bool>{false, false}));
    // The alerts and permissions pages lie between here and done, and passing them must add no
    // login write.
    walkTo(flow, Step::done);
    EXPECT_EQ(rig.loginWrites.size(), 2u);
    flow.next();
    flow.next(); // Return pressed twice on the last page
    EXPECT_EQ(rig.finishes, 1);
    EXPECT_EQ(flow.step(), Step::done);
}

TEST(OnboardingFlow, aStepThatLeftTheListWhileShownStillMovesOn) {
    FlowRig rig;
    rig.notch = true;
    OnboardingFlow flow(rig.services());
    walkTo(flow, Step::notchSetup);
    rig.notch = false; // the notch screen went away while its page was shown
    EXPECT_EQ(flow.progressLabel().toStdString(), "Step 1 of 8");
    // The current step has no place in the visible list any more, so next() has to find the
    // following visible step by the full order of steps.
    flow.next();
    EXPECT_EQ(flow.step(), Step::menuBarSetup);
    flow.goTo(OnboardingSteps::rawValue(Step::notchSetup));
    // Backwards there is no such search: an unlisted step returns to welcome, not to privacy.
    flow.back();
    EXPECT_EQ(flow.step(), Step::welcome);
}

TEST(OnboardingFlow, summaryNamesTheNotchTheMenuBarAndTheAlerts) {
    // Stores a value for every kind, on just for the important ones. The summary must read the
    // same as with nothing stored, since it compares the resulting set and not which keys exist.
    auto importantOnly = [](SettingsStore& s) {
        for (AlertKind kind : allAlertKinds)
            s.set("alert." + std::string(rawValue(kind)), isImportant(kind));
    };
    struct Case {
        const char* name;
        bool notch;
        std::function<void(SettingsStore&)> setUp;
        const char* summary;
    };
    // A stored value of the wrong type falls back to the default, so the text "no" leaves the
    // notch on. The last case turns one more kind on over the defaults; that set is neither none,
    // the important ones nor all, so it reads "Your alerts".
    const std::vector<Case> cases{
        {"nothing stored, no notch", false, [](SettingsStore&) {}, "Detailed menu bar  ·  Important alerts"},
        {"notch on by default", true, [](SettingsStore&) {}, "Notch on  ·  Detailed menu bar  ·  Important alerts"},
        {"notch switched off", true, [](SettingsStore& s) { s.set("notchEnabled", false); },
         "Notch off  ·  Detailed menu bar  ·  Important alerts"},
        {"notch key not a Bool", true, [](SettingsStore& s) { s.set("notchEnabled", "no"); },
         "Notch on  ·  Detailed menu bar  ·  Important alerts"},
        {"compact", false, [](SettingsStore& s) { s.set("menuBarStyle", "compact"); },
         "Compact menu bar  ·  Important alerts"},
        {"every kind on", false,
         [](SettingsStore& s) {
             for (AlertKind kind : allAlertKinds)
                 s.set("alert." + std::string(rawValue(kind)), true);
         },
         "Detailed menu bar  ·  All alerts"},
        {"every kind off", false,
         [](SettingsStore& s) {
             for (AlertKind kind : allAlertKinds)
                 s.set("alert." + std::string(rawValue(kind)), false);
         },
         "Detailed menu bar  ·  No alerts"},
        {"important written out", false, importantOnly, "Detailed menu bar  ·  Important alerts"},
        {"a mix", false, [](SettingsStore& s) { s.set("alert.appCPU", true); }, "Detailed menu bar  ·  Your alerts"},
    };
    for (const auto& c : cases) {
        auto settings = makeMemorySettingsStore();
        c.setUp(*settings);
        EXPECT_EQ(OnboardingFlow::summary(c.notch, *settings), c.summary) << c.name;
    }
}

TEST(OnboardingFinish, finishesOnTheOverviewAndAsksForTheNotchHintLater) {
    auto settings = makeMemorySettingsStore();
    test::VirtualScheduler scheduler;
    std::vector<std::string> calls;
    OnboardingFinishActions actions;
    actions.closeOnboarding = [&] { calls.push_back("close"); };
    // Reads lastSection at the moment the window opens, which proves that the section was stored
    // before openMain was called.
    actions.openMain = [&] { calls.push_back("open main on " + settings->text("lastSection", "")); };
    actions.bringMainToFront = [&] { calls.push_back("front"); };
    actions.after = [&](double seconds, std::function<void()> job) { scheduler.after(Seconds(seconds), job); };
    actions.showNotchIntro = [&] { calls.push_back("hint"); };
    finishOnboarding(*settings, actions);
    EXPECT_TRUE(settings->boolean("onboardingDone", false));
    EXPECT_EQ(calls, (std::vector<std::string>{"close", "open main on overview", "front"}));
    // The hint is still absent at 1.1 s and present at 1.2 s, so these two advances enclose its
    // delay.
    scheduler.advance(1.1);
    EXPECT_EQ(calls.size(), 3u);
    scheduler.advance(0.1);
    EXPECT_EQ(calls.back(), "hint");
}

TEST(OnboardingScreens, notchScreensDecideTheStepsAndTheCopysSize) {
    const QRectF frame(0, 0, 1512, 982);
    const ScreenInfo plain{QStringLiteral("plain"), frame, 0, std::nullopt, std::nullopt};
    const ScreenInfo notched = notchedScreen(QStringLiteral("notched"), frame, QSizeF(180, 38));
    ScreenInfo insetOnly = plain;
    insetOnly.topInset = 32; // a top inset without the strips beside a notch
    EXPECT_FALSE(OnboardingFlow::anyNotch({}));
    EXPECT_FALSE(OnboardingFlow::anyNotch({plain}));
    EXPECT_TRUE(OnboardingFlow::anyNotch({plain, notched}));
    EXPECT_EQ(WelcomeSequence::notchSize({plain, notched}), QSizeF(180, 38));
    // The screen with only an inset comes first and is not passed over for the notched one behind
    // it: the result is 200 by 32, not 180 by 38. A plain screen in the same place is skipped, as
    // the line above shows.
    EXPECT_EQ(WelcomeSequence::notchSize({insetOnly, notched}), QSizeF(200, 32));
    EXPECT_EQ(WelcomeSequence::notchSize({plain}), QSizeF(200, 32));
}
