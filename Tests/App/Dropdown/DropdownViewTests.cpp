/*
 * Loads the dropdown panel's QML over fakes and checks what clicks, hovering, key presses and
 * settings changes bring about. The tests share one path: go() feeds a snapshot to the monitor,
 * load() builds the view on that monitor, then input or a settings write drives it. Results are
 * read back from the settings store, the DropdownModel, the fakes and the visible items. Two kinds
 * of time are in play: pumping and rendering let the event loop deliver changes, while
 * rig.advance() moves the rig's own clock for loops and timeouts. The hooks set through static
 * calls must be in place before the view loads and be cleared before the objects they refer to go
 * away.
 */
#include "Controls/VocabularyModels.hpp"
#include "Dropdown/DropdownModel.hpp"
#include "Dropdown/FakeWindows.hpp"
#include "Dropdown/UiDriver.hpp"
#include "Fixtures.hpp"
#include "MonitorRig.hpp"
#include "QmlHarness.hpp"
#include "QmlSetup.hpp"
#include "QtText.hpp"
#include "Support/FakeAppearance.hpp"
#include "Support/FakeUpdateFramework.hpp"
#include "Support/ViewRig.hpp"
#include "Theme.hpp"
#include "Updates/Updater.hpp"

#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace tavrix;
using namespace tavrix::app;

namespace {

// One string serves as the app's id in the fake's running set, in the list of apps asked to quit,
// and as the suffix of the row button's object name, "quit:" plus this path. A change to the
// fixture snapshot's browser id has to be matched here.
const std::string kBrowser = "/usr/share/applications/org.example.Browser.desktop";

/// The dropdown on a busy laptop: a monitor with one applied snapshot and one counted view, the shared
/// settings, a fake window opener and a counted quit.
class DropdownView : public ::testing::Test, public test::ViewRig {
protected:
    // The static hooks are installed before a test can load a view. The snapshot maker ignores the
    // requested detail and hands out the same fixture, so what the monitor gets from it doesn't
    // depend on how much was asked for.
    void SetUp() override {
        appearance.setAnimationsEnabled(false);
        DropdownModel::setSharedStore(rig.settings.get());
        DropdownModel::setQuitAction([this] { ++quits; });
        rig.make = [](SampleDetail) { return test::fixtureSnapshot(); };
        rig.build();
    }
    // The quit action captures this fixture and the store pointer leads into rig, yet both are
    // held statically and would outlast the test. Clearing them here keeps the next test from
    // reaching a destroyed object.
    void TearDown() override {
        DropdownModel::setQuitAction({});
        DropdownModel::setSharedStore(nullptr);
        Theme::setShared(nullptr);
    }

    /// Applies the snapshot and counts the panel as shown, as the popup does.
    void go(LiveSnapshot snapshot = test::fixtureSnapshot()) {
        rig.monitor->apply(std::move(snapshot));
        rig.monitor->viewAppeared(Monitor::compact);
    }

    // Returns false when the QML can't be loaded, so callers wrap it in ASSERT_TRUE and stop
    // before touching a missing root. The windows fake is cast so that the variant carries a plain
    // QObject pointer and not the fake's own type. The final render lets the layout settle before
    // positions are used for clicks.
    bool load(test::ViewHost& host) {
        if (!host.load(QStringLiteral("qrc:/qt/qml/Tavrix/UI/DropdownView.qml"),
                       {{"monitor", QVariant::fromValue(rig.monitor.get())},
                        {"windows", QVariant::fromValue(static_cast<QObject*>(&windows))},
                        {"maximumHeight", 4000}}))
            return false;
        host.render(50);
        return true;
    }

