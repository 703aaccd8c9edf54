/*
 * Tests the main window in two layers. The first tests work on plain objects: a PageSelection over
 * a store that counts its writes, and the static routes from a page to its view. The others load
 * the window's QML on a monitor rig, act on it through clicks, keys, settings or accessibility
 * actions, and read the outcome from items found by object name. The rig's settings store is
 * shared by test and window, so a page change can be checked on both sides. Where an animation is
 * measured, animations are turned on before loading and time moves by a stepped clock.
 */
#include "Dropdown/UiDriver.hpp"
#include "Fixtures.hpp"
#include "Main/PageRoutes.hpp"
#include "Main/PageSelection.hpp"
#include "Main/WindowRequests.hpp"
#include "MonitorRig.hpp"
#include "QmlHarness.hpp"
#include "QmlSetup.hpp"
#include "SteppedAnimations.hpp"
#include "Support/FakeAppearance.hpp"
#include "Support/ViewRig.hpp"
#include "Theme.hpp"

#include <QAccessible>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>

using namespace tavrix;
using namespace tavrix::app;
using Value = SettingsStore::Value;

namespace {

/// The memory store, counting what is written to it.
class CountingStore final : public SettingsStore {
public:
    // The starting values go straight into the memory store, so seeding a test leaves the write
    // count at zero.
    explicit CountingStore(SettingsMap values = {}) : inner_(makeMemorySettingsStore(std::move(values))) {}
    std::optional<Value> value(std::string_view key) const override { return inner_->value(key); }
    void set(std::string_view key, Value value) override {
        // Counts calls, not changes: writing the value that is already stored still adds one,
        // which is how a needless write shows up.
        ++writes;
        inner_->set(key, std::move(value));
    }
    void remove(std::string_view key) override { inner_->remove(key); }
    // Observers sit in the inner store, so they hear of changes made through set() and through
    // outside() alike. That lets a test change a value under the page selection without touching
    // the write count.
    Subscription observe(std::string_view key, Observer observer) override {
        return inner_->observe(key, std::move(observer));
    }
    /// A change made by someone else: not counted as the window's write.
    void outside(std::string_view key, Value value) { inner_->set(key, std::move(value)); }

    int writes = 0;

private:
    std::unique_ptr<SettingsStore> inner_;
};

} // namespace

TEST(MainWindow, theOpeningPageReadsLastSectionAndUnknownTextsReadAsOverview) {
    struct Case {
        std::optional<Value> stored;
        const char* page;
    };
    // Page names are matched exactly, so CPU in capitals falls back to overview, and so do an
    // empty text and values of another type, such as 3 or true.
    const Case cases[] = {
        {std::nullopt, "overview"}, {Value("insights"), "insights"}, {Value("cpu"), "cpu"},
        {Value("CPU"), "overview"}, {Value(""), "overview"},         {Value(3), "overview"},
        {Value(true), "overview"},  {Value("sound"), "sound"},
    };
    for (const Case& c : cases) {
        SettingsMap values;
        // With nothing stored the key is left out of the map altogether, which keeps "never
        // stored" apart from the case of a stored empty text.
        if (c.stored) values["lastSection"] = *c.stored;
        CountingStore store(values);
        PageSelection pages(store);
        EXPECT_EQ(pages.selection().toStdString(), c.page) << (c.stored ? c.stored->dump() : "none");
        EXPECT_EQ(store.writes, 0); // opening writes nothing
        // The unknown text stays until the next page change overwrites it.
        if (c.stored) EXPECT_EQ(store.value("lastSection"), c.stored);
    }
}

TEST(MainWindow, pageChangesWriteOnlyOnADifferenceAndOutsideChangesSwitchThePage) {
    CountingStore store(SettingsMap{{"lastSection", "bogus"}});
    PageSelection pages(store);
    QSignalSpy changed(&pages, &PageSelection::selectionChanged);

    pages.setSelection("overview"); // the stored text reads as overview: nothing differs, nothing written
    EXPECT_EQ(store.writes, 0);
    EXPECT_EQ(store.value("lastSection"), Value("bogus"));

    pages.setSelection("disk");
    EXPECT_EQ(store.writes, 1);
    EXPECT_EQ(store.value("lastSection"), Value("disk"));
    // The earlier call for overview raised no signal, so disk is the first one counted.
    EXPECT_EQ(changed.count(), 1);
    pages.setSelection("disk");
    pages.setSelection("nonsense"); // not a page: nothing moves
    EXPECT_EQ(store.writes, 1);
    EXPECT_EQ(pages.selection(), "disk");

    // Someone else writes the stored page: the window follows without writing back.
    store.outside("lastSection", "sound");
    EXPECT_EQ(pages.selection(), "sound");
    // The count goes from 1 for disk to 2 for sound. Storing sound a second time below adds
    // nothing, because the signal follows the page and not the writes to the store.
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(store.writes, 1);
    store.outside("lastSection", "sound");
    EXPECT_EQ(changed.count(), 2);
    store.outside("lastSection", 42); // another type reads as overview
    EXPECT_EQ(pages.selection(), "overview");
    EXPECT_EQ(store.writes, 1);
    // The page is already overview after the 42, so this checks that losing the key keeps it
    // there.
    store.remove("lastSection");
    EXPECT_EQ(pages.selection(), "overview");

    // A fresh showing starts again from the stored page.
    store.outside("lastSection", "gpu");
    pages.setSelection("memory");
    store.outside("lastSection", "network");
    // The store has gone from gpu through the window's own memory to network. A restart has to end
    // on that last value and not on the page chosen during this showing.
    pages.restart();
    EXPECT_EQ(pages.selection(), "network");
}

TEST(MainWindow, navigationIsTopTabsOnlyForExactlyTopTabs) {
    struct Case {
        std::optional<Value> stored;
        bool topTabs;
    };
    const Case cases[] = {{std::nullopt, false},     {Value("sidebar"), false}, {Value("topTabs"), true},
                          {Value("toptabs"), false}, {Value(1), false},         {Value(""), false}};
    for (const Case& c : cases) {
        SettingsMap values;
        if (c.stored) values["navigation"] = *c.stored;
        CountingStore store(values);
        PageSelection pages(store);
        EXPECT_EQ(pages.topTabs(), c.topTabs) << (c.stored ? c.stored->dump() : "none");
    }
    CountingStore store;
    PageSelection pages(store);
    // The page is moved off the default first, so that a navigation change which reset it to
    // overview would be noticed.
    pages.setSelection("disk");
    QSignalSpy changed(&pages, &PageSelection::navigationChanged);
    store.outside("navigation", "topTabs");
    EXPECT_TRUE(pages.topTabs());
    EXPECT_EQ(pages.selection(), "disk"); // the page stays
    store.outside("navigation", "other");
    EXPECT_FALSE(pages.topTabs());
    // One signal for each flip: topTabs turns the strip on, and the unknown text, which reads as
    // the sidebar, turns it off again.
    EXPECT_EQ(changed.count(), 2);
}

