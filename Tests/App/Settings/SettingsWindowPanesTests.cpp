/*
 * Checks the settings window pane by pane, and the rules behind the panes. The window tests build
 * a SettingsWindowRig, usually store settingsTab to pick the pane, open a host, find items by
 * object name and click them, then compare stored settings, counters in the rig and item
 * properties. Table tests call the rules directly, without a window. The login backend,
 * StoreStatus and the shared Updater outlive a single test, so tests that set them put them back
 * at the end. Events are pumped or a frame rendered where a change needs time to reach the items.
 */
#include "Dropdown/UiDriver.hpp"
#include "Fixtures.hpp"
#include "Model/StoreStatus.hpp"
#include "Settings/AlertGroup.hpp"
#include "Settings/AlertsPaneModel.hpp"
#include "Settings/BuildInfo.hpp"
#include "Settings/CardOrder.hpp"
#include "Settings/HistorySize.hpp"
#include "Settings/MenuBarPreview.hpp"
#include "Settings/NotchPaneRules.hpp"
#include "Settings/SettingsWindowRig.hpp"
#include "Support/FakeLoginItem.hpp"
#include "Support/FakeUpdateFramework.hpp"
#include "Support/VirtualClock.hpp"
#include "TavrixKit/Platform/Linux/LinuxLoginItem.hpp"
#include "TestSettings.hpp"
#include "Updates/Updater.hpp"

#include <QPointer>

#include <QDir>
#include <QTest>

#include <QAccessible>
#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include <thread>

using namespace tavrix;
using namespace tavrix::app;

