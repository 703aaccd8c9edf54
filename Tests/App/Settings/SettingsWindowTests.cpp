/*
 * Checks the settings window: which tabs it offers with and without a notch screen, what it shows
 * for a stored tab it does not know, how its panes render in both colour schemes, and which
 * objects QML reaches through it. Each test builds its own rig, then either asks the window object
 * directly or opens the view and clicks in it. The stored key settingsTab links the two: tests
 * write it to choose a pane and read it back to see what a click saved.
 */
#include "Settings/SettingsWindowRig.hpp"

#include <QDir>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::app;

namespace {

// Keeps only the value entry of each tab's map, in the window's order, so a comparison fails on a
// wrong order as well as on a missing tab.
QStringList tabValues(const SettingsWindow& window) {
    QStringList values;
    for (const QVariant& tab : window.tabs())
        values << tab.toMap().value("value").toString();
    return values;
}

} // namespace

TEST(SettingsWindowTabs, theNotchTabOnlyWithANotchScreen) {
    struct Case {
        bool notch;
        QStringList tabs;
    } cases[] = {
        {false, {"general", "appearance", "menuBar", "alerts", "privacy", "updates", "about"}},
        {true, {"general", "appearance", "menuBar", "notch", "alerts", "privacy", "updates", "about"}},
    };
    for (const auto& c : cases) {
        test::SettingsWindowRig rig(c.notch);
        EXPECT_EQ(tabValues(rig.window), c.tabs);
        // A stored "notch" is valid only while a notch screen exists; otherwise the window falls
        // back to "general".
        EXPECT_EQ(rig.window.shownTab("notch"), c.notch ? "notch" : "general");
    }
    test::SettingsWindowRig rig;
    EXPECT_EQ(rig.window.shownTab("menuBar"), "menuBar");
    // Tab names match by exact case: "menubar" is as unknown as an empty name, and both give
    // "general".
    EXPECT_EQ(rig.window.shownTab("menubar"), "general");
    EXPECT_EQ(rig.window.shownTab(""), "general");
    // A screen with an inset but no strips beside the notch has no notch.
    ScreenInfo odd = test::plainScreen(QRectF(0, 0, 100, 100));
    odd.topInset = 20;
    EXPECT_FALSE(SettingsWindow::hasNotchScreen({odd}));
}

TEST(SettingsWindowTabs, anUnknownStoredTabShowsGeneralWithoutRewritingIt) {
    test::SettingsWindowRig rig;
    rig.rig.settings->set("settingsTab", "nonsense");
    test::MessageCollector messages;
    auto host = rig.open();
    ASSERT_TRUE(host);
    // The openAtLogin control stands for the General pane here. The fallback affects only what is
    // shown, so the stored word must survive until a click replaces it.
    EXPECT_TRUE(rig.find(*host, "openAtLogin"));
    EXPECT_EQ(rig.rig.settings->text("settingsTab", ""), "nonsense");
    rig.click(*host, rig.find(*host, "tab_privacy"));
    EXPECT_EQ(rig.rig.settings->text("settingsTab", ""), "privacy");
    EXPECT_TRUE(rig.find(*host, "historySize"));
    // The offscreen platform notes the window's size limits once it shows; nothing else may be logged.
    const QStringList logged = messages.messages().filter(QRegularExpression("^(?!.*propagateSizeHints)"));
    EXPECT_TRUE(logged.isEmpty()) << logged.join("\n").toStdString();
}

TEST(SettingsWindowScreens, everyPaneInLightAndDark) {
    for (bool notch : {false, true}) {
        test::SettingsWindowRig rig(notch);
        rig.rig.monitor->start();
        rig.rig.advance(2);
        const QString folder = test::screenshotFolder() + "/settings";
        QDir().mkpath(folder);
        test::MessageCollector messages;
        for (const QVariant& tab : rig.window.tabs()) {
            const QString value = tab.toMap().value("value").toString();
            // The plain pass takes each pane but the notch one and the notch pass takes that one
            // alone, so no picture is written twice.
            if (!notch && value == "notch") continue;
            if (notch && value != "notch") continue;
            // Stored before the view opens, so the view starts on this pane without a click.
            rig.rig.settings->set("settingsTab", value.toStdString());
            for (bool dark : {false, true}) {
                rig.appearance.setColorScheme(dark ? platform::ColorScheme::dark : platform::ColorScheme::light);
                rig.theme.refresh();
                auto host = rig.open();
                ASSERT_TRUE(host) << value.toStdString();
                const QImage shot = host->render(150);
                ASSERT_FALSE(shot.isNull());
                EXPECT_TRUE(shot.save(folder + "/" + value + (dark ? "-dark" : "-light") + ".png"));
                // Nothing cut short, every control reachable.
                EXPECT_EQ(test::cutTexts(host->root()).join('\n').toStdString(), "") << value.toStdString();
                EXPECT_EQ(test::unreachableControls(host->root()).join('\n').toStdString(), "") << value.toStdString();
                // These extra pictures come after the cut-text and reachability checks, so the
                // opened group is not covered by them.
                if (value == "alerts") {
                    rig.click(*host, rig.find(*host, "groupHeader_mac"));
                    test::SettingsWindowRig::fit(*host);
                    host->render(100).save(folder + "/alerts-open-group" + (dark ? "-dark" : "-light") + ".png");
                }
                if (value == "menuBar") {
                    rig.rig.settings->set("menuBarStyle", "compact");
                    rig.click(*host, rig.find(*host, "itemRow_cpu"));
                    host->render(100).save(folder + "/menuBar-compact-notice" + (dark ? "-dark" : "-light") + ".png");
                    // Removed again so that the dark round starts from the default style, as the
                    // light one did.
                    rig.rig.settings->remove("menuBarStyle");
                }
            }
        }
        // The notch's own figure views report their own faults; this pane must add none.
        QStringList ours;
        for (const QString& m : messages.messages())
            if (!m.contains("StatFigure.qml") && !m.contains("NotchSide.qml") && !m.contains("NotchRestRow.qml") &&
                !m.contains("propagateSizeHints")) // the offscreen platform on a window size limit
                ours << m;
        EXPECT_TRUE(ours.isEmpty()) << ours.join("\n").toStdString();
    }
}

TEST(SettingsWindowTabs, qmlSeesTheInstalledServices) {
    test::SettingsWindowRig rig;
    test::ViewHost host(rig.engine);
    ASSERT_TRUE(host.loadText(R"(
import QtQuick
import Tavrix.UI
Item {
    property var window: SettingsWindow
    property var centre: SettingsWindow.alerts
}
)"));
    // Compared by address: QML must reach the rig's own objects, not another instance of the same
    // type.
    EXPECT_EQ(host.root()->property("window").value<QObject*>(), &rig.window);
    EXPECT_EQ(host.root()->property("centre").value<QObject*>(), rig.rig.alerts.get());
}