TEST(MainWindow, shortcutsReachTheFirstNinePagesAndNoneForInsights) {
    // Indexed by the digit, so entries 0 and 10 stand for numbers that have no page. Digit 3, for
    // example, must give memory.
    const char* expected[] = {"",     "overview", "cpu",   "memory",    "gpu", "power",
                              "disk", "network",  "sound", "bluetooth", ""};
    for (int digit = 0; digit <= 10; ++digit)
        EXPECT_EQ(PageSelection::shortcutPage(digit).toStdString(), expected[digit]) << digit;
    // There are ten pages and insights is the tenth, so a lookup bounded only by the length of the
    // list would return it for 10. The empty last entry above rules that out.
    EXPECT_EQ(PageRoutes::sections().size(), 10);
    EXPECT_EQ(PageRoutes::sections().last(), "insights");
}

TEST(MainWindow, eachPageRoutesToItsViewByFileName) {
    struct Case {
        const char* section;
        const char* file;
    };
    const Case cases[] = {{"overview", "OverviewView.qml"},
                          {"cpu", "SectionPage.qml"},
                          {"network", "SectionPage.qml"},
                          {"sound", "SoundPage.qml"},
                          {"bluetooth", "BluetoothPage.qml"},
                          {"insights", "InsightsPage.qml"},
                          {"nothing", ""}};
    for (const Case& c : cases)
        EXPECT_EQ(PageRoutes::viewFile(c.section).toStdString(), c.file) << c.section;
    // A page without a view must give an empty URL too, not the address of a folder with no file
    // name behind it.
    EXPECT_TRUE(PageRoutes::viewUrl("nothing").isEmpty());
}

namespace {

// Searches depth first and returns the first visible match, or null. An item inside a hidden
// parent counts as hidden as well, so a part of the window that is still in the tree but not shown
// is passed over. The starting item is read at once, so it must not be null; in nested calls the
// inner one has to succeed.
QQuickItem* named(QQuickItem* item, const QString& name) {
    if (item->objectName() == name && item->isVisible()) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = named(child, name)) return found;
    return nullptr;
}

// Takes a point in scene coordinates and rounds it to whole pixels. Events are pumped afterwards,
// so that the effects of the click are in place when the caller reads the window.
void clickAt(QQuickWindow* window, QPointF p) {
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, p.toPoint());
    test::pump(30);
}

// Clicks the middle of the item, mapped to the scene because clickAt() works in those coordinates.
// A missing item fails the test, but the assertion returns only from this helper: the caller's
// next lines still run.
void click(QQuickWindow* window, QQuickItem* item) {
    ASSERT_TRUE(item);
    clickAt(window, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)));
}

/// The main window's content on the app model of the rig, in an offscreen window of the default size.
class MainWindowView : public ::testing::Test, public test::ViewRig {
protected:
    // Animations start switched off, so a test sees final states unless it turns them on. The
    // shared store and the settings callback have to be in place before load() builds a window.
    void SetUp() override {
        appearance.setAnimationsEnabled(false);
        PageSelection::setSharedStore(rig.settings.get());
        WindowRequests::setOpenSettings([this] { ++settingsRequests; });
        rig.build();
    }
    // Takes back what was left in static places. The callback captures this fixture and the store
    // belongs to its rig, so either would dangle once the fixture is destroyed.
    void TearDown() override {
        WindowRequests::setOpenSettings({});
        PageSelection::setSharedStore(nullptr);
        Theme::setShared(nullptr);
    }

    // Passes the monitor as an initial property and sets the size once the root item exists. The
    // window is then activated, as key presses are meant for the active window. Returns false when
    // the QML does not load, which the tests turn into a fatal assertion.
    bool load(test::ViewHost& host, int width = 1180, int height = 820) {
        if (!host.load(QStringLiteral("qrc:/qt/qml/Tavrix/UI/MainWindow.qml"),
                       {{"monitor", QVariant::fromValue(rig.monitor.get())}}))
            return false;
        host.root()->setSize(QSizeF(width, height));
        host.render(50);
        host.window()->requestActivate();
        test::pump(30);
        return true;
    }
    // Reads the page from the window's own pages object, so it tells what is selected there, while
    // stored() tells what was saved. Comparing both catches a page that changes without being
    // written.
    QString page(test::ViewHost& host) {
        return host.root()->property("pages").value<QObject*>()->property("selection").toString();
    }
    std::optional<SettingsStore::Value> stored() { return rig.settings->value("lastSection"); }
    // Gives the monitor the fixed sample, so that the cards have figures and known texts. It may
    // be called before or after load(), and the tests do both.
    void showSnapshot() {
        rig.monitor->apply(test::fixtureSnapshot());
        test::pump(30);
    }

    test::MonitorRig rig;
    // Goes up by one for each request for the settings window, through the callback set in
    // SetUp(); no such window is opened.
    int settingsRequests = 0;
};

} // namespace

