/*
 * Checks two kinds of counting in AppModel: layout runs after settings change, and a window's
 * showings and closings. Layout runs are queued, so the first test delivers posted events by hand
 * and compares the count before and after. The second opens and hides one window repeatedly, with
 * callbacks that add to two counters.
 */
#include "Program/AppModel.hpp"
#include "TavrixKit/Settings/SettingsStore.hpp"

#include <QCoreApplication>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

using namespace tavrix;
using namespace tavrix::app;

TEST(AppModel, theNotchIsLaidOutAgainAfterEachSettingItsLayoutReads) {
    auto settings = makeMemorySettingsStore();
    auto context = std::make_unique<QObject>();
    int layouts = 0;
    auto subscriptions = AppModel::followNotchLayout(*settings, context.get(), [&] { ++layouts; });

    struct Case {
        const char* key;
        SettingsStore::Value value;
    } cases[] = {
        {"menuBarStyle", "compact"}, {"menuBarStyle", "detailed"}, {"notchEnabled", false}, {"notchValues", "cpu"},
        {"notchPeek", false},        {"notchAlerts", false},       {"notchLabels", false},  {"notchStyle", "minimal"},
    };
    for (const auto& c : cases) {
        // Counted afresh for each case, so exactly one run per change is required: neither a
        // missed nor a doubled one passes.
        const int before = layouts;
        settings->set(c.key, c.value);
        EXPECT_EQ(layouts, before) << c.key << ": the layout waits for the event loop";
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(layouts, before + 1) << c.key;
    }

    // Other settings leave the notch alone, and nothing runs once its owner is gone.
    settings->set("dropdownStyle", "list");
    QCoreApplication::sendPostedEvents();
    const int settled = layouts;
    // The loop left this setting at "detailed", so this is a real change. The owner is destroyed
    // before the posted events are delivered, and the count must stay put.
    settings->set("menuBarStyle", "compact");
    context.reset();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(layouts, settled);
}

TEST(AppModel, aWindowShowingIsCountedOnceHoweverOftenItIsOpened) {
    QWindow window;
    QObject context;
    int shown = 0;
    int hidden = 0;
    // Registers before showing, on every call: four rounds make eight registrations, yet both
    // counters must end at 4.
    auto open = [&] {
        AppModel::countShowing(
            window, &context, [&] { ++shown; }, [&] { ++hidden; });
        window.show();
    };

    for (int showing = 1; showing <= 4; ++showing) {
        open();
        open(); // raised again while on screen
        EXPECT_EQ(shown, showing);
        window.hide();
        EXPECT_EQ(hidden, showing) << "one close after " << showing << " openings";
    }
    // Hiding a window that is already hidden must not count as another close.
    window.hide();
    EXPECT_EQ(hidden, 4);
}