namespace {

/// The first text item under `root` that shows exactly `text`.
QQuickItem* textItem(QQuickItem* root, const QString& text) {
    // Searches depth first in child order and never tests the root itself. The check for
    // QQuickText passes over controls that also have a text property, such as a button around its
    // label. Returns null when nothing matches.
    for (QQuickItem* child : root->childItems()) {
        if (child->isVisible() && child->property("text").toString() == text && child->inherits("QQuickText"))
            return child;
        if (QQuickItem* found = textItem(child, text)) return found;
    }
    return nullptr;
}

// Sends a press, twelve small moves and a release straight to the window. The start point is fixed
// in scene coordinates, so the path stays the same even when the item moves under the pointer. A
// negative dy drags upwards.
void drag(test::ViewHost& host, QQuickItem* item, double dy) {
    QQuickWindow* w = host.window();
    QPointF p = item->mapToScene(QPointF(item->width() / 3, item->height() / 2));
    QMouseEvent press(QEvent::MouseButtonPress, p, w->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    const int steps = 12;
    for (int i = 1; i <= steps; ++i) {
        // Each step covers a twelfth of the way, about 3.3 points for a drag of 40, with events
        // pumped in between so the handler sees a movement and not one jump.
        QPointF q = p + QPointF(0, dy * i / steps);
        // A move event names no button as changed but lists the left one as held; without the held
        // button it would be a hover and not a drag.
        QMouseEvent move(QEvent::MouseMove, q, w->mapToGlobal(q), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &move);
        test::pump(5);
    }
    QPointF end = p + QPointF(0, dy);
    QMouseEvent release(QEvent::MouseButtonRelease, end, w->mapToGlobal(end), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
    test::pump(30);
}

// The fallback text tells a key that was never written from one stored as empty.
std::string stored(test::SettingsWindowRig& rig, const char* key) {
    return rig.rig.settings->text(key, "<absent>");
}

} // namespace

TEST(SettingsWindowGeneral, openAtLoginWritesAndRemovesTheAutostartEntry) {
    test::SettingsWindowRig rig;
    platform::LinuxLoginItem item(rig.folder / "autostart", "/opt/tavrix/tavrix");
    // The job runs on another thread, as in the app, but is joined at once. The file is therefore
    // written before the click's handler goes on, and the pump is left to bring the result to the
    // switch.
    LoginItemSwitch::setBackend(&item, [](std::function<void()> job) { std::thread(std::move(job)).join(); });
    auto host = rig.open();
    ASSERT_TRUE(host);
    host->render(50);
    QQuickItem* toggle = rig.find(*host, "openAtLoginSwitch");
    ASSERT_TRUE(toggle);
    rig.click(*host, toggle);
    test::pump(30);
    EXPECT_TRUE(std::filesystem::exists(item.file()));
    EXPECT_TRUE(toggle->property("checked").toBool());
    rig.click(*host, toggle);
    test::pump(30);
    EXPECT_FALSE(std::filesystem::exists(item.file()));
    EXPECT_FALSE(toggle->property("checked").toBool());

    // While the entry is being written the switch stays where it was put.
    {
        std::function<void()> held;
        // Keeps the job without running it, which freezes the request halfway until held() is
        // called.
        LoginItemSwitch::setBackend(&item, [&held](std::function<void()> job) { held = std::move(job); });
        rig.click(*host, toggle);
        test::pump(30);
        ASSERT_TRUE(held);
        // The entry has not been written yet, so the switch is showing the request and not the
        // file.
        EXPECT_TRUE(toggle->property("checked").toBool());
        held();
        test::pump(30);
        EXPECT_TRUE(toggle->property("checked").toBool());
        EXPECT_TRUE(std::filesystem::exists(item.file()));
    }

    // A login item that refuses: the switch goes back off.
    platform::FakeLoginItem refusing;
    refusing.refuse = true;
    LoginItemSwitch::setBackend(&refusing, [](std::function<void()> job) { job(); });
    auto again = rig.open();
    again->render(30);
    QQuickItem* second = rig.find(*again, "openAtLoginSwitch");
    rig.click(*again, second);
    test::pump(30);
    // Exactly one: setting the switch back after the refusal must not count as another flip and
    // send a second request.
    EXPECT_EQ(refusing.requests.load(), 1);
    EXPECT_FALSE(second->property("checked").toBool());
    // The backends are locals of this test, so the shared pointer is cleared once the login part
    // is over.
    LoginItemSwitch::setBackend(nullptr, {});

    // Refresh speed: 5 s stores the integer 5; a stored 3 selects nothing.
    rig.click(*again, textItem(again->window()->contentItem(), "5 s"));
    auto value = rig.rig.settings->value("refreshSeconds");
    // The type counts, not just the value: a stored string "5" or a floating 5.0 would fail here.
    ASSERT_TRUE(value && value->is_number_integer());
    EXPECT_EQ(value->get<int>(), 5);
    rig.rig.settings->set("refreshSeconds", 3);
    // An index of -1 means no segment is chosen, so a value the control does not offer is not
    // shown as a neighbouring one.
    EXPECT_EQ(rig.find(*again, "refreshSpeed")->property("selectedIndex").toInt(), -1);
}

TEST(SettingsWindowAppearance, darkThemeAndCardOrder) {
    test::SettingsWindowRig rig;
    rig.rig.settings->set("settingsTab", "appearance");
    auto host = rig.open();
    ASSERT_TRUE(host);
    host->render(50);
    EXPECT_FALSE(rig.theme.dark());
    rig.click(*host, textItem(host->window()->contentItem(), "Dark"));
    EXPECT_EQ(stored(rig, "theme"), "dark");
    EXPECT_TRUE(rig.theme.dark());
    rig.click(*host, textItem(host->window()->contentItem(), "System"));
    // "System" follows the rig's platform scheme, which is light as the first check shows, so the
    // theme leaves dark again.
    EXPECT_FALSE(rig.theme.dark());

    rig.click(*host, rig.find(*host, "navigationTopTabs"));
    EXPECT_EQ(stored(rig, "navigation"), "topTabs");

    // Drag Memory 40 points up, above CPU.
    QQuickItem* memory = rig.find(*host, "cardRow_memory");
    ASSERT_TRUE(memory);
    // Memory stands at index 1. A drag of 40 is one whole row, so it ends at index 0 and CPU moves
    // down to 1.
    drag(*host, memory, -40);
    EXPECT_EQ(stored(rig, "overviewCardOrder"), "memory,cpu,gpu,power,disk,network");
}

TEST(SettingsWindowCards, dragStepsRoundHalvesAwayAndStayInTheList) {
    // The cases fit a row step of 40 points. 19 / 40 is 0.475 and stays, 20 / 40 is 0.5 and moves
    // one row, 61 / 40 is 1.525 and moves two. Going up, -20 rounds away from zero to -1. The
    // target is held between 0 and 5.
    struct Case {
        int start;
        double dy;
        int target;
    } cases[] = {{1, 19, 1}, {1, 20, 2}, {1, 61, 3}, {0, -500, 0}, {5, 300, 5}, {3, -20, 2}, {3, -19, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(CardOrder::dragTarget(c.start, c.dy, 6), c.target) << c.start << " " << c.dy;
    CardOrder order;
    const QStringList rows{"cpu", "memory", "gpu", "power", "disk", "network"};
    // An empty list means there is no move to make, so a caller can tell that nothing needs
    // writing.
    EXPECT_TRUE(order.moved(rows, "cpu", -1).isEmpty());
    EXPECT_TRUE(order.moved(rows, "network", 1).isEmpty());
    EXPECT_EQ(order.moved(rows, "memory", -1).join(","), "memory,cpu,gpu,power,disk,network");
}

TEST(SettingsWindowCards, moveUpAndDownActionsReorderAndStopAtTheEnds) {
    test::SettingsWindowRig rig;
    rig.rig.settings->set("settingsTab", "appearance");
    auto host = rig.open();
    ASSERT_TRUE(host);
    host->render(50);
    // An ASSERT inside the lambda leaves the lambda and not the test, so the remaining calls still
    // run after a failure.
    auto act = [&](const char* page, const QString& action) {
        QQuickItem* row = rig.find(*host, QStringLiteral("cardRow_") + QLatin1String(page));
        EXPECT_TRUE(row) << page;
        if (!row) return;
        QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(row);
        ASSERT_TRUE(a11y && a11y->actionInterface()) << page;
        EXPECT_TRUE(a11y->actionInterface()->actionNames().contains(action)) << page;
        a11y->actionInterface()->doAction(action);
        test::pump(20);
    };
    // The accessible scroll actions stand for moving a card up and down, which gives the same
    // reordering without a drag.
    const QString up = QAccessibleActionInterface::scrollUpAction();
    const QString down = QAccessibleActionInterface::scrollDownAction();
    // At the ends nothing moves and nothing is written.
    act("cpu", up);
    act("network", down);
    // The key is still absent, so a move that goes nowhere does not freeze the default order into
    // the settings either.
    EXPECT_EQ(stored(rig, "overviewCardOrder"), "<absent>");
    act("memory", up);
    EXPECT_EQ(stored(rig, "overviewCardOrder"), "memory,cpu,gpu,power,disk,network");
    act("memory", down);
    act("memory", down);
    // Memory was first, before CPU. One step down puts it after CPU, the next one after GPU.
    EXPECT_EQ(stored(rig, "overviewCardOrder"), "cpu,gpu,memory,power,disk,network");
    // A hand-edited repeat is read once; the move writes each page once.
    rig.rig.settings->set("overviewCardOrder", "gpu,gpu,cpu");
    test::pump(20);
    act("cpu", up);
    // "gpu,gpu,cpu" reads as gpu, cpu, followed by the missing pages in their default order.
    // Moving cpu up then swaps the first two.
    EXPECT_EQ(stored(rig, "overviewCardOrder"), "cpu,gpu,memory,power,disk,network");
}

TEST(SettingsWindowMenuBar, compactModeDimsRowsAndItsNoticeTurnsItOff) {
    test::SettingsWindowRig rig;
    rig.rig.settings->set("settingsTab", "menuBar");
    auto host = rig.open();
    ASSERT_TRUE(host);
    host->render(50);
    rig.click(*host, rig.find(*host, "compactModeSwitch"));
    EXPECT_EQ(stored(rig, "menuBarStyle"), "compact");
    // Changing the style asks for one new layout of the menu bar, not one for each item in it.
    EXPECT_EQ(rig.layouts, 1);
    QQuickItem* row = rig.find(*host, "itemRow_cpu");
    ASSERT_TRUE(row);
    EXPECT_TRUE(rig.rig.settings->boolean("menuBar.cpu", true));
    // In compact mode a click on the row opens the explanation and leaves the item's own setting
    // alone.
    rig.click(*host, row);
    EXPECT_TRUE(row->property("explaining").toBool());
    EXPECT_TRUE(rig.rig.settings->boolean("menuBar.cpu", true)); // the tap changed nothing
    QQuickItem* button = rig.find(*host, "noticeButton");
    ASSERT_TRUE(button);
    rig.click(*host, button);
    EXPECT_EQ(stored(rig, "menuBarStyle"), "detailed");
    EXPECT_FALSE(row->property("explaining").toBool());
    EXPECT_FALSE(row->property("when").toBool());

    // The lower rows' notice opens where its button can be reached: inside the window, above the row when
    // there is no room under it.
    for (const char* name : {"itemRow_power", "labelsRow"}) {
        SCOPED_TRACE(name);
        // The button pressed in the previous pass turned compact mode off, so each pass has to
        // turn it on again.
        rig.rig.settings->set("menuBarStyle", "compact");
        // The window is fitted again because the rows near the bottom have to be on screen to be
        // clicked.
        test::SettingsWindowRig::fit(*host);
        host->render(50);
        QQuickItem* lower = rig.find(*host, name);
        ASSERT_TRUE(lower);
        rig.click(*host, lower);
        ASSERT_TRUE(lower->property("explaining").toBool());
        host->render(50);
        // Several rows may hold a button of this name, so the visible ones are gathered; one at
        // most may be open at a time, and here exactly one must be.
        const auto shown = test::findItems(host->window()->contentItem(), [](QQuickItem* item) {
            return item->objectName() == "noticeButton" && item->isVisible();
        });
        ASSERT_EQ(shown.size(), 1);
        rig.click(*host, shown[0]);
        EXPECT_EQ(stored(rig, "menuBarStyle"), "detailed");
    }
}

TEST(SettingsWindowNotch, chipsKeepOneToThreeStatsAndSwitchesLayTheNotchOut) {
    test::SettingsWindowRig rig(true);
    rig.rig.settings->set("settingsTab", "notch");
    auto host = rig.open();
    ASSERT_TRUE(host);
    host->render(50);
    {
        // The chips are equal columns of at least 110 points sharing the width, each holding its whole name.
        const auto chips = test::findItems(host->window()->contentItem(),
                                           [](QQuickItem* item) { return item->objectName().startsWith("chip_"); });
        ASSERT_GE(chips.size(), 6);
        const QQuickItem* flow = chips[0]->parentItem();
        for (QQuickItem* chip : chips) {
            SCOPED_TRACE(chip->objectName().toStdString());
            EXPECT_GE(chip->width(), 110);
            EXPECT_EQ(chip->width(), chips[0]->width());
            // The chip's content row has to end at least 8 points before the right edge, which
            // shows that the name is not cut off.
            for (QQuickItem* part : chip->childItems())
                if (part->inherits("QQuickRow")) EXPECT_LE(part->x() + part->width(), chip->width() - 8);
        }
        // Solves n * w + 8 * (n - 1) = W for n, with 8 points between columns. For example, three
        // chips of 110 need 346, and (346 + 8) / (110 + 8) gives 3 again.
        const int columns = static_cast<int>((flow->width() + 8) / (chips[0]->width() + 8));
        // With the column count known, chips and gaps together must fill the width to within half
        // a point.
        EXPECT_NEAR(columns * chips[0]->width() + 8 * (columns - 1), flow->width(), 0.5);
    }
    // The default list already has three stats (cpu, memory, battery), so a chip outside it is
    // disabled until one is taken out.
    EXPECT_FALSE(rig.find(*host, "chip_gpu")->isEnabled());
    rig.click(*host, rig.find(*host, "chip_memory"));
    EXPECT_EQ(stored(rig, "notchHomeStats"), "cpu,battery");
    EXPECT_TRUE(rig.find(*host, "chip_gpu")->isEnabled());
    rig.click(*host, rig.find(*host, "chip_gpu"));
    // A newly chosen stat goes to the end of the list, not to its place among the chips.
    EXPECT_EQ(stored(rig, "notchHomeStats"), "cpu,battery,gpu");
    EXPECT_EQ(rig.layouts, 0); // the Home list is read by the notch itself
    rig.click(*host, rig.find(*host, "notchPeekSwitch"));
    EXPECT_FALSE(rig.rig.settings->boolean("notchPeek", true));
    // The peek switch asks for a new layout, unlike the chips above, so the counter goes from 0 to
    // 1 here.
    EXPECT_EQ(rig.layouts, 1);
}

TEST(SettingsWindowNotch, theShowAsControlStandsInItsRowWhateverTheStoredStyle) {
    for (const char* style : {"gauges", "numbers"}) {
        SCOPED_TRACE(style);
        test::SettingsWindowRig rig(true);
        rig.rig.settings->set("settingsTab", "notch");
        rig.rig.settings->set("notchStyle", style);
        auto host = rig.open();
        ASSERT_TRUE(host);
        host->render(50);
        // Fitting changes the window's size, so another frame is rendered before positions are
        // read.
        test::SettingsWindowRig::fit(*host);
        host->render(50);
        QQuickItem* row = rig.find(*host, "notchStyleRow");
        QQuickItem* control = rig.find(*host, "notchStyle");
        ASSERT_TRUE(row && control);
        // The control's box is put into the row's coordinates, so the checks hold wherever the row
        // stands in the pane.
        const QRectF inRow = control->mapRectToItem(row, QRectF(0, 0, control->width(), control->height()));
        EXPECT_GE(inRow.top(), 0);
        EXPECT_LE(inRow.bottom(), row->height());
        // The height limit catches a control that has wrapped below its title and stretched the
        // row.
        EXPECT_LE(row->height(), 60);
        const auto segments =
            test::findItems(control, [](QQuickItem* item) { return item->inherits("QQuickAbstractButton"); });
        ASSERT_EQ(segments.size(), 2);
        const bool gauges = std::string(style) == "gauges";
        // Clicks the segment that is not stored: with "gauges" stored the first one is pressed and
        // "numbers" is written, and the other way round. Clicking the current one would change
        // nothing.
        rig.click(*host, segments[gauges ? 0 : 1]);
        EXPECT_EQ(stored(rig, "notchStyle"), gauges ? "numbers" : "gauges");
    }
}

namespace {

/// The Home preview's figures, left to right: each stat with the value it shows.
std::vector<std::pair<QString, QString>> homeFigures(QQuickItem* preview) {
    // The walk gathers figures in the order of the item tree, which need not be the order on
    // screen, hence the sort by x. As x is relative to the parent, this relies on the figures
    // standing side by side in one parent.
    std::vector<QQuickItem*> items;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (item->objectName().startsWith("homeFigure_")) items.push_back(item);
        for (QQuickItem* child : item->childItems())
            walk(child);
    };
    walk(preview);
    std::sort(items.begin(), items.end(), [](QQuickItem* a, QQuickItem* b) { return a->x() < b->x(); });
    std::vector<std::pair<QString, QString>> out;
    for (QQuickItem* item : items) {
        QString value;
        // The model is a plain QObject and not an item, so it appears in children() and not in
        // childItems(). It is found by its full class name; if that changes, the value stays empty
        // and the test's check for empty values fails.
        for (QObject* child : item->children())
            if (child->metaObject()->className() == QByteArray("tavrix::app::StatFigureModel"))
                value = child->property("value").toString();
        out.emplace_back(item->property("stat").toString(), value);
    }
    return out;
}

} // namespace

TEST(SettingsWindowNotch, theHomePreviewShowsTheStoredListWithRepeatsAndFollowsTheLiveSnapshot) {
    test::SettingsWindowRig rig(true);
    rig.rig.settings->set("settingsTab", "notch");
    LiveSnapshot snapshot = test::fixtureSnapshot();
    // Applied before the window opens, so the figures have readings to show from the start.
    rig.rig.monitor->apply(snapshot);
    auto host = rig.open();
    ASSERT_TRUE(host);
    host->render(50);
    QQuickItem* preview = rig.find(*host, "homePreview");
    ASSERT_TRUE(preview);

    // An unreadable list falls back to cpu, memory and battery, and a list of four is cut after
    // the third name.
    struct Case {
        const char* stored;
        std::vector<QString> shown;
    } cases[] = {
        {"memory,cpu,memory", {"memory", "cpu", "memory"}}, // stored order, repeats kept
        {"battery,cpu", {"battery", "cpu"}},
        {"nonsense,,", {"cpu", "memory", "battery"}},
        {"gpu,disk,cpu,memory", {"gpu", "disk", "cpu"}},
    };
    for (const Case& c : cases) {
        rig.rig.settings->set("notchHomeStats", c.stored);
        test::pump(30);
        const auto figures = homeFigures(preview);
        std::vector<QString> stats;
        for (const auto& f : figures) {
            stats.push_back(f.first);
            // A lone en dash is what a figure shows without a reading, so it must not appear while
            // the fixture has data.
            EXPECT_NE(f.second, QString::fromUtf8("\u2013")) << c.stored << " " << f.first.toStdString();
            EXPECT_FALSE(f.second.isEmpty()) << c.stored << " " << f.first.toStdString();
        }
        EXPECT_EQ(stats, c.shown) << c.stored;
    }

    // A new sample reaches the figures.
    rig.rig.settings->set("notchHomeStats", "cpu");
    test::pump(30);
    const QString before = homeFigures(preview).at(0).second;
    // A large change in CPU load, so the rounded text of the figure has to change as well.
    snapshot.cpu->user = 0.7;
    rig.rig.monitor->apply(snapshot);
    test::pump(30);
    EXPECT_NE(homeFigures(preview).at(0).second, before);

    // The strip beside the notch draws from the same monitor: its wings have content.
    QQuickItem* sides = rig.find(*host, "sidesPreview");
    ASSERT_TRUE(sides);
    QQuickItem* rest = rig.find(*host, "restStrip");
    ASSERT_TRUE(rest);
    // Compares the object itself: the strip must share the rig's monitor and not hold another one
    // with equal values.
    EXPECT_EQ(rest->property("monitor").value<QObject*>(), rig.rig.monitor.get());
    // The left figure stands left of the gap, the right one right of it.
    QQuickItem* strip = rest->parentItem();
    EXPECT_EQ(rest->width(), strip->width());
    QQuickItem* left = rig.find(*host, "restLeft");
    ASSERT_TRUE(left);
    // The gap in the middle is 150 wide and centred. On a strip of 400 the left figure must end by
    // (400 - 150) / 2 = 125, with one point allowed for rounding.
    EXPECT_LT(left->mapToItem(strip, QPointF(left->width(), 0)).x(), (strip->width() - 150) / 2 + 1);
}

TEST(SettingsWindowNotch, rulesForChipsSidesAndWidths) {
    auto settings = makeMemorySettingsStore(SettingsMap{{"notchHomeStats", "cpu"}});
    // Taking out the last stat is refused with an empty result, so the list cannot become empty.
    EXPECT_FALSE(NotchPaneRules::toggle(*settings, NotchStat::cpu));
    settings->set("notchHomeStats", "nonsense,,");
    // The unreadable list counts as the default three, and taking battery out of those leaves cpu
    // and memory.
    EXPECT_EQ(NotchPaneRules::toggle(*settings, NotchStat::battery), "cpu,memory");
    settings->set("notchHomeStats", "gpu,disk,cpu,memory");
    // Four stored names are cut to gpu, disk and cpu first. Taking out disk leaves two, and memory
    // does not come back from fourth place.
    EXPECT_EQ(NotchPaneRules::toggle(*settings, NotchStat::disk), "gpu,cpu");
    // Battery is not among the three in use and there is no room for a fourth, so the toggle is
    // refused.
    EXPECT_FALSE(NotchPaneRules::toggle(*settings, NotchStat::battery));

    auto titles = [](std::string_view taken) {
        std::string out;
        for (const auto& o : NotchPaneRules::sideOptions(taken))
            out += o.value + " ";
        return out;
    };
    // What the other side already shows is left out, so the same thing cannot be picked for both
    // sides.
    EXPECT_EQ(titles("icon"), "none cpu memory battery gpu disk download temperature ");
    EXPECT_EQ(titles("cpu"), "none icon memory battery gpu disk download temperature ");

    using W = NotchPaneRules::Widths;
    // While something plays the right side is 60 wide whatever is chosen for it, even "none". At
    // rest "none" takes 0, "icon" 36 and a stat 90, or 44 when it is a gauge without its label.
    // Labels make no difference to the numbers style at rest.
    struct Case {
        const char* left;
        const char* right;
        bool gauges, labels, playing;
        W widths;
    } cases[] = {
        {"cpu", "memory", true, true, false, {90, 90}},   {"cpu", "memory", true, false, false, {44, 44}},
        {"cpu", "memory", false, false, false, {90, 90}}, {"icon", "none", true, true, false, {36, 0}},
        {"cpu", "memory", true, true, true, {58, 60}},    {"cpu", "memory", false, true, true, {132, 60}},
        {"cpu", "icon", true, false, true, {44, 60}},     {"icon", "none", true, true, true, {36, 60}},
        {"none", "none", true, true, true, {0, 60}},      {"none", "none", true, true, false, {0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NotchPaneRules::widths(c.left, c.right, c.gauges, c.labels, c.playing), c.widths)
            << c.left << c.right << c.gauges << c.labels << c.playing;
}

TEST(SettingsWindowAlerts, neverWritesEveryKeyAndTheTestAlertIsSent) {
    test::SettingsWindowRig rig;
    rig.rig.settings->set("settingsTab", "alerts");
    auto host = rig.open();
    ASSERT_TRUE(host);
    host->render(50);
    ASSERT_TRUE(rig.find(*host, "groupCount_apps"));
    EXPECT_EQ(rig.find(*host, "groupCount_apps")->property("text").toString(), "1 of 5");
    EXPECT_EQ(rig.find(*host, "groupCount_mac")->property("text").toString(), "3 of 6");
    rig.click(*host, rig.find(*host, "sendTest"));
    EXPECT_EQ(rig.rig.notifications.sent.size(), 1u);
    EXPECT_EQ(rig.find(*host, "testRow")->property("detail").toString(),
              "Sent. If you don't see it, check Do Not Disturb.");
    EXPECT_FALSE(rig.find(*host, "permissionBanner")->isVisible());

    rig.click(*host, textItem(host->window()->contentItem(), "Never"));
    for (AlertKind kind : allAlertKinds) {
        auto v = rig.rig.settings->value("alert." + std::string(rawValue(kind)));
        // Each key has to be stored as a real false. A missing key falls back to its default, and
        // the counts above show that some alerts are on by default.
        ASSERT_TRUE(v && v->is_boolean());
        EXPECT_FALSE(v->get<bool>());
    }
    EXPECT_TRUE(rig.rig.alerts->rules().enabled.empty());
    EXPECT_EQ(rig.find(*host, "groupCount_apps")->property("text").toString(), "Off");

    rig.rig.notifications.serverError = "no server";
    // The error is noticed when the authorization is asked for again, so the banner appears after
    // this call and not when the server fails.
    rig.rig.alerts->refreshAuthorization();
    test::pump(20);
    EXPECT_TRUE(rig.find(*host, "permissionBanner")->isVisible());
}

TEST(SettingsWindowAlerts, groupCountsSwitchesAndTheFahrenheitLine) {
    auto settings = makeMemorySettingsStore(SettingsMap{{"temperatureUnit", "fahrenheit"}});
    // The second flag selects Fahrenheit, as the two temperature lines below show.
    const auto groups = AlertGroup::all(DisplayUnits{false, true});
    std::vector<std::string> counts;
    const auto enabled = enabledAlertKinds(*settings);
    for (const auto& g : groups)
        counts.push_back(g.count(enabled));
    EXPECT_EQ(counts, (std::vector<std::string>{"1 of 5", "3 of 6", "1 of 2", "1 of 2", "1 of 1"}));
    // The limit of 95°C is converted for display: 95 * 9 / 5 + 32 = 203.
    EXPECT_EQ(*groups[1].items[2].detail, "CPU above 203°F");
    EXPECT_EQ(*AlertGroup::all(DisplayUnits{}).at(1).items[2].detail, "CPU above 95°C");
    std::size_t kinds = 0;
    for (const auto& g : groups)
        kinds += g.items.size();
    // The groups have 5, 6, 2, 2 and 1 alerts, 16 together, which would change if an alert were
    // dropped or listed twice.
    EXPECT_EQ(kinds, 16u);

    AlertsPaneModel pane(*settings, nullptr);
    pane.set(AlertGroup::all(DisplayUnits{})[0].kinds(), true);
    // With just the first group fully switched on, the switches match no named preset.
    EXPECT_EQ(pane.preset(), "custom");
    // Choosing "custom" must leave the switches as they are, since it stands for no particular set
    // of them.
    pane.choose("custom");
    EXPECT_EQ(pane.preset(), "custom");
    EXPECT_TRUE(settings->boolean("alert.appCPU", false));
    for (const auto& g : AlertGroup::all(DisplayUnits{}))
        pane.set(g.kinds(), true);
    // The preset follows from the switches: turning on the groups one by one ends at the same name
    // as choosing it directly.
    EXPECT_EQ(pane.preset(), "everything");
    for (const auto& g : AlertGroup::all(DisplayUnits{}))
        pane.set(g.kinds(), false);
    EXPECT_EQ(pane.preset(), "never");
}

TEST(SettingsWindowAlerts, flippingASwitchKeepsEveryRowAndStoresTheSetting) {
    test::SettingsWindowRig rig;
    rig.rig.settings->set("settingsTab", "alerts");
    auto host = rig.open();
    ASSERT_TRUE(host);
    host->render(50);
    // The group's rows are looked up after its header is pressed, and the window is then fitted so
    // the lower ones can be clicked.
    rig.click(*host, rig.find(*host, "groupHeader_mac"));
    test::SettingsWindowRig::fit(*host);
    host->render(50);

    const char* kinds[] = {"memoryPressure", "diskFull", "hotMac", "throttling", "gpuBusy", "restart"};
    // A QPointer becomes null when its item is deleted, so a row that was destroyed and made again
    // is noticed even if the new one lands at the same address.
    std::vector<QPointer<QQuickItem>> rows;
    for (const char* kind : kinds) {
        rows.emplace_back(rig.find(*host, QStringLiteral("alertSwitch_%1").arg(kind)));
        ASSERT_TRUE(rows.back()) << kind;
    }
    // A row counts as kept when the old item is still alive and the lookup by name still finds
    // that same item.
    auto rowsKept = [&] {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (!rows[i] || rig.find(*host, QStringLiteral("alertSwitch_%1").arg(kinds[i])) != rows[i]) return false;
        }
        return true;
    };

    // One alert's switch, both ways: the key follows, the row shows it, the count rolls, no row is made again.
    for (int flip = 0; flip < 2; ++flip) {
        const bool before = rig.rig.settings->boolean("alert.gpuBusy", false);
        rig.click(*host, rig.find(*host, "alertSwitch_gpuBusySwitch"));
        host->render(20);
        // The fallback is the old value on purpose: if the key had not been written, the read
        // would give the old state and the check would fail.
        EXPECT_EQ(rig.rig.settings->boolean("alert.gpuBusy", before), !before) << flip;
        // Index 4 is gpuBusy in the list of kinds above.
        EXPECT_EQ(rows[4]->property("checked").toBool(), !before) << flip;
        EXPECT_TRUE(rowsKept()) << flip;
    }
    // The group's switch sets all six in place.
    const bool groupOn = rig.find(*host, "groupSwitch_mac")->property("checked").toBool();
    rig.click(*host, rig.find(*host, "groupSwitch_mac"));
    host->render(20);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The fallback is again the state before the click, so a key the group switch forgot to
        // write shows up as a failure.
        EXPECT_EQ(rig.rig.settings->boolean("alert." + std::string(kinds[i]), groupOn), !groupOn) << kinds[i];
        EXPECT_EQ(rows[i]->property("checked").toBool(), !groupOn) << kinds[i];
    }
    EXPECT_EQ(rig.find(*host, "groupCount_mac")->property("text").toString(), groupOn ? "Off" : "6 of 6");
    EXPECT_TRUE(rowsKept());
}

TEST(SettingsWindowPrivacy, deleteAsksFirstThenDeletesAndMeasures) {
    test::SettingsWindowRig rig;
    {
        // The streams are temporaries and close at once, so both files have their full length
        // before the pane measures them.
        std::ofstream(rig.folder / "history.sqlite") << std::string(1500, 'x');
        std::ofstream(rig.folder / "history.sqlite-wal") << std::string(100, 'x');
    }
    rig.rig.settings->set("settingsTab", "privacy");
    auto host = rig.open();
    ASSERT_TRUE(host);
    host->render(50);
    // 1500 bytes and the 100 of the write-ahead log make 1600, so the log is counted as part of
    // the history.
    EXPECT_EQ(rig.find(*host, "historySize")->property("text").toString(), "1.6 kB");
    EXPECT_EQ(rig.find(*host, "networkUse")->property("value").toString(), "None");
    rig.click(*host, rig.find(*host, "deleteButton"));
    // The first press only opens the question; the counter moves after the confirmation.
    EXPECT_EQ(rig.deletions, 0);
    QQuickItem* confirm = rig.find(*host, "confirmDelete");
    ASSERT_TRUE(confirm);
    rig.click(*host, confirm);
    EXPECT_EQ(rig.deletions, 1);
}

TEST(SettingsWindowPrivacy, historySizesAreWrittenLikeAFileManager) {
    // Units go up in steps of 1000. 1949 bytes are 1.949 kB, shown as 1.9. The unit is chosen
    // before rounding, so 999,999 bytes are 999.999 kB and read "1000.0 kB" instead of moving on
    // to MB.
    struct Case {
        std::uint64_t bytes;
        const char* text;
    } cases[] = {{0, "0 bytes"},   {1, "1 byte"},         {999, "999 bytes"},     {1000, "1.0 kB"},
                 {1949, "1.9 kB"}, {1'500'000, "1.5 MB"}, {999'999, "1000.0 kB"}, {2'345'678'901, "2.3 GB"}};
    for (const auto& c : cases)
        EXPECT_EQ(HistorySize::format(c.bytes), c.text) << c.bytes;
    // A file that does not exist counts as zero bytes and is no error.
    EXPECT_EQ(HistorySize::measure("/nonexistent/history.sqlite"), 0u);
}

TEST(SettingsWindowPrivacy, theHistorySizeNeverCoversItsTitle) {
    // The size stands between the title and the switch whatever it reads, in both themes, with history recording
    // or off (its sentence shown under the row), at the window's width and on a screen narrower than that.
    const QString folder = test::screenshotFolder() + "/settings";
    QDir().mkpath(folder);
    const std::string offText = "History is off for this run: history.sqlite links to a file that belongs to another "
                                "user, so it is left as it is. Tavrix tries again every 30 seconds.";
    struct Case {
        std::uint64_t bytes;
        const char* size;
        bool off;
        bool dark;
        int width;
    } cases[] = {
        {24'600, "24.6 kB", false, false, 520},
        {24'600, "24.6 kB", true, false, 520},
        {24'600, "24.6 kB", true, true, 520},
        {999'999, "1000.0 kB", true, false, 520},
        {999'999'999'999, "1000.0 GB", true, true, 520},
        {999'999, "1000.0 kB", true, false, 360},
        {999'999'999'999, "1000.0 GB", false, true, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.size) + (c.off ? " off" : " on") + (c.dark ? " dark " : " light ") +
                     std::to_string(c.width));
        test::SettingsWindowRig rig;
        // The comma expression first creates the file and then passes its path on. Resizing sets
        // the length without writing the contents, so even the case of almost a terabyte is quick
        // to set up where the file system keeps sparse files.
        std::filesystem::resize_file((std::ofstream(rig.folder / "history.sqlite"), rig.folder / "history.sqlite"),
                                     c.bytes);
        // The status is shared and survives the pass, so it is set in both cases instead of only
        // when history is off.
        StoreStatus::shared().setHistoryStatus(c.off ? HistoryStatus{HistoryStatus::State::off, offText}
                                                     : HistoryStatus{HistoryStatus::State::recording, ""});
        rig.appearance.setColorScheme(c.dark ? platform::ColorScheme::dark : platform::ColorScheme::light);
        rig.theme.refresh();
        rig.rig.settings->set("settingsTab", "privacy");
        auto host = rig.open();
        ASSERT_TRUE(host);
        // The width comes first because the sentence under the row wraps to it, and the implicit
        // height depends on how many lines that takes.
        host->root()->setWidth(c.width);
        host->root()->setHeight(host->root()->implicitHeight());
        const QImage shot = host->render(100);
        QQuickItem* size = rig.find(*host, "historySize");
        QQuickItem* title = rig.find(*host, "rowTitle");
        QQuickItem* keep = rig.find(*host, "keepHistory");
        ASSERT_TRUE(size && title && keep);
        // Other rows may have a title item of the same name, so this makes sure the one found is
        // the History row's before its position is used.
        ASSERT_EQ(title->property("text").toString(), "History");
        ASSERT_EQ(size->property("text").toString(), c.size);
        // Where each one's ink lies, in the window.
        const QRectF titleInk = title->mapRectToScene(
            QRectF(0, 0, title->property("contentWidth").toReal(), title->property("contentHeight").toReal()));
        // The painted text is measured and not the item, which may be wider or narrower than what
        // it shows.
        const QRectF sizeInk = size->mapRectToScene(
            QRectF(0, 0, size->property("contentWidth").toReal(), size->property("contentHeight").toReal()));
        const QRectF switchBox = keep->mapRectToScene(QRectF(0, 0, keep->width(), keep->height()));
        // At least 4 points must stay free between the title's last letter and the size.
        EXPECT_GE(sizeInk.left(), titleInk.right() + 4)
            << "size at " << sizeInk.left() << ", title to " << titleInk.right();
        EXPECT_LE(sizeInk.right(), switchBox.left())
            << "size to " << sizeInk.right() << ", switch at " << switchBox.left();
        // On the narrow widths the switch itself could be pushed out of the window, which the
        // comparisons of neighbours would not notice.
        EXPECT_LE(switchBox.right(), c.width);
        if (c.width == 520 && c.bytes == 999'999)
            EXPECT_TRUE(shot.save(folder + "/privacy-off-long-size" + (c.dark ? "-dark" : "-light") + ".png"));
    }
    // Puts the shared status back, so a later test does not start with history shown as off.
    StoreStatus::shared().setHistoryStatus({HistoryStatus::State::recording, ""});
}

TEST(SettingsWindowAbout, versionSupportMailAndUpdateLine) {
    EXPECT_EQ(BuildInfo::version("1.4", "52"), "1.4 (52)");
    // A missing part is shown as an en dash, so the line keeps its form and the brackets are never
    // empty.
    EXPECT_EQ(BuildInfo::version("1.4", ""), "1.4 (\u2013)");
    EXPECT_EQ(BuildInfo::version("", ""), "\u2013 (\u2013)");
    test::SettingsWindowRig rig;
    rig.rig.settings->set("settingsTab", "about");
    auto host = rig.open();
    ASSERT_TRUE(host);
    host->render(50);
    // No updater has been shared at this point, which the row reports in words while its button
    // stays disabled.
    EXPECT_EQ(rig.find(*host, "updateStatus")->property("detail").toString(), "Updates aren't set up in this build");
    EXPECT_FALSE(rig.find(*host, "checkNow")->isEnabled());
    rig.click(*host, rig.find(*host, "emailSupport"));
    // The rig records addresses instead of opening them, so no mail program starts.
    ASSERT_EQ(rig.opened.size(), 1u);
    EXPECT_EQ(rig.opened[0].scheme(), "mailto");
    EXPECT_EQ(rig.opened[0].path(), "help@example.org");
}

TEST(SettingsWindowAbout, theUpdateRowFollowsTheUpdaterAndChecksNow) {
    test::FakeUpdateFramework framework;
    test::VirtualClock clock;
    test::MapSettings updaterSettings;
    int activations = 0;
    Updater updater(
        {{"2.1.0", "214", "key", std::nullopt}, &updaterSettings, &clock, &framework, [&] { ++activations; }});
    // Shared before the rig is built, so the pane has an updater to read from when it opens. The
    // inner block makes the window go away before the pointer is cleared.
    Updater::setShared(&updater);
    {
        test::SettingsWindowRig rig;
        rig.rig.settings->set("settingsTab", "about");
        auto host = rig.open();
        ASSERT_TRUE(host);
        host->render(50);
        QQuickItem* status = rig.find(*host, "updateStatus");
        QQuickItem* checkNow = rig.find(*host, "checkNow");
        ASSERT_TRUE(status && checkNow);
        EXPECT_EQ(status->property("detail").toString(), "Not checked yet");
        EXPECT_FALSE(checkNow->isEnabled());

        framework.setCanCheck(true);
        // Read without pumping, so the framework's change has to pass through the updater to the
        // button directly.
        EXPECT_TRUE(checkNow->isEnabled());
        rig.click(*host, checkNow);
        // A check the user asks for brings the app forward once and reaches the framework once.
        EXPECT_EQ(activations, 1);
        EXPECT_EQ(framework.state().userChecks, 1);

        // The check ends: the framework's date comes through the updater to the line.
        framework.setLastCheck(SystemClock::shared().now());
        EXPECT_TRUE(status->property("detail").toString().startsWith("Last checked today at "))
            << status->property("detail").toString().toStdString();
        framework.setCanCheck(false);
        // The button follows in both directions: it is disabled again as soon as the framework
        // cannot check.
        EXPECT_FALSE(checkNow->isEnabled());
    }
    Updater::setShared(nullptr);
}

TEST(SettingsWindowAbout, theUpdatePanesOutliveTheUpdater) {
    // When the app quits, the updater goes before the settings window's views.
    for (const char* tab : {"about", "updates"}) {
        test::FakeUpdateFramework framework;
        test::VirtualClock clock;
        test::MapSettings updaterSettings;
        auto updater = std::make_unique<Updater>(
            Updater::Services{{"2.1.0", "214", "key", std::nullopt}, &updaterSettings, &clock, &framework, [] {}});
        Updater::setShared(updater.get());
        // Collecting starts before the window is made, so messages from loading the pane are
        // caught as well as those after the updater has gone.
        test::MessageCollector messages;
        {
            test::SettingsWindowRig rig;
            rig.rig.settings->set("settingsTab", tab);
            auto host = rig.open();
            ASSERT_TRUE(host);
            host->render(50);
            // Destroyed while the pane is still open. The pump and the frame after it give
            // bindings the chance to run against the missing updater.
            updater.reset();
            test::pump(20);
            host->render(20);
        }
        Updater::setShared(nullptr);
        // The offscreen platform's own notes on window sizes are not the views'.
        const QStringList fromViews = messages.messages().filter(QStringLiteral(".qml"));
        EXPECT_TRUE(fromViews.isEmpty()) << tab << ": " << fromViews.join('\n').toStdString();
    }
}

TEST(SettingsWindowAbout, theHeaderIsCentredAndTheMailLinkNeedsAnAddress) {
    test::SettingsWindowRig rig;
    rig.rig.settings->set("settingsTab", "about");
    auto host = rig.open();
    ASSERT_TRUE(host);
    host->render(50);
    QQuickItem* pane = rig.find(*host, "aboutPane");
    ASSERT_TRUE(pane);
    // The items may have different parents, so their middles are compared in scene coordinates.
    const double middle = pane->mapToScene(QPointF(pane->width() / 2, 0)).x();
    for (const char* name : {"aboutLogo", "aboutName", "versionLine", "emailSupport"}) {
        QQuickItem* item = rig.find(*host, name);
        ASSERT_TRUE(item) << name;
        EXPECT_NEAR(item->mapToScene(QPointF(item->width() / 2, 0)).x(), middle, 1.0) << name;
        // An item as wide as the pane would be centred whatever its text did, so each must also be
        // less than half as wide.
        EXPECT_LT(item->width(), pane->width() / 2) << name;
    }
    EXPECT_TRUE(rig.find(*host, "emailSupport")->isVisible());
    // With an empty address the link would lead nowhere, so the item must hide as soon as the
    // property changes.
    pane->setProperty("supportAddress", QString());
    EXPECT_FALSE(rig.find(*host, "emailSupport")->isVisible());
}

TEST(SettingsWindowTrouble, theStoresTroubleShowsInItsPaneAndNoServerTextReachesTheAlertsPane) {
    test::SettingsWindowRig rig;
    rig.rig.notifications.serverError = "The name org.freedesktop.Notifications was not provided by any .service files";
    // Meets the server error now, so the alerts pane at the end of the test opens with
    // notifications already known to be off.
    rig.rig.alerts->requestAuthorization();
    const std::string settingsTrouble = "Settings could not be saved: No space left on device. The changes are kept "
                                        "and saved as soon as that works again.";
    const std::string historyTrouble = "History is off for this run: the history folder cannot be written.";
    const std::string soundTrouble =
        "audio-routes.json links to a file that belongs to another user, so it is left as it is: per-app volumes and "
        "outputs are kept in memory only, and a stream they changed is not put back if Tavrix is stopped by force.";
    const std::string loginTrouble =
        "tavrix.desktop links to a file that belongs to another user, so \"Open at login\" leaves it as it is.";
    platform::FakeLoginItem login;
    login.on = true;
    login.problemText = loginTrouble;
    // The job runs inside the call, so no thread has to be awaited before the switch's state is
    // read.
    LoginItemSwitch::setBackend(&login, [](std::function<void()> job) { job(); });
    const QString folder = test::screenshotFolder() + "/settings";
    QDir().mkpath(folder);

    struct Case {
        const char* tab;
        const char* row;  // shown only while there is trouble
        const char* text; // the row's text
        const char* shot;
    };
    const Case cases[] = {
        {"general", "settingsTrouble", "settingsStatus", "general-trouble"},
        {"privacy", "historyTrouble", "historyStatus", "privacy-trouble"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tab);
        rig.rig.settings->set("settingsTab", c.tab);
        // Starts each pass without trouble, so the row can be seen hidden first. The previous pass
        // left its troubles in the shared status.
        StoreStatus::shared().setSettingsStatus("");
        StoreStatus::shared().setSoundStatus("");
        StoreStatus::shared().setHistoryStatus({HistoryStatus::State::recording, ""});
        auto host = rig.open();
        ASSERT_TRUE(host);
        host->render(50);
        ASSERT_TRUE(rig.find(*host, c.row));
        EXPECT_FALSE(rig.find(*host, c.row)->isVisible());

        // The three troubles are set on both tabs, which shows that each pane picks its own:
        // general joins the settings and sound texts with a line break, and privacy shows the
        // history text alone.
        StoreStatus::shared().setSettingsStatus(settingsTrouble);
        StoreStatus::shared().setSoundStatus(soundTrouble);
        StoreStatus::shared().setHistoryStatus({HistoryStatus::State::off, historyTrouble});
        test::pump(20);
        EXPECT_TRUE(rig.find(*host, c.row)->isVisible());
        EXPECT_EQ(rig.find(*host, c.text)->property("text").toString().toStdString(),
                  std::string(c.tab) == "general" ? settingsTrouble + "\n" + soundTrouble : historyTrouble);
        if (std::string(c.tab) == "general") {
            // The login item's refusal is said under its switch, which shows what the system holds.
            EXPECT_EQ(rig.find(*host, "openAtLogin")->property("detail").toString().toStdString(), loginTrouble);
            EXPECT_TRUE(rig.find(*host, "openAtLoginSwitch")->property("checked").toBool());
        } else {
            // Nothing is recorded while history is off: its switch says so and cannot be flipped.
            QQuickItem* keep = rig.find(*host, "keepHistory");
            EXPECT_FALSE(keep->property("checked").toBool());
            EXPECT_FALSE(keep->isEnabled());
        }
        for (bool dark : {false, true}) {
            rig.appearance.setColorScheme(dark ? platform::ColorScheme::dark : platform::ColorScheme::light);
            rig.theme.refresh();
            // Fitted after the trouble texts have appeared, so the picture includes the rows they
            // added.
            test::SettingsWindowRig::fit(*host);
            EXPECT_TRUE(host->render(100).save(folder + "/" + c.shot + (dark ? "-dark" : "-light") + ".png"));
        }
        // Back to light, so the next pass starts in the same theme as the first.
        rig.appearance.setColorScheme(platform::ColorScheme::light);
        rig.theme.refresh();
    }
    StoreStatus::shared().setSettingsStatus("");
    StoreStatus::shared().setSoundStatus("");
    StoreStatus::shared().setHistoryStatus({HistoryStatus::State::recording, ""});
    LoginItemSwitch::setBackend(nullptr, {});

    // The server's words stay in the log: the test row says the plain sentence.
    rig.rig.settings->set("settingsTab", "alerts");
    auto host = rig.open();
    ASSERT_TRUE(host);
    host->render(50);
    // The raw error text set at the top must not appear; the row shows the fixed sentence in its
    // place.
    EXPECT_EQ(rig.find(*host, "testRow")->property("detail").toString(), "Notifications are off for Tavrix");
    for (bool dark : {false, true}) {
        rig.appearance.setColorScheme(dark ? platform::ColorScheme::dark : platform::ColorScheme::light);
        rig.theme.refresh();
        EXPECT_TRUE(host->render(100).save(folder + "/alerts-no-server" + (dark ? "-dark" : "-light") + ".png"));
    }
}

TEST(SettingsWindowUpdates, thePaneScrollsOnlyInsideItselfWithItsOwnMargins) {
    test::SettingsWindowRig rig;
    rig.rig.settings->set("settingsTab", "updates");
    auto host = rig.open();
    ASSERT_TRUE(host);
    host->render(50);
    QQuickItem* outer = rig.find(*host, "paneScroller");
    QQuickItem* pane = rig.find(*host, "pane");
    QQuickItem* inner = rig.find(*host, "flick");
    ASSERT_TRUE(outer && pane && inner);
    // The window's own scroller has nothing to scroll, so the wheel or a drag moves the list
    // inside the pane and not two areas at once.
    EXPECT_LE(outer->property("contentHeight").toDouble(), outer->height());
    EXPECT_FALSE(outer->property("interactive").toBool() &&
                 outer->property("contentHeight").toDouble() > outer->height());
    // The inner list starts at the window's left edge and takes its full width of 520, so the
    // margins lie inside the scrolled content.
    EXPECT_EQ(inner->mapToScene(QPointF(0, 0)).x(), 0);
    EXPECT_EQ(inner->width(), 520);
    // Both areas end at the same height, so the list is neither cut off at the bottom nor followed
    // by an empty strip.
    EXPECT_EQ(outer->mapToScene(QPointF(0, outer->height())).y(), inner->mapToScene(QPointF(0, inner->height())).y());

    // Other panes keep the window's margins.
    rig.rig.settings->set("settingsTab", "general");
    test::pump(30);
    // After switching tabs in the open window the pane is inset by 20 again, so the missing margin
    // does not stick.
    EXPECT_EQ(rig.find(*host, "pane")->x(), 20);
}

TEST(MenuBarPreviewItems, bluetoothShowsTheLowestDevicesSymbolAndTheClockFollowsTheLocale) {
    using Label = MenuBarPreview::BluetoothLabel;
    BluetoothDevice keyboard{"Desk Keys", std::string("keyboard"), {{"Battery", 64}}, std::nullopt, std::nullopt};
    BluetoothDevice buds{"Buds", std::string("headphones"), {{"Left", 30}, {"Right", 41}}, std::nullopt, std::nullopt};
    BluetoothDevice mouse{"Mouse", std::string("mouse"), {}, std::nullopt, std::nullopt}; // no battery read
    BluetoothSnapshot devices;
    devices.isOn = true;
    // The lowest reading decides, counted over the parts of a device: the buds' left side has 30,
    // their right 41 and the keyboard 64. The mouse has no reading and is passed over, not taken
    // as zero.
    devices.connected = {keyboard, buds, mouse};
    EXPECT_EQ(MenuBarPreview::bluetoothLabel(devices), (Label{"headphones", "30%"}));
    // With no reading at all the general symbol appears without a figure, the same as when there
    // is no snapshot.
    devices.connected = {mouse};
    EXPECT_EQ(MenuBarPreview::bluetoothLabel(devices), (Label{"dot.radiowaves.left.and.right", ""}));
    EXPECT_EQ(MenuBarPreview::bluetoothLabel(std::nullopt), (Label{"dot.radiowaves.left.and.right", ""}));

    // The weekday, day and month in the locale's own order; never the year.
    const QDate day(2026, 3, 5); // a Thursday
    struct Case {
        QLocale::Language language;
        QLocale::Territory territory;
        const char* shown;
    } cases[] = {
        {QLocale::English, QLocale::UnitedStates, "Thu, Mar 5"},
        {QLocale::English, QLocale::UnitedKingdom, "Thu, 5 Mar"},
        {QLocale::German, QLocale::Germany, "Do., 5. M\u00e4rz"},
        {QLocale::Japanese, QLocale::Japan, "3\u67085\u65e5\u6728"},
    };
    for (const Case& c : cases) {
        const QLocale locale(c.language, c.territory);
        const QString format = MenuBarPreview::dateFormat(locale);
        // Looks at the pattern and not at the result, so a year would be caught in whichever form
        // it was written.
        EXPECT_FALSE(format.contains('y')) << format.toStdString();
        EXPECT_EQ(locale.toString(day, format).toStdString(), c.shown) << format.toStdString();
    }
}

TEST(SettingsWindowCards, theChosenStyleHasARadioMarkAndALiftedRowCastsAShadow) {
    const QString folder = test::screenshotFolder() + "/settings";
    QDir().mkpath(folder);
    for (bool dark : {false, true}) {
        test::SettingsWindowRig rig;
        rig.appearance.setColorScheme(dark ? platform::ColorScheme::dark : platform::ColorScheme::light);
        rig.theme.refresh();
        rig.rig.settings->set("settingsTab", "appearance");
        auto host = rig.open();
        ASSERT_TRUE(host);
        host->render(50);
        std::vector<QString> marks;
        // Gathers both kinds of mark over the whole window, so a second chosen card fails the
        // comparison below just as a tick in place of the radio mark does.
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            const QString symbol = item->property("symbol").toString();
            if (symbol == "largecircle.fill.circle" || symbol == "checkmark.circle.fill") marks.push_back(symbol);
            for (QQuickItem* child : item->childItems())
                walk(child);
        };
        walk(host->window()->contentItem());
        EXPECT_EQ(marks, std::vector<QString>{"largecircle.fill.circle"}); // only the chosen card, as a radio mark

        QQuickItem* handle = rig.find(*host, "dragHandle_memory");
        ASSERT_TRUE(handle);
        EXPECT_EQ(handle->property("help").toString(), "Drag to reorder");

        // Lift the Memory row: a card on a shadow, with no border.
        QQuickItem* scroller = rig.find(*host, "paneScroller");
        // Scrolls to the very end, where contentY is the content's height less the visible height,
        // to bring the card rows into view.
        scroller->setProperty("contentY", scroller->property("contentHeight").toDouble() - scroller->height());
        test::pump(30);
        QQuickItem* row = rig.find(*host, "cardRow_memory");
        QQuickItem* shadow = rig.find(*host, "cardRow_memory")->findChild<QQuickItem*>("liftShadow");
        ASSERT_TRUE(row && shadow);
        // At rest the shadow exists but is hidden, so its later appearance is due to the lift.
        EXPECT_FALSE(shadow->isVisible());
        QQuickWindow* w = host->window();
        QPointF p = row->mapToScene(QPointF(row->width() / 3, row->height() / 2));
        QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, p.toPoint());
        // Seven moves of 2 points, 14 in total. That is enough to lift the row but less than the
        // 20 at which it would take the next place, so the order stays the same.
        for (int dy = 2; dy <= 14; dy += 2) {
            QTest::mouseMove(w, (p + QPointF(0, dy)).toPoint());
            test::pump(10);
        }
        EXPECT_TRUE(shadow->isVisible());
        EXPECT_EQ(shadow->property("blur").toDouble(), 10);
        // The alpha value is rounded when a colour is stored, so it is compared with a tolerance.
        EXPECT_NEAR(shadow->property("color").value<QColor>().alphaF(), 0.18, 0.01);
        QQuickItem* card = row->findChild<QQuickItem*>("liftCard");
        ASSERT_TRUE(card);
        EXPECT_TRUE(card->isVisible());
        // The border is an object of its own behind the card's property, so its width is read in a
        // second step.
        EXPECT_EQ(card->property("border").value<QObject*>()->property("width").toDouble(), 0);
        host->render(50).save(folder + "/appearance-lifted-row" + (dark ? "-dark" : "-light") + ".png");
        // Released where the last move ended, so the release adds no further movement to the drag.
        QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, (p + QPointF(0, 14)).toPoint());
        test::pump(10);
        EXPECT_FALSE(shadow->isVisible());
    }
}