TEST_F(MainWindowView, sidebarClicksShortcutsAndOutsideWritesSwitchThePage) {
    // Made before the window, so that messages raised while it loads are collected too. The test
    // ends by requiring that there were none.
    test::MessageCollector messages;
    rig.settings->set("lastSection", "insights");
    test::ViewHost host(engine);
    ASSERT_TRUE(load(host));
    EXPECT_EQ(page(host), "insights");

    click(host.window(), named(host.root(), "sidebar-cpu"));
    EXPECT_EQ(page(host), "cpu");
    EXPECT_EQ(stored(), SettingsStore::Value("cpu"));

    // The digit counts pages from one: overview, cpu, memory. The key is sent to the window
    // itself, not to an item in it.
    QTest::keyClick(host.window(), Qt::Key_3, Qt::ControlModifier);
    test::pump(30);
    EXPECT_EQ(page(host), "memory");
    EXPECT_EQ(stored(), SettingsStore::Value("memory"));
    QTest::keyClick(host.window(), Qt::Key_0, Qt::ControlModifier); // nothing for Ctrl+0
    test::pump(30);
    EXPECT_EQ(page(host), "memory");

    rig.settings->set("lastSection", "sound");
    test::pump(30);
    EXPECT_EQ(page(host), "sound");

    // The other style: the page stays, the strip follows an outside change with its lens.
    rig.settings->set("navigation", "topTabs");
    test::pump(30);
    QQuickItem* tabs = named(host.root(), "topTabs");
    ASSERT_TRUE(tabs);
    EXPECT_EQ(page(host), "sound");
    // The strip appears when sound is already selected, so its lens must begin there and not wait
    // for the next page change.
    EXPECT_EQ(tabs->property("lens").toString(), "sound");
    rig.settings->set("lastSection", "disk");
    test::pump(30);
    EXPECT_EQ(tabs->property("lens").toString(), "disk");
    click(host.window(), named(tabs, "tab-gpu"));
    EXPECT_EQ(stored(), SettingsStore::Value("gpu"));
    rig.settings->set("navigation", "sidebar");
    test::pump(30);
    // The page was chosen in the strip and is still selected under the sidebar, which shows that
    // both styles work on one selection.
    EXPECT_EQ(page(host), "gpu");
    EXPECT_TRUE(named(host.root(), "sidebar"));
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
}

TEST_F(MainWindowView, theSettingsLinkAndTheGearAskForTheSettingsWindow) {
    test::MessageCollector messages;
    test::ViewHost host(engine);
    ASSERT_TRUE(load(host));
    QQuickItem* link = named(host.root(), "sidebarSettings");
    ASSERT_TRUE(link);
    clickAt(host.window(), link->mapToScene(QPointF(link->width() - 8, link->height() / 2))); // its whole width
    EXPECT_EQ(settingsRequests, 1);
    rig.settings->set("navigation", "topTabs");
    test::pump(30);
    // The link was tried in the sidebar, so the gear is tried after the switch to top tabs. The
    // total of 2 shows that each control asks once per click.
    click(host.window(), named(host.root(), "toolbarSettings"));
    EXPECT_EQ(settingsRequests, 2);
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
}

TEST_F(MainWindowView, overviewTilesOpenMoveAndCloseTheirPeek) {
    test::MessageCollector messages;
    showSnapshot();
    test::ViewHost host(engine);
    ASSERT_TRUE(load(host));
    QQuickItem* overviewPage = named(host.root(), "page");
    ASSERT_TRUE(overviewPage);
    QObject* overview = nullptr;
    // The overview's model is found by walking the object tree and comparing class names. The
    // QByteArray makes the comparison one of text; two plain character pointers would be compared
    // by address.
    for (QObject* child : host.root()->findChildren<QObject*>())
        if (child->metaObject()->className() == QByteArray("tavrix::app::OverviewModel")) overview = child;
    ASSERT_TRUE(overview);

    click(host.window(), named(host.root(), "card-cpu"));
    EXPECT_EQ(overview->property("peek").toString(), "cpu");
    // The same click has three outcomes, tried in turn: with no peek open it opens one, on another
    // tile it moves the peek there, and on the tile whose peek is open it closes it. An empty peek
    // property means that none is open.
    click(host.window(), named(host.root(), "card-memory"));
    EXPECT_EQ(overview->property("peek").toString(), "memory");
    click(host.window(), named(host.root(), "card-memory"));
    EXPECT_EQ(overview->property("peek").toString(), "");
    // Opens a peek again, so that the click on the empty area has something to close.
    click(host.window(), named(host.root(), "card-cpu"));
    // Empty page area (right of the title row's live mark, below the cards) closes it.
    QQuickItem* cards = named(host.root(), "cards");
    clickAt(host.window(), cards->mapToScene(QPointF(cards->width() / 2, cards->height() + 4)));
    EXPECT_EQ(overview->property("peek").toString(), "");

    // The arrow opens the page even with a peek open.
    click(host.window(), named(host.root(), "card-disk"));
    EXPECT_EQ(overview->property("peek").toString(), "disk");
    // The arrows of the cards share one object name, so the search for it starts inside the gpu
    // card.
    click(host.window(), named(named(host.root(), "card-gpu"), "openArrow"));
    EXPECT_EQ(page(host), "gpu");
    EXPECT_EQ(stored(), SettingsStore::Value("gpu"));
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
}

namespace {

/// A named item, shown or not.
QQuickItem* anyNamed(QQuickItem* item, const QString& name) {
    // Needed for the morph, which is hidden between flights and is fetched before the first one,
    // when named() would pass it over.
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = anyNamed(child, name)) return found;
    return nullptr;
}

// Maps the item's own box into the root, so that items nested at different depths can be compared
// in one coordinate system.
QRectF rectIn(QQuickItem* item, QQuickItem* root) {
    return item->mapRectToItem(root, QRectF(0, 0, item->width(), item->height()));
}

/// How far `r` is between `from` (0) and `to` (1), by its width.
double way(QRectF r, QRectF from, QRectF to) {
    // With from 300 wide and to 900 wide, a width of 450 gives 150 / 600 = 0.25. The two widths
    // must differ; the caller first asserts that to is more than 100 wider.
    return (r.width() - from.width()) / (to.width() - from.width());
}

} // namespace

