/*
 * Checks the tab strip on two levels: the sizing rules are called directly with plain numbers,
 * then the real QML strip is loaded into a window and driven by clicks, pointer moves and property
 * writes. The view tests build their scene from one QML template whose root item owns the current
 * page and is tied to the strip in both directions, so a test can read a click from the root or
 * push a change in from outside. Animations are off, so positions can be compared exactly after a
 * short pump. The last test saves images in both colour schemes.
 */
#include "Controls/TopTabsRules.hpp"
#include "Dropdown/UiDriver.hpp"
#include "QmlHarness.hpp"
#include "QmlSetup.hpp"
#include "Support/FakeAppearance.hpp"
#include "Support/ViewRig.hpp"
#include "Theme.hpp"

#include <QDir>
#include <QMouseEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::app;

namespace {

// The first three flags are the inputs; shows and padding are the results expected from them.
struct TitleCase {
    bool stripTitles, compact, on;
    bool shows;
    int padding;
};

void click(QQuickWindow* window, QQuickItem* item) {
    test::pressAndRelease(window, test::centreOf(item));
    test::pump(20);
}

class TopTabsView : public ::testing::Test, public test::ViewRig {
protected:
    // Without animations the lens jumps to its place, which the exact comparisons of x and width
    // below depend on.
    void SetUp() override { appearance.setAnimationsEnabled(false); }
    void TearDown() override { Theme::setShared(nullptr); }
};

// %1 is the width, %2 the compact flag and %3 the section list. A compact strip fills its parent,
// while a full one takes its implicit width, capped by the parent. The selection is bound to the
// root's page and written back to it on change, so both directions of the link are exercised.
const QByteArray kStrip = R"(
import QtQuick
import Tavrix.UI
Item {
    property alias tabs: tabs
    property string page: "overview"
    width: %1
    height: 40
    TopTabs {
        id: tabs
        anchors.centerIn: parent
        width: compact ? parent.width : Math.min(implicitWidth, parent.width)
        compact: %2
        sections: %3
        selection: parent.page
        onSelectionChanged: parent.page = selection
    }
}
)";

QByteArray strip(int width, bool compact, const char* sections) {
    // Each arg() call replaces the lowest numbered marker still left, so the calls must stay in
    // the order width, compact, sections.
    return QString::fromUtf8(kStrip).arg(width).arg(compact ? "true" : "false").arg(sections).toUtf8();
}

constexpr const char* kAllSections =
    R"(["overview", "cpu", "memory", "gpu", "power", "disk", "network", "sound", "bluetooth", "insights"])";

} // namespace

TEST(TopTabs, titleAndPaddingFollowTheStripsModeAndTheTabOnTable) {
    const TitleCase cases[] = {
        {true, false, false, true, 9},   {true, false, true, true, 9},     // titled full strip: every title
        {false, false, true, false, 10}, {false, false, false, false, 10}, // icons-only full strip: none
        {false, true, true, true, 9},    {false, true, false, false, 4},   // compact: only the tab that is on
        {true, true, false, true, 9},
    };
    for (const TitleCase& c : cases) {
        bool shows = TopTabsRules::showsTitle(c.stripTitles, c.compact, c.on);
        EXPECT_EQ(shows, c.shows) << c.stripTitles << c.compact << c.on;
        // Padding is fed the title result just computed, not the table's, so a wrong title rule
        // can show up in both checks.
        EXPECT_EQ(TopTabsRules::padding(shows, c.compact), c.padding) << c.stripTitles << c.compact << c.on;
    }
    // An exact fit counts as fitting: 700 in 700 keeps the titles and 701 loses them.
    EXPECT_TRUE(TopTabsRules::stripShowsTitles(false, 700, 700));
    EXPECT_FALSE(TopTabsRules::stripShowsTitles(false, 701, 700));
    EXPECT_FALSE(TopTabsRules::stripShowsTitles(true, 100, 700)); // a compact strip is never titled whole
    // Eight tabs share what the tab that is on leaves: (400 - 80 - 8 * 2) / 8 = 38, never below their own 19.
    EXPECT_DOUBLE_EQ(TopTabsRules::compactShare(400, 80, 9, 2, 19), 38);
    // Here the even share would be (100 - 80 - 8 * 2) / 8 = 0.5, so the lower limit of 19 takes
    // over.
    EXPECT_DOUBLE_EQ(TopTabsRules::compactShare(100, 80, 9, 2, 19), 19);
}