    // A missing item is recorded as a failure that doesn't end the test, and null is returned.
    // Callers that go on to dereference the result need their own assertion.
    QQuickItem* item(test::ViewHost& host, const QString& name) {
        QQuickItem* found = test::findItem(host.root(), name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }

    // Reads the store, not the model, so it shows what was really saved. A key that was never
    // written also reads as "overview", which is why the tests move to another page before relying
    // on that value.
    std::string tab() const { return rig.settings->text("dropdownTab", "overview"); }

    // Matches on the control's base class, so labels with the same words are left out. Visibility
    // takes in the parents too, which drops buttons inside hidden parts of the panel.
    QList<QQuickItem*> buttonsTitled(QQuickItem* root, const char* title) {
        return test::findItems(root, [&](QQuickItem* i) {
            return i->inherits("QQuickAbstractButton") && i->property("text").toString() == QLatin1String(title) &&
                   i->isVisible();
        });
    }

    // These members outlive the view, because the tests keep their ViewHost as a local and it is
    // destroyed before the fixture.
    test::MonitorRig rig;
    test::FakeWindows windows;
    // Raised by the quit action that SetUp installs, so a test can tell one request from two
    // without ending the process.
    int quits = 0;
};

} // namespace

TEST_F(DropdownView, tabsAndTilesStoreThePageTheyOpen) {
    // Declared before the view loads, so that messages raised during loading are collected as
    // well. The closing check then covers the whole run.
    test::MessageCollector messages;
    go();
    test::ViewHost host(engine);
    ASSERT_TRUE(load(host));
    auto* model = host.root()->property("model").value<DropdownModel*>();
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(model->live());
    EXPECT_EQ(model->selection(), "overview");

    // Both ends are checked after the click: the store got the new page, and the model's selection
    // followed it.
    test::click(host.window(), item(host, "tab-memory"));
    EXPECT_EQ(tab(), "memory");
    EXPECT_EQ(model->selection(), "memory");
    test::click(host.window(), item(host, "tab-overview"));
    EXPECT_EQ(tab(), "overview");
    host.render(50);

    struct Case {
        const char* tile;
        const char* page;
    } cases[] = {
        {"tile:temperature", "cpu"}, {"tile:disk", "disk"}, {"tile:network", "network"}, {"tile:sound", "sound"}};
    // The tiles belong to the Overview, and the previous click left that page, so each round goes
    // back first. The pump delivers the settings change and the render lays the tiles out before a
    // click position is worked out.
    for (const auto& c : cases) {
        rig.settings->set("dropdownTab", "overview");
        test::pump(20);
        host.render(50);
        test::click(host.window(), item(host, c.tile));
        EXPECT_EQ(tab(), c.page) << c.tile;
    }

    // A stored "insights" shows the Overview and is left alone.
    rig.settings->set("dropdownTab", "insights");
    test::pump(20);
    EXPECT_EQ(model->selection(), "overview");
    EXPECT_EQ(tab(), "insights");
    // A number where text is expected also falls back to the Overview.
    rig.settings->set("dropdownTab", 7);
    test::pump(20);
    EXPECT_EQ(model->selection(), "overview");

    // The list style: its rows read the figures and the hidden cards stop; a row opens its page too.
    auto reading = [&](const QString& name) {
        // A missing item or a missing metric gives "(none)", which isn't empty. An empty result
        // therefore means that the metric exists but has no figure, and the later check on the
        // hidden tile can't pass merely because the tile is gone.
        QQuickItem* shown = item(host, name);
        auto* metric = shown ? shown->findChild<MetricModel*>() : nullptr;
        return metric ? metric->value() : QStringLiteral("(none)");
    };
    rig.settings->set("dropdownTab", "overview");
    test::pump(20);
    EXPECT_FALSE(reading("tile:memory").isEmpty());
    rig.settings->set("dropdownStyle", "list");
    test::pump(20);
    host.render(50);
    EXPECT_FALSE(reading("listRow:memory").isEmpty());
    EXPECT_TRUE(reading("tile:memory").isEmpty());
    test::click(host.window(), item(host, "listRow:temperature"));
    EXPECT_EQ(tab(), "cpu");
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
}

TEST_F(DropdownView, usingTheMostQuitsOnceAfterConfirmingAndToastsOnlyOnSuccess) {
    test::MessageCollector messages;
    go();
    // The app has to be in this set for a quit to go through; the last part of the test empties it
    // and sees nobody asked.
    rig.apps.running.insert(kBrowser);
    // Lets the toast be checked straight after the click, without moving the clock.
    rig.apps.endsAtOnce = true;
    test::ViewHost host(engine);
    ASSERT_TRUE(load(host));
    auto* model = host.root()->property("model").value<DropdownModel*>();
    const QString browser = QString::fromStdString(kBrowser);
    QQuickItem* quit = item(host, "quit:" + browser);
    ASSERT_NE(quit, nullptr);
    // The row's button exists from the start but stays disabled until the pointer is over the row.
    EXPECT_FALSE(quit->isEnabled());

    // Cancel: nothing is quit.
    test::moveMouse(host.window(), test::centreOf(quit->parentItem()));
    EXPECT_EQ(model->hoveredApp(), browser);
    EXPECT_TRUE(quit->isEnabled());
    test::click(host.window(), quit);
    EXPECT_EQ(model->confirmingQuit(), browser);
    test::pump(50);
    auto cancel = buttonsTitled(host.root(), "Cancel");
    // Exactly one Cancel shows that a single confirmation is open.
    ASSERT_EQ(cancel.size(), 1);
    test::click(host.window(), cancel.front());
    EXPECT_TRUE(model->confirmingQuit().isEmpty());
    EXPECT_TRUE(rig.apps.asked.empty());

    // Quit: asked once, the toast follows and goes after 3 s.
    test::moveMouse(host.window(), QPointF(1, 1));
    // The trip to the corner and back makes the pointer enter the row afresh, since the button
    // works only while the row is hovered.
    test::moveMouse(host.window(), test::centreOf(quit->parentItem()));
    test::click(host.window(), quit);
    test::pump(50);
    auto confirm = buttonsTitled(host.root(), "Quit");
    ASSERT_FALSE(confirm.isEmpty());
    QQuickItem* inline_ = nullptr;
    // More than one visible button can carry this title. The one in the confirmation is told apart
    // by its empty object name, and the assertion below stops the test if none is found.
    for (QQuickItem* b : confirm)
        if (b->objectName().isEmpty()) inline_ = b;
    ASSERT_NE(inline_, nullptr);
    test::click(host.window(), inline_);
    EXPECT_EQ(rig.apps.asked, std::vector<std::string>{kBrowser});
    // The app's name contains markup, and the toast text must carry it through unchanged. The two
    // escaped bytes are the UTF-8 form of the middle dot, hence fromUtf8.
    EXPECT_EQ(rig.monitor->toastText(), QString::fromUtf8("Browser <b>Beta</b> quit \xC2\xB7 3.5 GB freed"));
    host.render(50);
    EXPECT_TRUE(item(host, "toast")->isVisible());
    // Just past the 3 s limit on the rig's clock, so the test doesn't have to wait in real time.
    rig.advance(3.1);
    EXPECT_TRUE(rig.monitor->toastText().isEmpty());

    // An app that has ended meanwhile: no toast.
    rig.apps.running.clear();
    model->requestQuit(browser);
    // Confirming goes straight through the model here. The count of asked apps stays at the one
    // from the earlier click.
    model->confirmQuit();
    EXPECT_EQ(rig.apps.asked.size(), 1u);
    EXPECT_TRUE(rig.monitor->toastText().isEmpty());

    // This program's own row and the system never offer Quit.
    model->requestQuit(QStringLiteral("Linux System"));
    EXPECT_TRUE(model->confirmingQuit().isEmpty());
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
}

TEST_F(DropdownView, metricPageQuitsFromItsAppsCard) {
    test::MessageCollector messages;
    go();
    rig.apps.running.insert(kBrowser);
    rig.apps.endsAtOnce = true;
    // Stored before loading, so the view opens directly on the memory page.
    rig.settings->set("dropdownTab", "memory");
    test::ViewHost host(engine);
    ASSERT_TRUE(load(host));
    const QString browser = QString::fromStdString(kBrowser);
    QQuickItem* quit = item(host, "quit:" + browser);
    ASSERT_NE(quit, nullptr);
    // The hover target is two levels above the button here, while on the Overview it is the direct
    // parent. The hover has to come before the click, as it is what enables the button.
    test::moveMouse(host.window(), test::centreOf(quit->parentItem()->parentItem()));
    EXPECT_TRUE(quit->isEnabled());
    test::click(host.window(), quit);
    test::pump(50);
    QQuickItem* confirm = nullptr;
    // The same search as on the Overview: the confirming button is the one without an object name.
    for (QQuickItem* b : buttonsTitled(host.root(), "Quit"))
        if (b->objectName().isEmpty()) confirm = b;
    ASSERT_NE(confirm, nullptr);
    test::click(host.window(), confirm);
    EXPECT_EQ(rig.apps.asked, std::vector<std::string>{kBrowser});
    EXPECT_FALSE(rig.monitor->toastText().isEmpty());
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
}

TEST_F(DropdownView, keysQuitAndOpenTheWindowAndTheFooterDoesToo) {
    test::MessageCollector messages;
    go();
    test::ViewHost host(engine);
    ASSERT_TRUE(load(host));
    // Key events go to the item with active focus, so the view takes it before the first key
    // press.
    host.root()->forceActiveFocus();
    test::pressKey(host.window(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits, 1);
    test::pressKey(host.window(), Qt::Key_M, Qt::AltModifier | Qt::MetaModifier);
    // The chord must ask for the main window once and also bring it to the front. Qt's Meta
    // modifier is the Super key on Linux.
    EXPECT_EQ(windows.opened, QStringList{"main"});
    EXPECT_EQ(windows.fronted, 1);
    test::click(host.window(), item(host, "openTavrix"));
    EXPECT_EQ(windows.opened.size(), 2);
    test::click(host.window(), item(host, "quitTavrix"));
    EXPECT_EQ(quits, 2);
    // The fallback differs from a real page name, so getting it back shows that nothing was stored
    // under this key.
    EXPECT_EQ(rig.settings->text("lastSection", "none"), "none"); // the window keeps its own page
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
}

TEST_F(DropdownView, theFooterNamesTheHotKeyOnlyWhileTheAppHoldsIt) {
    // Not held (Wayland, the setting off, another app holding the chord): the footer names no key.
    bool held = false;
    // The callback holds a reference to the local flag, so it is replaced by an empty one at the
    // end of the test, before the flag goes out of scope.
    DropdownModel::setHotKeyHeld([&held] { return held; });
    go();
    test::ViewHost host(engine);
    ASSERT_TRUE(load(host));
    QQuickItem* hotKey = item(host, "hotKey");
    ASSERT_NE(hotKey, nullptr);
    EXPECT_FALSE(hotKey->isVisible());
    // Taken while the panel was closed: named when it shows again.
    held = true;
    // Flipping the flag sends no signal. Hiding and showing the window is what makes the panel ask
    // again.
    host.window()->hide();
    host.window()->show();
    host.render(10);
    EXPECT_TRUE(hotKey->isVisible());
    EXPECT_EQ(hotKey->property("text").toString(), "Alt+Super+M");
    DropdownModel::setHotKeyHeld({});
}

TEST_F(DropdownView, bluetoothTabRunsThePageLoopOnlyWhileShown) {
    test::MessageCollector messages;
    go();
    BluetoothSnapshot devices;
    devices.isOn = true;
    test::ViewHost host(engine);
    ASSERT_TRUE(load(host));
    // Loading may already have caused reads, so the checks below compare against this count and
    // not against zero.
    const int before = rig.bluetoothReads;

    rig.settings->set("dropdownTab", "bluetooth");
    test::pump(30);
    EXPECT_EQ(rig.bluetoothReads, before + 1); // at once
    // Thirty seconds on the rig's clock bring exactly one more read, giving two since the page was
    // opened.
    rig.advance(30);
    EXPECT_EQ(rig.bluetoothReads, before + 2);

    rig.settings->set("dropdownTab", "overview");
    test::pump(30);
    // The first 90 s let anything still pending run out before the count is taken. Over the second
    // 90 s a page loop still reading once per 30 s would add about three reads, so an unchanged
    // count shows that it stopped.
    rig.advance(90);
    const int left = rig.bluetoothReads;
    rig.advance(90);
    EXPECT_EQ(rig.bluetoothReads, left); // the page loop stopped (the model's own loop is much slower)

    rig.settings->set("dropdownTab", "bluetooth");
    test::pump(30);
    // Coming back reads at once again and doesn't wait for the next 30 s step.
    EXPECT_EQ(rig.bluetoothReads, left + 1);
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
}

TEST_F(DropdownView, aHiddenPanelRunsNothingAndStaysBalanced) {
    test::MessageCollector messages;
    go();
    test::ViewHost host(engine);
    ASSERT_TRUE(load(host));
    auto* model = host.root()->property("model").value<DropdownModel*>();
    EXPECT_TRUE(model->active());
    host.window()->hide();
    test::pump(20);
    EXPECT_FALSE(model->active());
    // The tiles must be gone from the item tree, not just invisible, because this search doesn't
    // filter on visibility.
    EXPECT_EQ(test::findItems(host.root(), [](QQuickItem* i) { return i->objectName().startsWith("tile:"); }).size(),
              0);
    EXPECT_EQ(rig.monitor->visibleViews(), 1); // the popup, not the view, counts the showing
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
}

TEST_F(DropdownView, updateReadyReplacesLiveAndAsksTheFrameworkToInstall) {
    test::MessageCollector messages;
    test::FakeUpdateFramework framework;
    int activations = 0;
    // The updater is given plain pointers to the store, the clock and the framework, and its
    // callback refers to the local counter. The framework and the counter are declared first, so
    // they are destroyed after it.
    Updater updater(Updater::Services{AppInfo{"2.0.0", "200", "key", std::nullopt}, rig.settings.get(), &rig.clock,
                                      &framework, [&] { ++activations; }});
    Updater::setShared(&updater);
    go();
    {
        // The inner block destroys the view before the shared updater is cleared below, so the
        // view doesn't outlive the updater it shows.
        test::ViewHost host(engine);
        ASSERT_TRUE(load(host));
        QQuickItem* live = item(host, "live");
        QQuickItem* button = item(host, "updateReady");
        ASSERT_TRUE(live && button);
        EXPECT_TRUE(live->isVisible());
        EXPECT_FALSE(button->isVisible());

        framework.scheduledUpdate("2.1.0", false);
        test::pump(20);
        EXPECT_FALSE(live->isVisible());
        ASSERT_TRUE(button->isVisible());
        EXPECT_EQ(button->property("text").toString(), QStringLiteral("Update ready \u00B7 2.1.0"));
        // The button stays inside the header, right of the name.
        const QRectF box = button->mapRectToItem(host.root(), button->boundingRect());
        // The button must end at least 12 units before the panel's right edge; the half unit
        // allows for rounding.
        EXPECT_LE(box.right(), host.root()->width() - 12 + 0.5);

        const QString folder = test::screenshotSubfolder(QStringLiteral("dropdown"));
        // The images are only saved, not compared, so this loop fails just when a file can't be
        // written.
        for (bool dark : {false, true}) {
            appearance.setColorScheme(dark ? platform::ColorScheme::dark : platform::ColorScheme::light);
            QImage image = host.render(100);
            EXPECT_TRUE(image.save(QStringLiteral("%1/update-ready-%2.png").arg(folder, dark ? "dark" : "light")));
        }

        test::click(host.window(), button);
        // One click leads to one activation and one check counted as started by the user.
        EXPECT_EQ(activations, 1);
        EXPECT_EQ(framework.state().userChecks, 1);

        // Skipped: the live indicator is back.
        framework.userChose(UpdateFramework::Choice::skip, "2.1.0");
        test::pump(20);
        EXPECT_TRUE(live->isVisible());
        EXPECT_FALSE(button->isVisible());
    }
    Updater::setShared(nullptr);
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
}

TEST_F(DropdownView, aSecondClickWhereThePointerRestsPicksTheSameTab) {
    test::MessageCollector messages;
    go();
    test::ViewHost host(engine);
    ASSERT_TRUE(load(host));
    QQuickItem* strip = item(host, "pageTabs");
    ASSERT_NE(strip, nullptr);
    const QPointF away = host.root()->mapToScene(QPointF(4, host.root()->height() - 4)); // off the strip
    // The order matters: the panel starts on the Overview, so each step, from memory through to
    // overview at the end, picks a tab that isn't the current one and the strip has to rearrange.
    const char* sections[] = {"memory", "cpu", "network", "disk", "overview"};
    for (const char* section : sections) {
        // Starts each round with the pointer off the strip, so hovering left over from the last
        // round can't affect the widths.
        test::moveMouse(host.window(), away);
        const QString name = QStringLiteral("tab-") + QLatin1String(section);
        QQuickItem* button = item(host, name);
        const QRectF before(button->x(), button->y(), button->width(), button->height());
        // The point is worked out once, before the first click. The second click reuses it even
        // though the tabs may have shifted, which is what the test is about.
        const QPointF p = test::centreOf(button);
        test::clickAt(host.window(), p);
        EXPECT_EQ(tab(), section);
        // The chosen tab takes its title and room at once, with the pointer still on the strip, and a
        // second click where the pointer rests picks it again.
        EXPECT_EQ(strip->property("wide").toString(), QLatin1String(section));
        EXPECT_GE(button->width(), before.width()) << section;
        test::clickAt(host.window(), p);
        EXPECT_EQ(tab(), section) << "the second click picked a neighbour";
    }
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
}

TEST_F(DropdownView, quitTellsItsShortcutOnHover) {
    go();
    test::ViewHost host(engine);
    ASSERT_TRUE(load(host));
    QQuickItem* quit = item(host, "quitTavrix");
    auto* tip = quit->findChild<QObject*>(QStringLiteral("quitTip"));
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->property("text").toString(), "Quit Tavrix (Ctrl+Q)");
    // The tip has to start hidden, otherwise the wait below would succeed without any hovering.
    EXPECT_FALSE(tip->property("visible").toBool());
    test::moveMouse(host.window(), test::centreOf(quit));
    // The tip may appear after a delay, so this polls and returns as soon as it is visible; 20 s
    // is only the upper limit.
    EXPECT_TRUE(QTest::qWaitFor([&] { return tip->property("visible").toBool(); }, 20000));
}

TEST_F(DropdownView, aWideFigureKeepsToItsColumn) {
    test::MessageCollector messages;
    LiveSnapshot snapshot = test::fixtureSnapshot();
    snapshot.diskAvailable = 245'000'000'000; // "245 GB free": wider than the column at full size
    go(snapshot);
    rig.settings->set("dropdownTab", "disk");
    test::ViewHost host(engine);
    ASSERT_TRUE(load(host));
    QQuickItem* figure = item(host, "bigNumber");
    ASSERT_NE(figure, nullptr);
    // Makes sure that the text's natural width really exceeds the 118 unit column. Without this
    // the bounds below could hold for a short figure and prove nothing.
    EXPECT_GT(figure->implicitWidth(), 118);
    const QRectF drawn = figure->mapRectToItem(host.root(), figure->boundingRect());
    // Both rectangles go through the same mapping, so the comparison is between the item's own box
    // and one 118 units wide that starts at its left edge. Half a unit of rounding is allowed on
    // either side.
    const QRectF column = figure->mapRectToItem(host.root(), QRectF(0, 0, 118, figure->height()));
    EXPECT_LE(drawn.right(), column.right() + 0.5);
    EXPECT_GE(drawn.left(), column.left() - 0.5);
    const QString folder = test::screenshotSubfolder(QStringLiteral("dropdown"));
    for (bool dark : {false, true}) {
        appearance.setColorScheme(dark ? platform::ColorScheme::dark : platform::ColorScheme::light);
        test::pump(30);
        EXPECT_TRUE(host.render(100).save(folder + (dark ? "/disk-wide-dark.png" : "/disk-wide-light.png")));
    }
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
}

TEST_F(DropdownView, aNewTurnTouchesOnlyTheUsingTheMostRowsThatChanged) {
    test::MessageCollector messages;
    go();
    test::ViewHost host(engine);
    ASSERT_TRUE(load(host));
    auto* model = host.root()->property("model").value<DropdownModel*>();
    ASSERT_NE(model, nullptr);
    BusiestRows* rows = model->busiest();
    ASSERT_GE(rows->rowCount(), 3);
    // The row items are recognised by two properties they declare together. The count must equal
    // the model's row count, or the identity check at the end would cover the wrong items.
    auto items = test::findItems(host.root(), [](QQuickItem* i) {
        return i->metaObject()->indexOfProperty("confirming") >= 0 &&
               i->metaObject()->indexOfProperty("offersQuit") >= 0;
    });
    ASSERT_EQ(items.size(), rows->rowCount());
    // A QPointer turns null when its item is deleted, so a row that was rebuilt instead of updated
    // shows up at the end.
    std::vector<QPointer<QQuickItem>> kept(items.begin(), items.end());
    auto keys = [&] {
        QStringList out;
        for (int i = 0; i < rows->rowCount(); ++i)
            out << rows->data(rows->index(i), BusiestRows::KeyRole).toString();
        return out;
    };
    // Between them the five spies cover changed, added, removed, moved and reset rows, so a
    // wholesale rebuild can't pass for a small update.
    QSignalSpy changed(rows, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(rows, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(rows, &QAbstractItemModel::rowsRemoved);
    QSignalSpy moved(rows, &QAbstractItemModel::rowsMoved);
    QSignalSpy reset(rows, &QAbstractItemModel::modelReset);

    // The same figures again: no row is touched.
    go();
    host.render(20);
    // Counts can't be negative, so a sum of zero means that none of the five signals fired.
    EXPECT_EQ(changed.count() + inserted.count() + removed.count() + moved.count() + reset.count(), 0);

    // An app that is not the busiest works a little harder: its row, and only its CPU figures, change (the
    // others' meters are scaled against the busiest, which stayed).
    const QStringList before = keys();
    // Finds the row with the lowest CPU figure above zero; -1 means none yet. With figures 40, 0
    // and 3, row 0 is taken first, row 1 is skipped and row 2 replaces row 0. Zero is passed over
    // because multiplying it would change nothing.
    int least = -1;
    for (int i = 0; i < rows->rowCount(); ++i) {
        const double cpu = rows->data(rows->index(i), BusiestRows::CpuRole).toDouble();
        if (cpu > 0 && (least < 0 || cpu < rows->data(rows->index(least), BusiestRows::CpuRole).toDouble())) least = i;
    }
    ASSERT_GE(least, 0);
    LiveSnapshot busier = test::fixtureSnapshot();
    // The factor is tiny, so 3.0 becomes 3.003: enough for a new value, but too little to be
    // expected to reorder the rows.
    for (AppUsage& app : busier.apps)
        if (QString::fromStdString(app.id()) == before[least]) app.cpu *= 1.001;
    go(busier);
    host.render(20);
    EXPECT_EQ(keys(), before);
    EXPECT_EQ(inserted.count() + removed.count() + moved.count() + reset.count(), 0);
    // One signal whose first and last index are the same row means that just this row was
    // reported. Its third argument lists the roles that changed.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), least);
    EXPECT_EQ(changed[0][1].value<QModelIndex>().row(), least);
    const auto roles = changed[0][2].value<QList<int>>();
    // In Qt an empty role list means that all roles may have changed, so it would slip through the
    // loop below unnoticed.
    EXPECT_FALSE(roles.isEmpty());
    for (int role : roles)
        EXPECT_TRUE(role == BusiestRows::CpuRole || role == BusiestRows::CpuTextRole || role == BusiestRows::CpuTipRole)
            << role;
    // Every place kept its item, which shows its app.
    for (std::size_t i = 0; i < kept.size(); ++i) {
        ASSERT_FALSE(kept[i].isNull());
        // Tested by membership and not by position, since the search need not return the items in
        // row order.
        EXPECT_TRUE(before.contains(kept[i]->property("key").toString()));
    }
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
}