TEST_F(MainWindowView, aCardGrowsIntoItsPageAndBackOnTheAnimationClockAndSwitchesAtOnceUnderReduceMotion) {
    const QString folder = test::screenshotFolder() + QStringLiteral("/main-window");
    QDir().mkpath(folder);
    test::MessageCollector messages;
    showSnapshot();
    // Switched on before the window loads and then confirmed through the theme, because under
    // reduce motion there would be no flight to measure.
    appearance.setAnimationsEnabled(true);
    test::pump(30);
    ASSERT_FALSE(theme.property("reduceMotion").toBool());
    test::ViewHost host(engine);
    ASSERT_TRUE(load(host));
    QQuickItem* morph = anyNamed(host.root(), "morph");
    ASSERT_TRUE(morph);
    const int duration = theme.property("curves").toMap()["navigation"].toMap()["duration"].toInt();
    // A later step is duration / 2 - 40, so the duration must be long enough to keep it well above
    // zero: at 201 it is 100 - 40 = 60.
    ASSERT_GT(duration, 200);

    for (bool dark : {false, true}) {
        appearance.setColorScheme(dark ? platform::ColorScheme::dark : platform::ColorScheme::light);
        test::pump(30);
        QQuickItem* card = named(host.root(), "card-cpu");
        ASSERT_TRUE(card);
        // Measured before the click. Afterwards the page has changed, and the card found under
        // this name would be the one on the coming page.
        const QRectF from = rectIn(card, host.root());
        const QRectF fromIcon = rectIn(named(card, "icon-cpu"), host.root());
        // From here on animations move only by step(). The click below pumps events, yet the morph
        // must still stand at its very start when it is checked. Each round has its own clock,
        // gone before the next change of appearance.
        test::SteppedAnimations clock;
        click(host.window(), named(card, "openArrow"));
        ASSERT_EQ(page(host), "cpu");
        // The item named page holds the current view in its item property. Right after the click
        // that is already the CPU page, still transparent.
        QQuickItem* coming = named(host.root(), "page")->property("item").value<QQuickItem*>();
        ASSERT_TRUE(coming);

        // It starts on the card, at the card's size, with the coming page not yet shown.
        EXPECT_TRUE(morph->isVisible());
        EXPECT_NEAR(morph->x(), from.x(), 1);
        EXPECT_NEAR(morph->y(), from.y(), 1);
        EXPECT_NEAR(morph->width(), from.width(), 1);
        EXPECT_LT(coming->opacity(), 0.05);
        // The chip is the morph's last child, and it starts at the size of the card's icon. Its
        // growth is checked half-way through.
        QQuickItem* chip = morph->childItems().last();
        EXPECT_NEAR(chip->width(), fromIcon.width(), 0.5);

        // Early on, for the picture; half-way in time it is part of the way to the hero card, and the page is
        // fading in.
        clock.step(duration / 10);
        QImage early = host.window()->grabWindow();
        EXPECT_TRUE(early.save(QStringLiteral("%1/morph-%2.png").arg(folder, dark ? "dark" : "light")));
        // The two steps together make half the duration: at 400 they are 40 and 160, so the clock
        // stands at 200.
        clock.step(duration / 2 - duration / 10);
        // The hero card has the same object name as the overview's card, so the search starts in
        // the coming page and not at the root.
        QQuickItem* hero = named(coming, "card-cpu");
        ASSERT_TRUE(hero);
        const QRectF to = rectIn(hero, host.root());
        // Keeps way() from dividing by zero or by a tiny width, and makes the growth large enough
        // to tell from rounding.
        ASSERT_GT(to.width(), from.width() + 100);
        const double half = way(QRectF(morph->x(), morph->y(), morph->width(), morph->height()), from, to);
        // The bounds are wide because the easing curve decides how far half the time goes. They
        // rule out a morph that has not left yet and one that has already arrived.
        EXPECT_GT(half, 0.2);
        EXPECT_LT(half, 0.99);
        EXPECT_GT(coming->opacity(), 0.2);
        EXPECT_LT(coming->opacity(), 0.99);
        EXPECT_GT(chip->width(), fromIcon.width());
        EXPECT_LT(chip->width(), rectIn(named(hero, "icon-cpu"), host.root()).width());

        // Just before the end it lies on the hero card; then it is gone and the page is whole.
        clock.step(duration / 2 - 40);
        // At a duration of 400 the clock now stands at 360. A little of the flight is left, hence
        // tolerances of 4 and 6 where the start was held to 1.
        EXPECT_NEAR(morph->x(), to.x(), 4);
        EXPECT_NEAR(morph->y(), to.y(), 4);
        EXPECT_NEAR(morph->width(), to.width(), 6);
        EXPECT_NEAR(morph->height(), to.height(), 6);
        // Goes about 60 past the end. The opacity is then compared exactly, so the page must have
        // reached its final value and not just come close.
        clock.step(100);
        EXPECT_FALSE(morph->isVisible());
        EXPECT_EQ(coming->opacity(), 1.0);

        // The way back: from the hero card to the card.
        click(host.window(), named(coming, "backLink"));
        ASSERT_EQ(page(host), "overview");
        EXPECT_TRUE(morph->isVisible());
        // No step has been taken since the click, so the morph must start at the hero card's
        // width, as measured on the way out.
        EXPECT_NEAR(morph->width(), to.width(), 1);
        clock.step(duration / 10);
        EXPECT_TRUE(host.window()->grabWindow().save(
            QStringLiteral("%1/morph-back-%2.png").arg(folder, dark ? "dark" : "light")));
        clock.step(duration + 100);
        EXPECT_FALSE(morph->isVisible());
        // The overview's card must have the width it had before the flight, so that the next
        // appearance starts from the same layout.
        EXPECT_NEAR(rectIn(named(host.root(), "card-cpu"), host.root()).width(), from.width(), 1);
    }
    appearance.setColorScheme(platform::ColorScheme::light);

    // Under reduce motion the page switches at once, whole, both ways.
    appearance.setAnimationsEnabled(false);
    test::pump(30);
    test::SteppedAnimations clock;
    // No step() follows from here on. The click alone has to produce the final state, with the
    // morph hidden and the page opaque, so any animation left running would show as a wrong
    // opacity or a visible morph.
    click(host.window(), named(named(host.root(), "card-memory"), "openArrow"));
    ASSERT_EQ(page(host), "memory");
    EXPECT_FALSE(morph->isVisible());
    EXPECT_EQ(named(host.root(), "page")->property("item").value<QQuickItem*>()->opacity(), 1.0);
    click(host.window(), named(host.root(), "backLink"));
    ASSERT_EQ(page(host), "overview");
    EXPECT_FALSE(morph->isVisible());
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
}