TEST_F(TopTabsView, aClickWritesTheSelectionAndAnOutsideChangeMovesTheLens) {
    test::MessageCollector messages;
    test::ViewHost host(engine);
    // At 1100 the strip has room for the titles of all ten sections, which the showsTitles check
    // below confirms.
    ASSERT_TRUE(host.loadText(strip(1100, false, kAllSections)));
    host.render(50);
    auto* tabs = host.root()->property("tabs").value<QQuickItem*>();
    QQuickItem* lens = test::findItem(tabs, "lens");
    ASSERT_TRUE(lens);
    EXPECT_TRUE(tabs->property("showsTitles").toBool());

    QQuickItem* memory = test::findItem(tabs, "tab-memory");
    click(host.window(), memory);
    EXPECT_EQ(host.root()->property("page").toString(), "memory");
    test::pump(50);
    EXPECT_DOUBLE_EQ(lens->width(), memory->width());
    EXPECT_DOUBLE_EQ(lens->x(), memory->x() + 3);
    EXPECT_TRUE(memory->property("on").toBool());

    // A change made elsewhere (a shortcut, the stored page) moves the lens like a click.
    host.root()->setProperty("page", "network");
    test::pump(50);
    QQuickItem* network = test::findItem(tabs, "tab-network");
    // The strip's lens property holds the id of a section; the item found by the object name
    // "lens" is the moving shape itself. Both have to agree on the new page.
    EXPECT_EQ(tabs->property("lens").toString(), "network");
    EXPECT_DOUBLE_EQ(lens->x(), network->x() + 3);
    EXPECT_TRUE(network->property("on").toBool());
    EXPECT_FALSE(memory->property("on").toBool());
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
}

TEST_F(TopTabsView, theCompactTitleFollowsTheLensWhileThePointerRestsOnTheStrip) {
    test::ViewHost host(engine);
    ASSERT_TRUE(host.loadText(strip(400, true, kAllSections)));
    host.render(50);
    auto* tabs = host.root()->property("tabs").value<QQuickItem*>();
    QQuickItem* overview = test::findItem(tabs, "tab-overview");
    QQuickItem* cpu = test::findItem(tabs, "tab-cpu");
    ASSERT_TRUE(overview && cpu);
    ASSERT_TRUE(overview->property("showsTitle").toBool());

    // The pointer comes onto the strip, presses the CPU tab and stays there.
    QTest::mouseMove(host.window(), test::centreOf(cpu).toPoint());
    test::pump(20);
    ASSERT_TRUE(test::press(cpu));
    test::pump(50);
    EXPECT_EQ(host.root()->property("page").toString(), "cpu");
    EXPECT_TRUE(cpu->property("showsTitle").toBool());
    EXPECT_FALSE(overview->property("showsTitle").toBool());
    QQuickItem* lens = test::findItem(tabs, "lens");
    EXPECT_DOUBLE_EQ(lens->x(), cpu->x() + 3);
    EXPECT_DOUBLE_EQ(lens->width(), cpu->width());
}

