/*
 * Checks the tray items, the panel that hangs from them and the app's windows, without a real tray
 * host. TrayItems asks a callback for each item's look and passes on what changed, in one test to
 * a fake status notifier. That fake logs each call and keeps the observer, through which the test
 * plays the host; the event loop is run after each such notice before the result is read. The
 * panel's placement is checked first as plain geometry, then a real popup is opened and closed by
 * key, mouse and toggle. The last test follows windows from their first open to their reuse.
 */
#include "Platform/WindowManager.hpp"
#include "Platform/WindowPlacement.hpp"
#include "QmlHarness.hpp"
#include "TestSettings.hpp"
#include "Tray/PanelPopup.hpp"
#include "Tray/TrayItems.hpp"

#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTest>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

using namespace tavrix;
using namespace tavrix::app;

TEST(TrayItems, itemsFollowTheSettingsAndIconsChangeOnlyWithTheirPixels) {
    test::MapSettings settings;
    int value = 1;
    // Just the cpu picture depends on value, so raising it changes the pixels of one icon and
    // leaves the other five alone.
    TrayItems tray(settings, [&](const MenuBarItemId& item) {
        QImage image(4, 4, QImage::Format_ARGB32_Premultiplied);
        image.fill(item.name() == "cpu" ? QColor(value, 0, 0) : QColor(Qt::black));
        return TrayItemLook{image, QString::fromStdString("<b>" + item.name() + "</b>")};
    });
    tray.refresh();
    std::vector<std::string> names;
    for (const auto& item : tray.shown())
        names.push_back(item.name());
    // The order counts as well as the names: main is made last, and the live tests find its icon
    // by that.
    EXPECT_EQ(names, (std::vector<std::string>{"sound", "temperature", "network", "memory", "cpu", "main"}));
    const int first = tray.iconUpdates();
    EXPECT_EQ(first, 6);
    tray.refresh();
    EXPECT_EQ(tray.iconUpdates(), first);
    value = 2;
    tray.refresh();
    // The cpu fill goes from red 1 to red 2, so the count goes from 6 to 7.
    EXPECT_EQ(tray.iconUpdates(), first + 1);

    settings.set("menuBarStyle", "compact");
    tray.refresh();
    EXPECT_EQ(tray.shown().size(), 2u);
    // The ampersand must not be escaped after the brackets, or "&lt;" would turn into "&amp;lt;".
    EXPECT_EQ(TrayItems::escapedTooltip("<b>Tom & Jerry</b>"), "&lt;b&gt;Tom &amp; Jerry&lt;/b&gt;");
}

namespace {

/// A status-notifier tray that keeps what it was given, in the order it came.
class FakeStatusNotifier : public platform::StatusNotifier {
public:
    // Kept outside the fake because the tray takes ownership of the fake, while the test still has
    // to read the calls and speak as the host.
    struct Log {
        // One entry for each call, so an item shown twice is in here twice.
        std::vector<platform::StatusItem> shown;
        std::vector<std::string> removed;
        Observer observer;
    };
    explicit FakeStatusNotifier(Log& log) : log_(log) {}
    void setObserver(Observer observer) override { log_.observer = std::move(observer); }
    void show(const platform::StatusItem& item) override { log_.shown.push_back(item); }
    void remove(const std::string& id) override { log_.removed.push_back(id); }

private:
    // Held by reference: the log has to outlive the tray that owns the fake, so the test declares
    // it first.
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
            // Two pixels are enough to tell the byte order: one opaque with four different channel
            // values, and one fully clear.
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

    // With nothing known about the tray yet, the backdrop counts as light.
    EXPECT_FALSE(tray.backdrop().dark());
    log.observer.hostedChanged(true, "waybar");
    QCoreApplication::processEvents();
    // No refresh was called after the answer: the notice by itself picks the backend and brings
    // the six items to the host.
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
    // The first item is sound, whose left pixel is opaque with red 10, green 20 and blue 30: alpha
    // goes first, giving 255, 10, 20, 30. The clear pixel follows as four zeros.
    EXPECT_EQ(log.shown.front().pictures.front().argb, (std::vector<std::uint8_t>{255, 10, 20, 30, 0, 0, 0, 0}));
    EXPECT_EQ(log.shown.front().tooltip, "&lt;b&gt;sound&lt;/b&gt;");

