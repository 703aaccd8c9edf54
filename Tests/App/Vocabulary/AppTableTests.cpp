/*
 * Covers the app table on three levels: the pure functions that rank rows and word its texts, the
 * item model that turns new app lists into the smallest change signals, and the QML table driven
 * by mouse and keyboard. Apps and columns go into AppTableModel through setApps, and the view
 * reads rows from it. Open rows, the hovered row and the pending quit question are held by the
 * model under app ids, so tests can check a click either on the model or on the screen. A
 * confirmed quit leaves the table as a signal to its owner.
 */
#include "Dropdown/UiDriver.hpp"
#include "Fixtures.hpp"
#include "Main/AppTableModel.hpp"
#include "QmlHarness.hpp"
#include "QmlSetup.hpp"
#include "Support/FakeAppearance.hpp"
#include "Support/ViewRig.hpp"
#include "Theme.hpp"
#include "ViewContext.hpp"
#include "Vocabulary/AppTable.hpp"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <cmath>
#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::app;

namespace {

// Memory is the same for each app built here, so only the CPU value can influence a ranking; the
// id also serves as the name.
AppUsage usage(const std::string& id, double cpu, AppIdentity::Kind kind = AppIdentity::Kind::app) {
    return test::app(kind, id, id, cpu, 1000);
}

std::vector<std::string> ids(const std::vector<const AppUsage*>& rows) {
    std::vector<std::string> out;
    for (const AppUsage* row : rows)
        out.push_back(row->id());
    return out;
}

} // namespace