TEST_F(MainWindowView, onlyACardsArrowAndThePagesWayBackPlayTheMorphEveryOtherMoveSwapsAtOnce) {
    test::MessageCollector messages;
    showSnapshot();
    appearance.setAnimationsEnabled(true);
    test::pump(30);
    test::ViewHost host(engine);
    ASSERT_TRUE(load(host));
    QQuickItem* morph = anyNamed(host.root(), "morph");
    ASSERT_TRUE(morph);
    const int duration = theme.property("curves").toMap()["navigation"].toMap()["duration"].toInt();
    test::SteppedAnimations clock;
    // The morph's own count of its flights. Reading it before and after a move catches even a
    // flight that is over before anything else is checked.
    auto flights = [&] { return morph->property("flights").toInt(); };
    // Looks the page up afresh on each call, because a move may replace the item it returns.
    auto comingPage = [&] { return named(host.root(), "page")->property("item").value<QQuickItem*>(); };

    struct Move {
        const char* what;
        std::function<void()> act;
        const char* page;
        bool morphs;
        const char* card = ""; // the card the stand-in leaves from
    };
    // The helpers that take an argument return the move instead of making it, so the whole table
    // can be written out before anything happens. The argument is captured by value, since the
    // outer call has returned by the time the move runs; the window and the rig are reached by
    // reference.
    auto sidebar = [&](const char* section) {
        return [&, section] { test::press(named(host.root(), QStringLiteral("sidebar-") + QLatin1String(section))); };
    };
    auto shortcut = [&](Qt::Key key) {
        return [&, key] {
            QTest::keyClick(host.window(), key, Qt::ControlModifier);
            test::pump(30);
        };
    };
    auto outside = [&](const char* section) {
        return [&, section] {
            rig.settings->set("lastSection", section);
            test::pump(30);
        };
    };
    auto tab = [&](const char* section) {
        return [&, section] {
            test::press(named(named(host.root(), "topTabs"), QStringLiteral("tab-") + QLatin1String(section)));
        };
    };
    auto arrow = [&](const char* section) {
        return [&, section] {
            test::press(named(named(host.root(), QStringLiteral("card-") + QLatin1String(section)), "openArrow"));
        };
    };
    auto back = [&] { test::press(named(comingPage(), "backLink")); };
    auto escape = [&] {
        QTest::keyClick(host.window(), Qt::Key_Escape);
        test::pump(30);
    };
    auto topTabs = [&](bool on) {
        return [&, on] {
            rig.settings->set("navigation", on ? "topTabs" : "sidebar");
            test::pump(30);
        };
    };
    // One journey, not separate cases: each move starts on the page where the one before it ended,
    // so rows cannot be reordered freely. Five of them fly: the three arrows, the back row and
    // Escape. CPU is opened by its arrow in top-tab style, yet leaving it by the strip swaps at
    // once, so the way of leaving decides and not the way of coming.
    const Move moves[] = {
        {"sidebar to CPU", sidebar("cpu"), "cpu", false},
        {"sidebar back to the Overview", sidebar("overview"), "overview", false},
        {"Ctrl+4 to GPU", shortcut(Qt::Key_4), "gpu", false},
        {"Ctrl+1 to the Overview", shortcut(Qt::Key_1), "overview", false},
        {"lastSection to Memory", outside("memory"), "memory", false},
        {"lastSection to the Overview", outside("overview"), "overview", false},
        {"the card's arrow to Disk", arrow("disk"), "disk", true, "disk"},
        {"the back row to the Overview", back, "overview", true, "disk"},
        {"the card's arrow to Network", arrow("network"), "network", true, "network"},
        {"Escape to the Overview", escape, "overview", true, "network"},
        {"top tabs", topTabs(true), "overview", false},
        {"the tab strip to Power", tab("power"), "power", false},
        {"the tab strip back to the Overview", tab("overview"), "overview", false},
        {"the card's arrow to CPU in top-tab style", arrow("cpu"), "cpu", true, "cpu"},
        {"the tab strip from CPU to the Overview", tab("overview"), "overview", false},
        {"the sidebar", topTabs(false), "overview", false},
    };
    for (const Move& move : moves) {
        SCOPED_TRACE(move.what);
        // Taken anew for each move, as the count keeps growing over the whole journey.
        const int before = flights();
        // The leaving card's face, which the stand-in carries.
        QString title, figure, pill;
        if (move.morphs) {
            // The move has not run yet, so comingPage() is still the page about to be left: the
            // Overview for an arrow, the section's own page for a way back.
            QQuickItem* card = named(comingPage(), QStringLiteral("card-") + QLatin1String(move.card));
            ASSERT_TRUE(card);
            // Cards on the Overview and hero cards use different names for their parts, so both
            // are tried. The back row from Disk, for example, leaves from card-disk on the Disk
            // page and reads the hero names.
            QQuickItem* leavingTitle = named(card, "cardTitle") ? named(card, "cardTitle") : named(card, "heroTitle");
            QQuickItem* leavingFigure =
                named(card, "cardNumber") ? named(card, "cardNumber") : named(card, "heroNumber");
            ASSERT_TRUE(leavingTitle && leavingFigure);
            QQuickItem* leavingPill = named(card, "cardPill") ? named(card, "cardPill") : named(card, "heroPill");
            ASSERT_TRUE(leavingPill);
            pill = leavingPill->property("text").toString();
            title = leavingTitle->property("text").toString();
            figure = leavingFigure->property("value").toString();
            // Two empty texts would compare equal during the flight and prove nothing.
            ASSERT_FALSE(title.isEmpty() || figure.isEmpty());
        }
        move.act();
        ASSERT_EQ(page(host), move.page);
        // Exactly one flight for a move that morphs and none for the others, so a flight started
        // twice fails as well.
        EXPECT_EQ(flights(), before + (move.morphs ? 1 : 0));
        EXPECT_EQ(morph->property("running").toBool(), move.morphs);
        EXPECT_EQ(morph->isVisible(), move.morphs);
        if (move.morphs) {
            // Mid-way the stand-in carries the card's face: its chip, its title, its status and its big figure.
            clock.step(duration / 4);
            ASSERT_TRUE(morph->isVisible());
            QQuickItem* flyingTitle = anyNamed(morph, "morphTitle");
            QQuickItem* flyingFigure = anyNamed(morph, "morphNumber");
            ASSERT_TRUE(flyingTitle && flyingFigure);
            EXPECT_TRUE(flyingTitle->isVisible());
            EXPECT_TRUE(flyingFigure->isVisible());
            EXPECT_EQ(flyingTitle->property("text").toString(), title);
            EXPECT_EQ(flyingFigure->property("value").toString(), figure);
            QQuickItem* flyingPill = anyNamed(morph, "morphPill");
            ASSERT_TRUE(flyingPill);
            EXPECT_TRUE(flyingPill->isVisible());
            EXPECT_EQ(flyingPill->property("text").toString(), pill);
            EXPECT_LT(comingPage()->opacity(), 1.0);
        } else {
            // No step has been taken since the move, so a swap has to be complete already.
            EXPECT_EQ(comingPage()->opacity(), 1.0);
        }
        // Ends any flight, a quarter of which has passed by now. After a swap it shows that
        // nothing starts late.
        clock.step(duration + 100);
        EXPECT_FALSE(morph->isVisible());
        EXPECT_EQ(comingPage()->opacity(), 1.0);
    }

    // A sidebar click mid-flight lands the stand-in at once and swaps the page whole.
    arrow("memory")();
    ASSERT_EQ(page(host), "memory");
    clock.step(duration / 4);
    ASSERT_TRUE(morph->property("running").toBool());
    // Read after the arrow's flight has been counted, so the sidebar click must leave the number
    // as it is.
    const int before = flights();
    sidebar("gpu")();
    ASSERT_EQ(page(host), "gpu");
    EXPECT_EQ(flights(), before);
    EXPECT_FALSE(morph->property("running").toBool());
    EXPECT_FALSE(morph->isVisible());
    EXPECT_EQ(comingPage()->opacity(), 1.0);
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
}

