#include "Tray/PanelPopup.hpp"
#include "Tray/TrayItems.hpp"
#include "Platform/WindowManager.hpp"
#include "Platform/WindowPlacement.hpp"
#include "QmlHarness.hpp"
#include "TestSettings.hpp"

#include <QQmlEngine>
#include <QQuickWindow>

#include <QScreen>
#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::app;

TEST(TrayItems, itemsFollowTheSettingsAndIconsChangeOnlyWithTheirPixels) {
    test::MapSettings settings;
    int value = 1;
    TrayItems tray(settings, [&](const MenuBarItemId& item) {
        QImage image(4, 4, QImage::Format_ARGB32_Premultiplied);
        image.fill(item.name() == "cpu" ? QColor(value, 0, 0) : QColor(Qt::black));
        return TrayItemLook{image, QString::fromStdString("<b>" + item.name() + "</b>")};
    });
    tray.refresh();
    std::vector<std::string> names;
    for (const auto& item : tray.shown()) names.push_back(item.name());
    EXPECT_EQ(names, (std::vector<std::string>{"sound", "temperature", "network", "memory", "cpu", "main"}));
    const int first = tray.iconUpdates();
    EXPECT_EQ(first, 6);
    tray.refresh();
    EXPECT_EQ(tray.iconUpdates(), first);
    value = 2;
    tray.refresh();
    EXPECT_EQ(tray.iconUpdates(), first + 1);

    settings.set("menuBarStyle", "compact");
    tray.refresh();
    EXPECT_EQ(tray.shown().size(), 2u);
    EXPECT_EQ(TrayItems::escapedTooltip("<b>Tom & Jerry</b>"), "&lt;b&gt;Tom &amp; Jerry&lt;/b&gt;");
}

TEST(PanelPopup, placementHangsUnderTheAnchorAndStaysOnScreen) {
    const QRect screen(0, 0, 1920, 1080);
    const QSize size(360, 500);
    struct Case {
        QPoint anchor;
        QRect expected;
    } cases[] = {
        {{960, 28}, QRect(780, 28, 360, 500)},   // centred under the icon
        {{1910, 28}, QRect(1560, 28, 360, 500)}, // pushed in from the right edge
        {{5, 28}, QRect(0, 28, 360, 500)},       // and from the left
        {{960, 1070}, QRect(780, 570, 360, 500)}, // a bottom tray: above the anchor
    };
    for (const auto& c : cases) EXPECT_EQ(PanelPopup::placement(c.anchor, size, screen), c.expected);
}

TEST(WindowManager, windowsAreMadeOnFirstOpenWithTheirTitlesAndSizes) {
    QQmlEngine engine;
    WindowManager windows(engine);
    EXPECT_FALSE(WindowManager::scene("elsewhere"));
    EXPECT_FALSE(windows.isOpen("main"));
    windows.open("main");
    ASSERT_TRUE(windows.window("main"));
    EXPECT_EQ(windows.window("main")->title(), "Tavrix");
    EXPECT_EQ(QSize(WindowManager::scene("main")->width, WindowManager::scene("main")->height), QSize(1180, 820));
    QQuickWindow* main = windows.window("main");
    // That size, shrunk to the free area of the (small) test screen as far as the window's minimum.
    EXPECT_EQ(main->size(), WindowPlacement::fit(QSize(1180, 820), main->minimumSize(), main->screen()->availableGeometry(),
                                                 WindowPlacement::assumedFrame)
                                .size());
    windows.close("main");
    EXPECT_FALSE(windows.isOpen("main"));
    windows.open("main");
    EXPECT_EQ(windows.window("main"), main); // the same window, made once
    windows.open("onboarding");
    EXPECT_EQ(windows.window("onboarding")->title(), "Welcome to Tavrix");
    EXPECT_EQ(windows.window("onboarding")->maximumSize(), QSize(640, 580));
    windows.bringMainToFront();
    test::pump(20);
    windows.close("main");
    windows.close("onboarding");
}