// NaN needs a fixed place because it compares false with every number, which would break the
// consistent order a sort relies on. Ranking comes before the cut: limit 2 keeps d and b, not the
// first two given.
TEST(AppTableRows, rankByTheFirstColumnStablyAndKeepTheLimit) {
    std::vector<AppUsage> apps{usage("a", 0.1), usage("b", 0.5), usage("c", 0.1), usage("d", 0.9),
                               usage("e", std::nan(""))};
    std::vector<AppColumn> cpu{AppColumn::cpu, AppColumn::memory};
    struct Case {
        const char* name;
        std::vector<AppColumn> columns;
        std::int64_t limit;
        std::vector<std::string> expected;
    } cases[] = {
        {"ranked, ties keep their order, a NaN last", cpu, 10, {"d", "b", "a", "c", "e"}},
        {"limit cuts", cpu, 2, {"d", "b"}},
        {"limit 0 shows nothing", cpu, 0, {}},
        {"negative limit shows nothing", cpu, -3, {}},
        {"no columns: the given order", {}, 3, {"a", "b", "c"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ids(AppTable::rows(apps, c.columns, c.limit)), c.expected) << c.name;
}

TEST(AppTableRows, anOpenedAppShowsItsEightBusiestProcesses) {
    AppUsage app = usage("app", 1);
    // Even processes fall from p0 at 0.50 to p10 at 0.40, odd ones rise from p1 at 0.01 to p11 at
    // 0.11. The eight busiest are thus the six even ones, then p11 and p9, which mixes the given
    // order.
    for (int i = 0; i < 12; ++i)
        app.children.push_back(usage("p" + std::to_string(i), i % 2 ? i * 0.01 : 0.5 - i * 0.01));
    auto rows = AppTable::processRows(app, {AppColumn::cpu});
    ASSERT_EQ(rows.size(), 8u);
    for (std::size_t i = 1; i < rows.size(); ++i)
        EXPECT_GE(rows[i - 1]->cpu, rows[i]->cpu);
    EXPECT_EQ(rows.front()->id(), "p0");
    EXPECT_EQ(ids(AppTable::processRows(app, {})).front(), "p0"); // given order without columns
}

// The background figure is the app count minus the open apps, 40 - 12 = 28, and stops at 0 when
// more are open than counted. Without an open count both figures become dashes; without an app
// count or a column to sort by there is no line at all.
TEST(AppTableTexts, countLineSplitsOpenAndBackgroundApps) {
    std::vector<AppColumn> cpu{AppColumn::cpu};
    struct Case {
        std::optional<std::int64_t> appCount, open;
        std::vector<AppColumn> columns;
        std::optional<std::string> expected;
    } cases[] = {
        {40, 12, cpu, "12 open apps \xC2\xB7 28 in the background \xC2\xB7 sorted by CPU"},
        {40, 55, cpu, "55 open apps \xC2\xB7 0 in the background \xC2\xB7 sorted by CPU"},
        {40, std::nullopt, cpu,
         "\xE2\x80\x93 open apps \xC2\xB7 \xE2\x80\x93 in the background \xC2\xB7 sorted by CPU"},
        {std::nullopt, 12, cpu, std::nullopt},
        {40, 12, {}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppTable::countLine(c.appCount, c.open, c.columns), c.expected);
}

TEST(AppTableTexts, processLinesHintsAndOneLineNames) {
    EXPECT_EQ(AppTable::processLine(1), "1 process");
    EXPECT_EQ(AppTable::processLine(0), "0 processes");
    EXPECT_EQ(AppTable::processLine(23), "23 processes");
    EXPECT_EQ(AppTable::hint(false, false), "");
    EXPECT_EQ(AppTable::hint(true, false), "Shows its processes");
    EXPECT_EQ(AppTable::hint(true, true), "Hides its processes");
    EXPECT_EQ(AppTable::quitTitle("Two\nLines"), "Quit Two Lines?");
    // Each control character becomes one space, so the pair "\r\n" leaves two.
    EXPECT_EQ(AppTable::oneLine("a\r\nb\tc"), "a  b c");
}

TEST(AppTableTexts, onlyOtherAppsWithABundleOfferQuit) {
    const std::string own = "/usr/share/applications/tavrix.desktop";
    struct Case {
        const char* name;
        AppUsage app;
        bool expected;
    } cases[] = {
        {"another app", usage("/x/editor.desktop", 0.1), true},
        {"the system", usage("Linux System", 0.1, AppIdentity::Kind::system), false},
        {"a tool", usage("make", 0.1, AppIdentity::Kind::tool), false},
        {"this program", usage(own, 0.1), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppTable::offersQuit(c.app, own), c.expected) << c.name;
    // Opening takes both an expandable table and at least one process entry.
    EXPECT_FALSE(AppTable::canOpen(usage("a", 1), true));
    AppUsage withChild = usage("a", 1);
    withChild.children.push_back(usage("child", 1));
    EXPECT_TRUE(AppTable::canOpen(withChild, true));
    EXPECT_FALSE(AppTable::canOpen(withChild, false));
}

TEST(AppTableModelRows, aTurnWithoutVisibleChangeTouchesNoRowAndAChangedFigureOnlyItsCells) {
    LiveSnapshot snapshot = test::fixtureSnapshot();
    const auto columns = SectionPage::columns().at(Section::Kind::cpu);
    AppTableModel model;
    model.setLimit(12);
    model.setApps(snapshot.apps, columns, 14);
    ASSERT_GT(model.rowCount(), 1);
    // The spies start after the first fill, so they count only what later updates cause.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy layout(&model, &QAbstractItemModel::layoutChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy titleLine(&model, &AppTableModel::rowsChanged);
    // Adds up every way the model could touch a row, plus the title line's signal, so a reset or a
    // move cannot pass unnoticed.
    auto rowSignals = [&] {
        return changed.count() + inserted.count() + removed.count() + moved.count() + layout.count() + reset.count() +
               titleLine.count();
    };

    // The same figures again, and a figure no column shows.
    model.setApps(snapshot.apps, columns, 14);
    // These edits change the data but no cell: the CPU page shows CPU, its average and threads,
    // not disk reads.
    auto unseen = snapshot.apps;
    unseen[1].children.clear();
    unseen[1].diskReadRate += 1;
    model.setApps(unseen, columns, 14);
    EXPECT_EQ(rowSignals(), 0);

    // The top app's CPU moves: its row's cells, and nothing else.
    auto busier = unseen;
    const QString top = model.data(model.index(0), AppTableModel::IdRole).toString();
    // The leading app is looked up by id because its place in the list need not match its row.
    // Raising its CPU keeps it in front, so no row has to move.
    for (AppUsage& app : busier)
        if (QString::fromStdString(app.id()) == top) app.cpu += 0.25;
    model.setApps(busier, columns, 14);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 0);
    EXPECT_EQ(changed[0][1].value<QModelIndex>().row(), 0);
    // Naming just the cells role means that views need not read the row's other roles again.
    EXPECT_EQ(changed[0][2].value<QList<int>>(), QList<int>{AppTableModel::CellsRole});
    EXPECT_EQ(rowSignals(), 1);
}

namespace {

// Shared setup for tests that show the real table. Each test creates its own host and then calls
// load, which fills model; before that the pointer is null. The bundle path set here makes the
// Tavrix row count as this program.
class AppTableView : public ::testing::Test, public test::ViewRig {
protected:
    void SetUp() override {
        // Without animations, a height or state read after a short render is the final one.
        appearance.setAnimationsEnabled(false);
        ViewContext::setOwnBundlePath(QStringLiteral("/usr/share/applications/tavrix.desktop"));
    }
    // Both values are shared static state that would otherwise carry over into the next test.
    void TearDown() override {
        ViewContext::setOwnBundlePath(QString());
        Theme::setShared(nullptr);
    }

    /// The busy laptop's apps, the editor with two processes and a flag, plus this program's own row.
    static std::vector<AppUsage> apps() {
        LiveSnapshot s = test::fixtureSnapshot();
        std::vector<AppUsage> out = s.apps;
        // The line break in the second name puts a multi-line process name through the real view.
        out[0].children = {usage("editor-main", 0.6), usage("editor-helper\nsecond line", 0.2)};
        out[0].flag = "Not responding";
        out[1].note = "2 windows";
        AppUsage own = usage("/usr/share/applications/tavrix.desktop", 0.02);
        own.name = "Tavrix";
        out.push_back(own);
        return out;
    }

    // Loads the table, takes the model from its root item, fills it and renders once so that rows
    // exist to click. The QML handler counts quit signals and keeps the last app, which lets tests
    // read them as plain properties. Returns false if loading fails or the root has no such model.
    bool load(test::ViewHost& host) {
        if (!host.loadText(R"(
import QtQuick
import Tavrix.UI
AppTable {
    width: 640
    title: "Apps using CPU"
    limit: 12
    expandable: true
    showsProcessCount: true
    property int quits: 0
    property var lastQuit: null
    onQuit: app => { quits += 1; lastQuit = app }
}
)"))
            return false;
        model = host.root()->property("model").value<AppTableModel*>();
        if (!model) return false;
        model->setApps(apps(), SectionPage::columns().at(Section::Kind::cpu), 14);
        host.render(50);
        return true;
    }

    QQuickItem* row(test::ViewHost& host, const std::string& id) {
        return test::findItem(host.root(), QStringLiteral("appRow:") + QString::fromStdString(id));
    }
    QQuickItem* quitButton(test::ViewHost& host, const std::string& id) {
        return test::findItem(host.root(), QStringLiteral("quit:") + QString::fromStdString(id));
    }
    // Searches from the window's content item, not the table's root, because the confirmation's
    // buttons are not looked for inside the table.
    QQuickItem* overlayItem(test::ViewHost& host, const char* name) {
        return test::findItem(host.window()->contentItem(), QString::fromLatin1(name));
    }

    AppTableModel* model = nullptr;
    const std::string editor = "/nonexistent/org.example.Editor.desktop";
    const std::string browser = "/usr/share/applications/org.example.Browser.desktop";
};

} // namespace

TEST_F(AppTableView, rowsOpenAndCloseOnlyWhenTheyHaveProcesses) {
    test::MessageCollector messages;
    test::ViewHost host(engine);
    ASSERT_TRUE(load(host));
    ASSERT_EQ(model->rowCount(), 5);
    // Dashes stand for both figures, the text used when no open count is known.
    EXPECT_EQ(
        model->countLine(),
        QString::fromUtf8("\xE2\x80\x93 open apps \xC2\xB7 \xE2\x80\x93 in the background \xC2\xB7 sorted by CPU"));
    const qreal closedHeight = host.root()->height();

    test::click(host.window(), row(host, editor));
    EXPECT_TRUE(model->isOpen(QString::fromStdString(editor)));
    host.render(50);
    // Two process lines of 30 each are added below the editor.
    EXPECT_EQ(host.root()->height(), closedHeight + 2 * 30);

    test::click(host.window(), row(host, browser)); // no process entries: nothing opens
    EXPECT_FALSE(model->isOpen(QString::fromStdString(browser)));

    // The opened row survives a new snapshot with the apps in another order.
    auto reordered = apps();
    // After the swap the editor is at index 1, and its low CPU moves it down the ranking too. The
    // open state must therefore follow the id, not the row number.
    std::swap(reordered[0], reordered[1]);
    reordered[1].cpu = 0.01;
    model->setApps(reordered, SectionPage::columns().at(Section::Kind::cpu), 14);
    EXPECT_TRUE(model->isOpen(QString::fromStdString(editor)));
    // Lays out the new order first, since the next click is aimed at where the editor's row is
    // now.
    host.render(50);

    test::click(host.window(), row(host, editor));
    EXPECT_FALSE(model->isOpen(QString::fromStdString(editor)));
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
}

TEST_F(AppTableView, quitShowsOnHoverAndAsksBeforeCallingTheOwnerOnce) {
    test::MessageCollector messages;
    test::ViewHost host(engine);
    ASSERT_TRUE(load(host));
    QQuickItem* root = host.root();
    QQuickItem* editorQuit = quitButton(host, editor);
    ASSERT_NE(editorQuit, nullptr);
    EXPECT_FALSE(editorQuit->isEnabled());

    // Quit shows on the hovered row only, and never on the system, a tool or this program.
    for (const char* id : {"Linux System", "make", "/usr/share/applications/tavrix.desktop"}) {
        test::moveMouse(host.window(), test::centreOf(row(host, id)));
        // Confirms that the pointer really reached this row; otherwise a disabled button would
        // prove nothing.
        EXPECT_EQ(model->hovered(), QString::fromLatin1(id));
        EXPECT_FALSE(quitButton(host, id)->isEnabled()) << id;
    }
    test::moveMouse(host.window(), test::centreOf(row(host, editor)));
    EXPECT_EQ(model->hovered(), QString::fromStdString(editor));
    EXPECT_TRUE(editorQuit->isEnabled());
    EXPECT_FALSE(quitButton(host, browser)->isEnabled());

    // Cancel: nothing reaches the owner.
    test::click(host.window(), editorQuit);
    ASSERT_TRUE(model->confirming());
    EXPECT_EQ(model->confirmTitle(), QStringLiteral("Quit Editor?"));
    // Lets pending events run so the confirmation is ready before its button is looked up.
    test::pump(50);
    test::click(host.window(), overlayItem(host, "cancelQuit"));
    EXPECT_FALSE(model->confirming());
    EXPECT_EQ(root->property("quits").toInt(), 0);

    // Escape cancels too.
    test::moveMouse(host.window(), test::centreOf(row(host, editor)));
    test::click(host.window(), editorQuit);
    ASSERT_TRUE(model->confirming());
    test::pump(50);
    test::pressKey(host.window(), Qt::Key_Escape);
    EXPECT_FALSE(model->confirming());
    EXPECT_EQ(root->property("quits").toInt(), 0);

    // Quit: the owner hears once, with that app.
    test::moveMouse(host.window(), test::centreOf(row(host, editor)));
    test::click(host.window(), editorQuit);
    test::pump(50);
    test::click(host.window(), overlayItem(host, "confirmQuit"));
    test::pump(50);
    EXPECT_FALSE(model->confirming());
    // The count runs from the start of the test, so 1 also shows that neither cancelled attempt
    // reached the owner.
    EXPECT_EQ(root->property("quits").toInt(), 1);
    EXPECT_EQ(root->property("lastQuit").toMap().value("id").toString(), QString::fromStdString(editor));
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
}

// Saves pictures of four states in each appearance; what is checked is that they can be saved and
// that no messages appear, not their pixels.
TEST_F(AppTableView, screenshotsInBothAppearances) {
    test::MessageCollector messages;
    const QString folder = test::screenshotSubfolder(QStringLiteral("app-table"));
    for (bool dark : {false, true}) {
        appearance.setColorScheme(dark ? platform::ColorScheme::dark : platform::ColorScheme::light);
        test::pump(20);
        const QString suffix = dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png");
        // A new host for each appearance starts with closed rows and no question, and load points
        // model at the new table.
        test::ViewHost host(engine);
        ASSERT_TRUE(load(host));
        EXPECT_TRUE(host.render(100).save(folder + "/collapsed" + suffix));
        model->toggle(QString::fromStdString(editor));
        EXPECT_TRUE(host.render(100).save(folder + "/expanded" + suffix));
        test::moveMouse(host.window(), test::centreOf(row(host, browser)));
        EXPECT_TRUE(host.render(300).save(folder + "/hover-quit" + suffix));
        model->requestQuit(QString::fromStdString(browser));
        EXPECT_TRUE(host.render(300).save(folder + "/confirm" + suffix));
        // Closes the question before this host goes away at the end of the pass.
        model->cancelQuit();
    }
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
}
