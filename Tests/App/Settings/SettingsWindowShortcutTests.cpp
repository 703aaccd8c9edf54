/*
 * Loads each view in turn on one shared rig, sends it key chords and counts calls of the static
 * open action, so no settings window has to appear.
 */
#include "Dropdown/DropdownModel.hpp"
#include "Main/PageSelection.hpp"
#include "Settings/SettingsWindowRig.hpp"

#include <QTest>
#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::app;

// Ctrl+, opens the settings window from each of the app's windows; other Ctrl chords do not.
TEST(SettingsWindowShortcut, ctrlCommaOpensSettingsFromEveryWindow) {
    test::SettingsWindowRig rig;
    PageSelection::setSharedStore(rig.rig.settings.get());
    DropdownModel::setSharedStore(rig.rig.settings.get());
    int opened = 0;
    SettingsModel::setOpenAction([&] { ++opened; });
    for (const char* view : {"MainWindow", "DropdownView", "WhatsNewView", "OnboardingView", "SettingsView"}) {
        SCOPED_TRACE(view);
        opened = 0;
        test::ViewHost host(rig.engine);
        ASSERT_TRUE(host.load(QStringLiteral("qrc:/qt/qml/Tavrix/UI/%1.qml").arg(QLatin1String(view)),
                              {{"monitor", QVariant::fromValue(rig.rig.monitor.get())}}));
        host.render(20);
        // Qt matches window shortcuts against the active window, so activation gets time to settle
        // before the first key.
        host.window()->requestActivate();
        test::pump(30);
        // The wrong chord goes first: the count must stay 0, then reach exactly 1 on the comma, so
        // a shortcut firing twice also fails.
        QTest::keyClick(host.window(), Qt::Key_Period, Qt::ControlModifier);
        test::pump(20);
        EXPECT_EQ(opened, 0);
        QTest::keyClick(host.window(), Qt::Key_Comma, Qt::ControlModifier);
        test::pump(20);
        EXPECT_EQ(opened, 1);
    }
    // The action holds a reference to the local `opened` and both stores point into `rig`, so
    // these statics are cleared before the locals die.
    SettingsModel::setOpenAction({});
    DropdownModel::setSharedStore(nullptr);
    PageSelection::setSharedStore(nullptr);
}