TEST_F(TopTabsView, aNarrowFullStripDropsEveryTitleAndTheCompactOneKeepsOnlyTheCurrent) {
    test::MessageCollector messages;
    test::ViewHost wide(engine);
    ASSERT_TRUE(wide.loadText(strip(1100, false, kAllSections)));
    wide.render(50);
    auto* tabs = wide.root()->property("tabs").value<QQuickItem*>();
    const double titled = tabs->property("titledWidth").toDouble();
    // Equality shows that the strip took its full titled width and was not cut by its 1100 wide
    // parent, so the measured value can serve as the limit for the next host.
    EXPECT_DOUBLE_EQ(tabs->width(), titled);

    test::ViewHost narrow(engine);
    // The width is derived from the measured one, so the test does not depend on the font: 20 less
    // than the titled width is too narrow on any machine.
    ASSERT_TRUE(narrow.loadText(strip(int(titled) - 20, false, kAllSections)));
    narrow.render(50);
    tabs = narrow.root()->property("tabs").value<QQuickItem*>();
    EXPECT_FALSE(tabs->property("showsTitles").toBool());
    // The first, second and last tab stand for the rest. With titles gone they take the icons-only
    // padding of 10 from the rules.
    for (const char* name : {"tab-overview", "tab-cpu", "tab-insights"}) {
        QQuickItem* tab = test::findItem(tabs, QString::fromLatin1(name));
        EXPECT_FALSE(tab->property("showsTitle").toBool()) << name;
        EXPECT_EQ(tab->property("sidePadding").toInt(), 10) << name;
    }

    test::ViewHost compact(engine);
    // Nine tabs in 360: the one that is on keeps its title and the other eight divide what is
    // left.
    ASSERT_TRUE(compact.loadText(strip(360, true, R"(["overview", "cpu", "memory", "gpu", "power", "disk",
                                                      "network", "sound", "bluetooth"])")));
    compact.render(50);
    tabs = compact.root()->property("tabs").value<QQuickItem*>();
    QQuickItem* on = test::findItem(tabs, "tab-overview");
    EXPECT_TRUE(on->property("showsTitle").toBool());
    EXPECT_EQ(on->property("sidePadding").toInt(), 9);
    QQuickItem* cpu = test::findItem(tabs, "tab-cpu");
    QQuickItem* bluetooth = test::findItem(tabs, "tab-bluetooth");
    EXPECT_FALSE(cpu->property("showsTitle").toBool());
    // Equal widths show that the leftover is split evenly, whatever the icon. Being wider than the
    // natural width shows that the tabs were stretched and did not merely fall back to their least
    // size.
    EXPECT_DOUBLE_EQ(cpu->width(), bluetooth->width());
    EXPECT_GT(cpu->width(), cpu->property("naturalWidth").toDouble());
    EXPECT_NEAR(bluetooth->x() + bluetooth->width() + 6, tabs->width(), 0.5); // the others fill the strip
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
}

TEST_F(TopTabsView, rendersFullNarrowAndCompactInBothAppearances) {
    const QString folder = test::screenshotFolder() + QStringLiteral("/main-window");
    // QImage::save does not create folders, so the path has to exist before the first image is
    // written. mkpath also succeeds when it is already there.
    QDir().mkpath(folder);
    test::MessageCollector messages;
    struct Shot {
        const char* name;
        int width;
        bool compact;
        const char* sections;
    };
    const Shot shots[] = {
        {"toptabs", 1000, false, kAllSections},
        {"toptabs-narrow", 560, false, kAllSections},
        {"toptabs-compact", 360, true, R"(["overview", "cpu", "memory", "gpu", "power", "disk", "network",
                                           "sound", "bluetooth"])"},
    };
    for (const Shot& shot : shots) {
        test::ViewHost host(engine);
        ASSERT_TRUE(host.loadText(strip(shot.width, shot.compact, shot.sections)));
        // Set after loading, so the images show a strip that has moved from its initial "overview"
        // to another tab.
        host.root()->setProperty("page", "cpu");
        // The same host is kept for both schemes, so the second image also shows that a live strip
        // takes on new colours without being reloaded.
        for (bool dark : {false, true}) {
            appearance.setColorScheme(dark ? platform::ColorScheme::dark : platform::ColorScheme::light);
            test::pump(20);
            QImage image = host.render(100);
            ASSERT_FALSE(image.isNull());
            QString name =
                QStringLiteral("%1/%2-%3.png")
                    .arg(folder, QLatin1String(shot.name), dark ? QStringLiteral("dark") : QStringLiteral("light"));
            EXPECT_TRUE(image.save(name)) << name.toStdString();
        }
    }
    // The collector lives through the whole loop, so a QML message from any of the shots fails the
    // test here.
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
}
