#include "Tray/PanelPopup.hpp"
#include "Tray/TrayItems.hpp"
#include "Platform/WindowManager.hpp"
#include "Platform/WindowPlacement.hpp"
#include "QmlHarness.hpp"
#include "TestSettings.hpp"

#include <QQmlEngine>
#include <QQuickWindow>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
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

namespace {

/// A status-notifier tray that keeps what it was given, in the order it came.
class FakeStatusNotifier : public platform::StatusNotifier {
public:
    struct Log {
        std::vector<platform::StatusItem> shown;
        std::vector<std::string> removed;
        Observer observer;
    };
    explicit FakeStatusNotifier(Log& log) : log_(log) {}
    void setObserver(Observer observer) override { log_.observer = std::move(observer); }
    void show(const platform::StatusItem& item) override { log_.shown.push_back(item); }
    void remove(const std::string& id) override { log_.removed.push_back(id); }

private:
    Log& log_;
};

} // namespace

TEST(TrayItems, aStatusNotifierHostGetsItemsOfTheirOwnAndHandsThemBackWhenItGoes) {
    test::MapSettings settings;
    int value = 1;
    FakeStatusNotifier::Log log;
    TrayItems tray(
        settings,
        [&](const MenuBarItemId& item) {
            QImage image(2, 1, QImage::Format_ARGB32);
            image.setPixel(0, 0, qRgba(item.name() == "cpu" ? value : 10, 20, 30, 255));
            image.setPixel(1, 0, qRgba(0, 0, 0, 0));
            return TrayItemLook{image, QString::fromStdString("<b>" + item.name() + "</b>")};
        },
        std::make_unique<FakeStatusNotifier>(log));
    // Nothing is shown anywhere until the watcher has answered.
    tray.refresh();
    EXPECT_EQ(tray.backend(), TrayItems::Backend::undecided);
    EXPECT_TRUE(tray.shown().empty());
    EXPECT_FALSE(tray.trayAvailable());

    EXPECT_FALSE(tray.backdrop().dark());
    log.observer.hostedChanged(true, "waybar");
    QCoreApplication::processEvents();
    EXPECT_EQ(tray.backend(), TrayItems::Backend::statusNotifier);
    // waybar's stock bar is dark: white ink, with no scheme from the desktop.
    EXPECT_TRUE(tray.backdrop().dark());
    EXPECT_TRUE(tray.trayAvailable());
    std::vector<std::string> ids, titles;
    for (const auto& item : log.shown) {
        ids.push_back(item.id);
        titles.push_back(item.title);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"tavrix-sound", "tavrix-temperature", "tavrix-network", "tavrix-memory",
                                             "tavrix-cpu", "tavrix-main"}));
    EXPECT_EQ(titles, (std::vector<std::string>{"Sound", "Temperature", "Network", "Memory", "CPU", "Tavrix"}));
    // ARGB32 in network byte order, alpha first; the tooltip escaped as hosts read markup.
    ASSERT_FALSE(log.shown.front().pictures.empty());
    EXPECT_EQ(log.shown.front().pictures.front().argb, (std::vector<std::uint8_t>{255, 10, 20, 30, 0, 0, 0, 0}));
    EXPECT_EQ(log.shown.front().tooltip, "&lt;b&gt;sound&lt;/b&gt;");

    // Only what changed goes to the host again.
    const std::size_t first = log.shown.size();
    tray.refresh();
    EXPECT_EQ(log.shown.size(), first);
    value = 2;
    tray.refresh();
    ASSERT_EQ(log.shown.size(), first + 1);
    EXPECT_EQ(log.shown.back().id, "tavrix-cpu");

    // A click from the host opens the item's panel at the host's point.
    std::vector<std::pair<QString, QPoint>> clicks;
    QObject::connect(&tray, &TrayItems::clicked, [&](const QString& item, QPoint at) { clicks.emplace_back(item, at); });
    log.observer.clicked("tavrix-memory", platform::StatusNotifier::Click::context, 300, 790);
    QCoreApplication::processEvents();
    const qreal scale = qApp->devicePixelRatio();
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks.front().first, "memory");
    EXPECT_EQ(clicks.front().second, QPoint(qRound(300 / scale), qRound(790 / scale)));

    // The watcher goes: every item leaves it.
    log.observer.hostedChanged(false, "");
    QCoreApplication::processEvents();
    EXPECT_EQ(tray.backend(), TrayItems::Backend::xembed);
    EXPECT_FALSE(tray.backdrop().dark());
    std::sort(log.removed.begin(), log.removed.end());
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(log.removed, ids);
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
