/*
 * Checks which actions LaunchSequence calls, and in what order, without real windows, a hot key or
 * a monitor. A test fills a MapSettings, passes the sequence a Recorder's callbacks, triggers it
 * and compares the text steps those callbacks logged. What the sequence writes back is read from
 * the same settings map.
 */
#include "TestSettings.hpp"
#include "Tray/LaunchSequence.hpp"

#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::app;

namespace {

// The callbacks from `actions()` capture `this`, so a Recorder must stay in place and outlive the
// LaunchSequence using them; the tests declare it first, so it is destroyed last.
struct Recorder {
    std::vector<std::string> steps;
    std::function<void()> hotKey;
    bool whatsNewPending = false;
    int whatsNewCalls = 0;

    LaunchActions actions() {
        LaunchActions a;
        a.applyAppearance = [this](const std::string& t) { steps.push_back("appearance " + t); };
        a.applyDockPresence = [this](bool dock) { steps.push_back(dock ? "dock" : "accessory"); };
        a.touchUpdater = [this] { steps.push_back("updater"); };
        a.registerHotKey = [this](std::function<void()> f) {
            // Kept so that a test can press the hot key itself by calling it.
            hotKey = std::move(f);
            steps.push_back("hotkey on");
        };
        a.unregisterHotKey = [this] { steps.push_back("hotkey off"); };
        // Counted instead of logged, so the call leaves no entry in `steps` and the exact lists
        // compared below hold only the other actions.
        a.takePendingWhatsNew = [this] {
            ++whatsNewCalls;
            return whatsNewPending;
        };
        a.openWindow = [this](const std::string& id) { steps.push_back("open " + id); };
        a.bringMainToFront = [this] { steps.push_back("front"); };
        a.startMonitor = [this] { steps.push_back("monitor"); };
        a.startNotch = [this] { steps.push_back("notch"); };
        a.openSettings = [this] { steps.push_back("settings"); };
        a.activate = [this] { steps.push_back("activate"); };
        a.clearPendingSection = [this] { steps.push_back("clear"); };
        return a;
    }
};

} // namespace

// An empty optional leaves its key out of the settings, which tests the default: with onboarding
// done and no window setting, the main window opens. On a first launch onboarding opens alone even
// though news is pending, yet the pending flag is still taken once.
TEST(LaunchSequence, firstWindowFollowsOnboardingWindowSettingAndWhatsNew) {
    struct Case {
        const char* name;
        std::optional<bool> onboardingDone;
        std::optional<bool> openWindowAtLaunch;
        bool whatsNew;
        std::vector<std::string> windows;
    } cases[] = {
        {"first launch", std::nullopt, std::nullopt, true, {"open onboarding"}},
        {"done, defaults", true, std::nullopt, false, {"open main"}},
        {"done, window off, update", true, false, true, {"open whats-new"}},
        {"done, window on, update", true, true, true, {"open main", "open whats-new"}},
        {"done, window off", true, false, false, {}},
    };
    for (const auto& c : cases) {
        test::MapSettings settings;
        if (c.onboardingDone) settings.set("onboardingDone", *c.onboardingDone);
        if (c.openWindowAtLaunch) settings.set("openWindowAtLaunch", *c.openWindowAtLaunch);
        Recorder r;
        r.whatsNewPending = c.whatsNew;
        LaunchSequence launch(settings, r.actions());
        launch.launchOnce();
        std::vector<std::string> windows;
        // `rfind` from position 0 can match only at the start, so this keeps "open main" and drops
        // steps such as "monitor".
        for (const auto& s : r.steps)
            if (s.rfind("open ", 0) == 0) windows.push_back(s);
        EXPECT_EQ(windows, c.windows) << c.name;
        EXPECT_EQ(r.whatsNewCalls, 1) << c.name;
        EXPECT_EQ(r.steps.front(), "appearance system") << c.name;
        EXPECT_EQ(r.steps[r.steps.size() - 2], "monitor") << c.name;
        EXPECT_EQ(r.steps.back(), "notch") << c.name;
    }
}

TEST(LaunchSequence, runsOnceAndInOrder) {
    test::MapSettings settings;
    settings.set("theme", "dark");
    settings.set("showInDock", "yes"); // not a Bool: reads false
    settings.set("onboardingDone", true);
    Recorder r;
    LaunchSequence launch(settings, r.actions());
    launch.launchOnce();
    // The second call must add nothing: the whole list is compared, so a repeated step would fail.
    launch.launchOnce();
    EXPECT_EQ(r.steps, (std::vector<std::string>{"appearance dark", "accessory", "updater", "hotkey on", "open main",
                                                 "monitor", "notch"}));
    // An unknown theme name falls back to "system".
    settings.set("theme", "sepia");
    EXPECT_EQ(LaunchSequence::theme(settings), "system");
}

TEST(LaunchSequence, hotKeyFollowsTheSettingAndOpensTheMainWindowOnItsLastPage) {
    test::MapSettings settings;
    settings.set("lastSection", "memory");
    Recorder r;
    LaunchSequence launch(settings, r.actions());
    // With "globalShortcut" unset the hot key is registered, so the default is on.
    launch.updateShortcut();
    ASSERT_TRUE(r.hotKey);
    r.steps.clear();
    r.hotKey();
    EXPECT_EQ(r.steps, (std::vector<std::string>{"open main", "front"}));
    // Opening by hot key leaves the stored page as it was.
    EXPECT_EQ(settings.value("lastSection")->get<std::string>(), "memory");
    settings.set("globalShortcut", false);
    launch.updateShortcut();
    EXPECT_EQ(r.steps.back(), "hotkey off");
}

TEST(LaunchSequence, pendingSectionOpensTheMainWindowOnThatPage) {
    test::MapSettings settings;
    Recorder r;
    LaunchSequence launch(settings, r.actions());
    // No pending section means no step at all, not even "clear".
    launch.pendingSectionChanged(std::nullopt);
    EXPECT_TRUE(r.steps.empty());
    launch.pendingSectionChanged("memory");
    EXPECT_EQ(settings.value("lastSection")->get<std::string>(), "memory");
    EXPECT_EQ(r.steps, (std::vector<std::string>{"clear", "open main", "front"}));
    r.steps.clear();
    launch.openNotchSettings();
    EXPECT_EQ(settings.value("settingsTab")->get<std::string>(), "notch");
    EXPECT_EQ(r.steps, (std::vector<std::string>{"settings", "activate"}));
}