TEST_F(MainWindowView, aListRowOpensItsPeekAtTheTrailingEnd) {
    test::MessageCollector messages;
    // Stored before the window loads, so the Overview opens in its list layout and has rows in
    // place of cards.
    rig.settings->set("overviewLayout", "list");
    showSnapshot();
    test::ViewHost host(engine);
    ASSERT_TRUE(load(host));
    QQuickItem* row = named(host.root(), "row-cpu");
    ASSERT_TRUE(row);
    click(host.window(), row);
    test::pump(50);
    // Searched for from the row's parent, as the panel need not lie inside the row it belongs to.
    QQuickItem* panel = named(row->parentItem(), "peekPanel");
    ASSERT_TRUE(panel);
    EXPECT_DOUBLE_EQ(panel->width(), 340);
    // The panel ends 10 before the row's right end. In a row 900 wide its right edge is at 890
    // and, being 340 wide, it starts at 550.
    EXPECT_DOUBLE_EQ(panel->x() + panel->width(), row->width() - 10);
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
}

TEST_F(MainWindowView, usingTheMostQuitsTheConfirmedAppThroughTheMonitorAndToastsOnlyWhenItQuits) {
    test::MessageCollector messages;
    const std::string editor = "/nonexistent/org.example.Editor.desktop";
    const std::string browser = "/usr/share/applications/org.example.Browser.desktop";
    rig.apps.running = {editor}; // the browser has gone by the time it is asked
    rig.apps.endsAtOnce = true;
    showSnapshot();
    test::ViewHost host(engine);
    ASSERT_TRUE(load(host, 1180, 1400)); // the whole table in view
    QQuickItem* table = named(host.root(), "table");
    ASSERT_TRUE(table);
    // Takes both apps through the same steps: point at the row, press its quit button, confirm. A
    // failed assertion leaves only this lambda, so the checks after the call still run.
    auto quitThrough = [&](const std::string& id) {
        QQuickItem* row = test::findItem(table, QStringLiteral("appRow:") + QString::fromStdString(id));
        QQuickItem* quit = test::findItem(table, QStringLiteral("quit:") + QString::fromStdString(id));
        ASSERT_TRUE(row && quit) << id;
        // The pointer is placed on the row before the quit button is used, and the button must
        // then be enabled for the click to count.
        test::moveMouse(host.window(), test::centreOf(row));
        ASSERT_TRUE(quit->isEnabled()) << id;
        test::click(host.window(), quit);
        test::pump(50);
        // Looked for from the window's content item, because the confirmation need not lie inside
        // the table.
        QQuickItem* confirm = test::findItem(host.window()->contentItem(), QStringLiteral("confirmQuit"));
        ASSERT_TRUE(confirm && confirm->isVisible()) << id;
        test::click(host.window(), confirm);
        test::pump(50);
    };

    quitThrough(browser);
    // The browser is offered in the table but is not among the running apps, so confirming asks
    // nobody and must not announce a quit that did not happen.
    EXPECT_TRUE(rig.apps.asked.empty());
    EXPECT_EQ(rig.monitor->toast(), std::nullopt);

    quitThrough(editor);
    EXPECT_EQ(rig.apps.asked, std::vector<std::string>{editor});
    ASSERT_TRUE(rig.monitor->toast());
    // With position 0, rfind() can match only at the very start, so this is a prefix test. The two
    // escaped bytes are the UTF-8 form of the middle dot; what follows the space after it is left
    // unchecked.
    EXPECT_EQ(rig.monitor->toast()->rfind("Editor quit \xC2\xB7 ", 0), 0u) << *rig.monitor->toast();
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
}

TEST_F(MainWindowView, overviewCardsShowEveryFigureWholeAtEveryWindowWidth) {
    test::MessageCollector messages;
    showSnapshot();
    for (int width : {980, 1010, 1040, 1100, 1180, 1260, 1400, 1800}) {
        for (bool details : {true, false}) {
            SCOPED_TRACE("width " + std::to_string(width) + (details ? " with details" : " without details"));
            // Set before the load, and each combination gets a window of its own: 8 widths by 2
            // settings make 16 windows. The figures are thus laid out from scratch each time and
            // not resized from the last width.
            rig.settings->set("cardDetails", details);
            test::ViewHost host(engine);
            ASSERT_TRUE(load(host, width, 820));
            // Twice: a second turn finds the cards as they settled after the first.
            for (int turn = 0; turn < 2; ++turn) {
                showSnapshot();
                host.render(50);
                for (const char* section : {"cpu", "memory", "gpu", "power", "disk", "network"}) {
                    QQuickItem* card = named(host.root(), QStringLiteral("card-") + QLatin1String(section));
                    ASSERT_TRUE(card) << section;
                    // Collects the texts a user can see at any depth in the card. Hidden, fully
                    // transparent or empty ones are left out, since their layout does not matter.
                    const auto texts = test::findItems(card, [](QQuickItem* item) {
                        return item->inherits("QQuickText") && item->isVisible() && item->opacity() > 0 &&
                               !item->property("text").toString().isEmpty();
                    });
                    for (QQuickItem* text : texts) {
                        const QString shown = text->property("text").toString();
                        // An app's name may be cut; a figure, a label or a title never.
                        if (text->objectName() != QLatin1String("name"))
                            EXPECT_FALSE(text->property("truncated").toBool())
                                << section << ": " << shown.toStdString();
                        const qreal drawn = text->property("contentWidth").toReal();
                        const int align = text->property("effectiveHorizontalAlignment").toInt();
                        // Finds where the drawn text starts inside its item, which may be wider
                        // than the text. With 60 drawn in an item 100 wide that is 40 when
                        // right-aligned, 20 when centred and 0 otherwise, so the text ends at 100,
                        // 80 or 60.
                        const qreal left = align == Qt::AlignRight     ? text->width() - drawn
                                           : align == Qt::AlignHCenter ? (text->width() - drawn) / 2
                                                                       : 0;
                        const qreal right = text->mapToItem(card, QPointF(left + drawn, 0)).x();
                        // App names are held to this too, though they are excused from the check
                        // for cutting. The text must end 14 before the card's right edge, with 1
                        // allowed for rounding: at 287 or less in a card 300 wide.
                        EXPECT_LE(right, card->width() - 14 + 1) << section << ": " << shown.toStdString();
                    }
                }
            }
        }
    }
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
}