    // Only what changed goes to the host again.
    const std::size_t first = log.shown.size();
    tray.refresh();
    EXPECT_EQ(log.shown.size(), first);
    value = 2;
    tray.refresh();
    // An assertion and not an expectation, so that the entry read next is sure to be the new one.
    ASSERT_EQ(log.shown.size(), first + 1);
    EXPECT_EQ(log.shown.back().id, "tavrix-cpu");

    // A click from the host opens the item's panel at the host's point.
    std::vector<std::pair<QString, QRect>> clicks;
    QObject::connect(&tray, &TrayItems::clicked, [&](const QString& item, QRect at) { clicks.emplace_back(item, at); });
    log.observer.clicked("tavrix-memory", platform::StatusNotifier::Click::context, 300, 790);
    QCoreApplication::processEvents();
    const qreal scale = qApp->devicePixelRatio();
    ASSERT_EQ(clicks.size(), 1u);
    // The host names the item by its id; the signal carries the name without the "tavrix-" prefix.
    EXPECT_EQ(clicks.front().first, "memory");
    // The host's point is in device pixels and is divided by the scale: at a scale of 2, (300,
    // 790) would become (150, 395). The size of 1 × 1 marks it as a point and not an icon's
    // rectangle.
    EXPECT_EQ(clicks.front().second, QRect(qRound(300 / scale), qRound(790 / scale), 1, 1));

    // The watcher goes: every item leaves it.
    log.observer.hostedChanged(false, "");
    QCoreApplication::processEvents();
    EXPECT_EQ(tray.backend(), TrayItems::Backend::xembed);
    // What was known from waybar goes with it, so the backdrop is light again.
    EXPECT_FALSE(tray.backdrop().dark());
    // Both lists are sorted because the order in which the items leave does not matter.
    std::sort(log.removed.begin(), log.removed.end());
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(log.removed, ids);
}

TEST(PanelPopup, aPanelHangsFromItsItemAwayFromTheTrayInsideTheFreeAreaAndOffTheStrip) {
    const QRect screen(0, 0, 1280, 800);
    using Edge = PanelPopup::Edge;
    struct Case {
        const char* name;
        QRect item;      // the icon (1 × 1: a point the host reported)
        QRect available; // the screen less what trays keep for themselves
        // The side of the screen the tray lies on. With a tray at the left or right the panel is
        // centred vertically: 400 + 11 - 280 gives 131, while an icon at 770 would give 501 and is
        // pushed up to 800 - 560 = 240.
        Edge edge;
        // The place of a 372 × 560 panel. Under a top tray it is centred on the icon: 629 + 11 -
        // 186 gives 454. An icon at 1250 would give 1075 and run off the screen, so the panel is
        // held at 1280 - 372 = 908. Above a bottom tray, 776 - 560 gives 216.
        QRect expected;
    } cases[] = {
        {"top, centred under the icon", {629, 0, 22, 24}, {0, 24, 1280, 776}, Edge::top, {454, 24, 372, 560}},
        {"top, pushed in from the right", {1250, 0, 22, 24}, {0, 24, 1280, 776}, Edge::top, {908, 24, 372, 560}},
        {"top tray keeping no strip", {629, 0, 22, 24}, screen, Edge::top, {454, 24, 372, 560}},
        {"bottom, above the icon", {1250, 776, 22, 24}, {0, 0, 1280, 776}, Edge::bottom, {908, 216, 372, 560}},
        {"bottom tray keeping no strip", {1250, 776, 22, 24}, screen, Edge::bottom, {908, 216, 372, 560}},
        {"bottom, a deeper strip than the icon",
         {1250, 790, 22, 10},
         {0, 0, 1280, 760},
         Edge::bottom,
         {908, 200, 372, 560}},
        {"bottom, an icon inside the tray's border", {1147, 777, 22, 22}, screen, Edge::bottom, {908, 216, 372, 560}},
        {"bottom, the point a host reported", {1260, 788, 1, 1}, screen, Edge::bottom, {908, 217, 372, 560}},
        {"left, beside the icon", {0, 400, 30, 22}, {30, 0, 1250, 800}, Edge::left, {30, 131, 372, 560}},
        {"left, pushed up from the bottom", {0, 770, 30, 22}, {30, 0, 1250, 800}, Edge::left, {30, 240, 372, 560}},
        {"right, beside the icon", {1250, 100, 30, 22}, {0, 0, 1250, 800}, Edge::right, {878, 0, 372, 560}},
        {"right, the point a host reported", {1270, 300, 1, 1}, screen, Edge::right, {889, 21, 372, 560}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // trayEdge and trayStrip are given a rectangle of icon size, so a reported point is
        // widened first; placement and freeArea below get the point as it is.
        const QRect item =
            c.item.width() == 1 && c.item.height() == 1 ? PanelPopup::itemAt(c.item.topLeft(), screen) : c.item;
        EXPECT_EQ(PanelPopup::trayEdge(item, screen), c.edge);
        // When the available area is the whole screen, the strip can come from the item alone. The
        // check against it below then matters most, as lying inside the available area no longer
        // keeps the panel off the tray.
        const QRect strip = PanelPopup::trayStrip(item, screen, c.available);
        // The same panel before and after its content grows: each time inside the free area, off the strip.
        for (const QSize size : {QSize(372, 240), QSize(372, 560)}) {
            const QRect got = PanelPopup::placement(c.item, size, screen, c.available);
            EXPECT_TRUE(c.available.contains(got))
                << got.x() << "," << got.y() << " " << got.width() << "x" << got.height();
            EXPECT_FALSE(got.intersects(strip));
            EXPECT_TRUE(PanelPopup::freeArea(c.item, screen, c.available).contains(got));
            EXPECT_EQ(got.size(), size);
        }
        // The bordered case ends at 216 + 560 = 776, one pixel above its icon's top at 777, as the
        // icon also leaves one pixel free below it.
        EXPECT_EQ(PanelPopup::placement(c.item, QSize(372, 560), screen, c.available), c.expected);
    }
    // A panel taller than the free area is cut to it, never laid over the tray.
    EXPECT_EQ(PanelPopup::placement({1250, 776, 22, 24}, QSize(372, 900), screen, {0, 0, 1280, 776}),
              QRect(908, 0, 372, 776));
}

TEST(PanelPopup, escapeAPressOutsideAndASecondToggleCloseItAndItsWindowGoesWithIt) {
    QQmlEngine engine;
    // Held by pointer so that it can be destroyed while open at the end of the test; the engine is
    // declared first and outlives it.
    auto popup = std::make_unique<PanelPopup>(engine, QStringLiteral("NoSuchView"), QSize(200, 120));
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect icon(screen->geometry().center().x(), screen->geometry().top(), 22, 22);
    // To be called while the popup is closed: it goes through toggle, which would close an open
    // one. The short pump lets the window's events run before the state is read.
    auto open = [&] {
        popup->toggle(icon);
        test::pump(20);
        return popup->isOpen();
    };

    ASSERT_TRUE(open());
    // Taken once and used again after each reopening, which relies on the popup keeping one window
    // through its closings.
    QQuickWindow* window = popup->window();
    EXPECT_TRUE(screen->availableGeometry().contains(window->geometry()));
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_FALSE(popup->isOpen());

    ASSERT_TRUE(open());
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(100, 60)); // inside: stays
    EXPECT_TRUE(popup->isOpen());
    // The window is 200 × 120, so this point lies to the left of it and below it.
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(-30, 200)); // outside: as a held pointer reports it
    EXPECT_FALSE(popup->isOpen());

    ASSERT_TRUE(open());
    popup->toggle(icon);
    EXPECT_FALSE(popup->isOpen());

    // Taken down while open: its window goes first and tells the panel nothing on the way.
    ASSERT_TRUE(open());
    // A QPointer turns null when its object is destroyed, where a plain pointer would dangle. It
    // is read straight after the reset, so the window has to be deleted at once and not at a later
    // turn of the event loop.
    QPointer<QQuickWindow> gone(popup->window());
    popup.reset();
    EXPECT_TRUE(gone.isNull());
}

TEST(WindowManager, windowsAreMadeOnFirstOpenWithTheirTitlesAndSizes) {
    QQmlEngine engine;
    WindowManager windows(engine);
    // An unknown name gives no scene, which the caller can test for before reading a size.
    EXPECT_FALSE(WindowManager::scene("elsewhere"));
    EXPECT_FALSE(windows.isOpen("main"));
    windows.open("main");
    ASSERT_TRUE(windows.window("main"));
    EXPECT_EQ(windows.window("main")->title(), "Tavrix");
    EXPECT_EQ(QSize(WindowManager::scene("main")->width, WindowManager::scene("main")->height), QSize(1180, 820));
    // Kept to compare after the reopening: closing hides the window but must not replace it.
    QQuickWindow* main = windows.window("main");
    // That size, shrunk to the free area of the (small) test screen as far as the window's minimum.
    EXPECT_EQ(main->size(), WindowPlacement::fit(QSize(1180, 820), main->minimumSize(),
                                                 main->screen()->availableGeometry(), WindowPlacement::assumedFrame)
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