TEST_F(MainWindowView, overviewCardsPutTheirFiguresBesideTheNumberWheneverTheyReadThere) {
    const QString folder = test::screenshotFolder() + QStringLiteral("/main-window");
    QDir().mkpath(folder);
    test::MessageCollector messages;
    showSnapshot();
    // Which cards have their figures beside the number; the others are too narrow for their figures to read
    // there: at 1180 the wide readings of Memory ("8.5 / 16 GB") and Disk ("187 GB free") leave 129 and 117
    // points beside them, less than their figures take at their smallest, and their figures go below in one
    // row; at 980 only CPU's short figures fit beside, and the others go below in two columns.
    struct Case {
        int width;
        std::set<std::string> beside;
        std::set<std::string> oneRow; // of those below the number
    };
    // A card in neither set has its figures below the number in more than one row, as Memory and
    // Disk do at 1100.
    const Case cases[] = {
        {1180, {"cpu", "gpu", "power", "network"}, {"memory", "disk"}},
        {1100, {"cpu", "gpu", "power", "network"}, {}}, // GPU keeps its busiest app's figure and "Bro…"
        {980, {"cpu"}, {}},
    };
    const char* sections[] = {"cpu", "memory", "gpu", "power", "disk", "network"};
    for (const Case& c : cases) {
        for (bool dark : {false, true}) {
            SCOPED_TRACE("width " + std::to_string(c.width) + (dark ? " dark" : " light"));
            appearance.setColorScheme(dark ? platform::ColorScheme::dark : platform::ColorScheme::light);
            test::ViewHost host(engine);
            ASSERT_TRUE(load(host, c.width, 820));
            showSnapshot();
            QImage image = host.render(50);
            std::map<qreal, qreal> rowHeights; // by the row's top
            for (const char* section : sections) {
                QQuickItem* card = named(host.root(), QStringLiteral("card-") + QLatin1String(section));
                ASSERT_TRUE(card) << section;
                QQuickItem* number = named(card, "cardNumber");
                QQuickItem* figures = named(card, "cardFigures");
                ASSERT_TRUE(number && figures) << section;
                const QRectF numberRect = number->mapRectToItem(card, QRectF(0, 0, number->width(), number->height()));
                const QRectF figuresRect =
                    figures->mapRectToItem(card, QRectF(0, 0, figures->width(), figures->height()));
                // Being further right is not enough: the figures must also start above the
                // number's lower edge, or a block placed below and indented would pass as beside.
                const bool beside = figuresRect.left() > numberRect.right() && figuresRect.top() < numberRect.bottom();
                EXPECT_EQ(beside, c.beside.count(section) == 1) << section;
                // One is taken off the distance of 29 for rounding. If the number ends at 100, the
                // figures must start at 128 or later.
                if (beside) EXPECT_GE(figuresRect.left(), numberRect.right() + 29 - 1) << section; // gaps, divider
                // Below the number the figures keep to one row where they read so: the card grows by a line.
                const bool oneRow = figuresRect.height() < 2 * 28;
                // Checked for cards with figures beside the number as well. They are not in the
                // set, so their block must be at least 2 * 28 = 56 tall; one of 55 would count as
                // a single row and fail.
                EXPECT_EQ(oneRow, c.oneRow.count(section) == 1) << section;
                // Cards of one row share its height.
                const qreal top = card->mapToScene(QPointF(0, 0)).y();
                // emplace() keeps the height first stored for a top and tells whether it was new,
                // so every later card of a row is compared with the first one found there.
                auto [row, fresh] = rowHeights.emplace(top, card->height());
                if (!fresh) EXPECT_DOUBLE_EQ(card->height(), row->second) << section;
            }
            // The tops are compared exactly as map keys, so a card sitting a fraction lower than
            // its neighbours would add a third entry and fail here.
            EXPECT_EQ(rowHeights.size(), 2u);
            const QString name = QStringLiteral("%1/overview-cards-%2-%3.png")
                                     .arg(folder, QString::number(c.width), dark ? "dark" : "light");
            EXPECT_TRUE(image.save(name)) << name.toStdString();
        }
    }
    appearance.setColorScheme(platform::ColorScheme::light);
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
}

TEST_F(MainWindowView, turningCardDetailsOffAndOnFadesTheFiguresAndResizesTheNumber) {
    test::MessageCollector messages;
    showSnapshot();
    // Turned on before the load, so the window is built with animations. The clock is made only
    // once the starting values of 1.0 and 30 have been checked.
    appearance.setAnimationsEnabled(true);
    test::pump(30);
    test::ViewHost host(engine);
    ASSERT_TRUE(load(host));
    const int duration = theme.property("curves").toMap()["micro"].toMap()["duration"].toInt();
    ASSERT_GT(duration, 50);
    QQuickItem* card = named(host.root(), "card-cpu");
    ASSERT_TRUE(card);
    QQuickItem* number = named(card, "cardNumber");
    QQuickItem* figures = named(card, "cardFigures");
    ASSERT_TRUE(number && figures);
    EXPECT_EQ(figures->opacity(), 1.0);
    EXPECT_EQ(number->property("size").toReal(), 30);

    test::SteppedAnimations clock;
    rig.settings->set("cardDetails", false);
    // Half-way, both changes must be under way together: the figures partly faded but still shown,
    // and the number between its two sizes. A jump to the final state fails both pairs of bounds.
    clock.step(duration / 2);
    EXPECT_TRUE(figures->isVisible());
    EXPECT_GT(figures->opacity(), 0.05);
    EXPECT_LT(figures->opacity(), 0.95);
    EXPECT_GT(number->property("size").toReal(), 30);
    EXPECT_LT(number->property("size").toReal(), 38);
    // One and a half durations have passed, so the fade is over. The figures must then be hidden
    // outright, not merely transparent, and the number must be at its full 38.
    clock.step(duration);
    EXPECT_FALSE(figures->isVisible());
    EXPECT_EQ(number->property("size").toReal(), 38);

    rig.settings->set("cardDetails", true);
    clock.step(duration / 2);
    // The figures must be shown again while the fade in runs; otherwise their opacity would rise
    // unseen and they would pop in at the end.
    EXPECT_TRUE(figures->isVisible());
    EXPECT_GT(figures->opacity(), 0.05);
    EXPECT_LT(figures->opacity(), 0.95);
    clock.step(duration);
    EXPECT_EQ(figures->opacity(), 1.0);
    EXPECT_EQ(number->property("size").toReal(), 30);
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
}

TEST_F(MainWindowView, theOverviewShowsItsScrollBarAndEachTileOffersShowTopApps) {
    test::MessageCollector messages;
    showSnapshot();
    for (const char* layout : {"cards", "list"}) {
        SCOPED_TRACE(layout);
        rig.settings->set("overviewLayout", layout);
        // A new window for each layout, with the setting already stored, so the test covers
        // opening in that layout and not a switch between the two.
        test::ViewHost host(engine);
        ASSERT_TRUE(load(host));
        QQuickItem* overviewPage = named(host.root(), "page");
        ASSERT_TRUE(overviewPage);
        QObject* overview = nullptr;
        for (QObject* child : host.root()->findChildren<QObject*>())
            if (child->metaObject()->className() == QByteArray("tavrix::app::OverviewModel")) overview = child;
        ASSERT_TRUE(overview);

        // The scroll bar stands beside the page as on every other page, not only while it scrolls.
        const auto bars = test::findItems(overviewPage, [](QQuickItem* item) {
            return item->inherits("QQuickScrollBar") && item->property("orientation").toInt() == Qt::Vertical;
        });
        // The search covers everything inside the page, so a second vertical bar, such as one from
        // a nested list, would fail here.
        ASSERT_EQ(bars.size(), 1);
        EXPECT_EQ(bars.front()->property("policy").toInt(), 2); // ScrollBar.AlwaysOn
        EXPECT_TRUE(bars.front()->isVisible());

        // Each tile tells a screen reader what pressing it does, and its press opens and closes its peek.
        const QString prefix = QLatin1String(layout) == QLatin1String("cards") ? "card-" : "row-";
        for (const char* section : {"cpu", "network"}) {
            QQuickItem* tile = named(host.root(), prefix + QLatin1String(section));
            ASSERT_TRUE(tile) << section;
            // Asks for the interface that a screen reader would use. Qt keeps it in a cache of its
            // own, so it is not deleted here.
            QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(tile);
            ASSERT_TRUE(a11y && a11y->actionInterface()) << section;
            EXPECT_EQ(a11y->text(QAccessible::Description), "Show top apps") << section;
            const QString press = QAccessibleActionInterface::pressAction();
            ASSERT_TRUE(a11y->actionInterface()->actionNames().contains(press)) << section;
            // Presses through accessibility and not with the mouse, twice in a row: the first
            // press must open this tile's peek and the second must close it, as two clicks would.
            a11y->actionInterface()->doAction(press);
            test::pump(30);
            EXPECT_EQ(overview->property("peek").toString(), section);
            a11y->actionInterface()->doAction(press);
            test::pump(30);
            EXPECT_EQ(overview->property("peek").toString(), "");
        }
    }
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
}

TEST_F(MainWindowView, rendersTheOverviewAndNavigationInBothAppearances) {
    const QString folder = test::screenshotFolder() + QStringLiteral("/main-window");
    QDir().mkpath(folder);
    test::MessageCollector messages;
    struct Shot {
        const char* name;
        bool snapshot;
        const char* layout;
        bool details;
        const char* peek;
        int width;
    };
    // The loading shot has to stay first. The shots share the rig's monitor, and once a snapshot
    // has been applied the windows made later would show its figures as well.
    const Shot shots[] = {
        {"loading", false, "cards", true, "", 1180},
        {"overview-cards", true, "cards", true, "", 1180},
        {"overview-cards-nodetails", true, "cards", false, "", 1180},
        {"overview-list", true, "list", true, "", 1180},
        {"peek-cards", true, "cards", true, "card-memory", 1180},
        {"peek-list", true, "list", true, "row-cpu", 1180},
        {"sidebar-narrow", true, "cards", true, "", 980},
    };
    for (const Shot& shot : shots) {
        rig.settings->set("overviewLayout", shot.layout);
        rig.settings->set("cardDetails", shot.details);
        if (shot.snapshot) showSnapshot();
        test::ViewHost host(engine);
        ASSERT_TRUE(load(host, shot.width, 820));
        // An empty name means that the shot has no peek. Otherwise the tile is clicked once,
        // before both pictures, so light and dark show the same open peek.
        if (*shot.peek) click(host.window(), named(host.root(), QString::fromLatin1(shot.peek)));
        for (bool dark : {false, true}) {
            appearance.setColorScheme(dark ? platform::ColorScheme::dark : platform::ColorScheme::light);
            test::pump(30);
            QImage image = host.render(100);
            ASSERT_FALSE(image.isNull());
            QString name =
                QStringLiteral("%1/%2-%3.png")
                    .arg(folder, QLatin1String(shot.name), dark ? QStringLiteral("dark") : QStringLiteral("light"));
            // Saved as, for example, peek-list-light.png and peek-list-dark.png. The pictures are
            // not compared with anything: the test fails on an empty image, a failed save or a
            // collected message.
            EXPECT_TRUE(image.save(name)) << name.toStdString();
        }
        // Goes back to light, so that the next window loads in light and the dark picture is again
        // reached by a change while it is open.
        appearance.setColorScheme(platform::ColorScheme::light);
    }
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
}
