/*
 * Checks the section page both as drawn QML and as a bare model. For the drawn tests a rig builds
 * a monitor with a clock the test moves, `feed` pushes snapshots into it, and a view host loads
 * the page with that monitor and a section name. The tests then find items by object name or text,
 * send mouse or key events, let the event loop run and read properties back. Snapshots are fed
 * before the page loads, and a render comes before the first event because positions are only
 * known after layout.
 */
#include "Fixtures.hpp"
#include "Main/Pages/SectionPageModel.hpp"
#include "MonitorRig.hpp"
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
#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::app;

namespace {

const QString kPage = QStringLiteral("qrc:/qt/qml/Tavrix/UI/SectionPage.qml");

/// A 16-core hybrid machine: 8 efficiency cores first, then 8 performance cores, and 12 busy apps.
LiveSnapshot hybrid() {
    // The fixture must carry CPU figures: `s.cpu` is used below without a check.
    LiveSnapshot s = test::fixtureSnapshot();
    s.cpu->perCore.clear();
    // Load climbs within each group, so a bar in the wrong place stands out: cores 0 to 7 run from
    // 0.1 to 0.45, cores 8 to 15 from 0.2 to 0.83.
    for (int i = 0; i < 16; ++i)
        s.cpu->perCore.push_back(i < 8 ? 0.1 + 0.05 * i : 0.2 + 0.09 * (i - 8));
    s.cpu->efficiencyCores = 8;
    s.cpu->performanceCores = 8;
    // CPU falls while the byte count rises: i = 0 gives 0.5 and 50 MiB, i = 9 gives 0.05 and 59
    // MiB. The two orders are opposite, so a table sorted by the wrong one shows it.
    for (int i = 0; i < 10; ++i) {
        AppUsage a = test::app(AppIdentity::Kind::tool, "tool" + std::to_string(i), "worker-" + std::to_string(i),
                               0.05 * (10 - i), (50ull + i) << 20);
        s.apps.push_back(a);
    }
    return s;
}

/// Snapshots whose figures wander a little around `last`, ending with `last` itself.
void feed(test::MonitorRig& rig, const LiveSnapshot& last, int count = 40) {
    // The default of 40 samples, 1.5 apart, moves the clock by 60, enough to fill a chart. Tests
    // that only need current figures pass 2.
    for (int i = 0; i < count; ++i) {
        LiveSnapshot s = last;
        // Stays between 0.1 and 0.9, so CPU and GPU are scaled by 0.15 to 1.35. Upload uses 1.5 −
        // wave and therefore peaks where download dips.
        double wave = 0.5 + 0.4 * std::sin(i / 5.0);
        // The final round is left unscaled, so the page's current figures are exactly those of
        // `last`. The optional figures are scaled only where present, which lets views with a
        // missing part through unchanged.
        if (i + 1 < count) {
            if (s.cpu) s.cpu->user *= wave * 1.5;
            if (s.gpu) s.gpu->device *= wave * 1.5;
            s.diskReadPerSecond *= wave;
            s.networkInPerSecond *= wave;
            s.networkOutPerSecond *= 1.5 - wave;
            if (s.systemWatts) *s.systemWatts *= wave + 0.5;
        }
        // Replaces whatever date `last` carried, and is read before the clock moves on, so dates
        // rise from sample to sample. After the loop the clock stands 1.5 past the last one.
        s.date = rig.clock.now();
        rig.monitor->apply(std::move(s));
        rig.advance(1.5);
    }
}

// One state of a page to draw. An empty optional from `snapshot` means nothing is fed at all,
// which is not the same as feeding a snapshot without figures.
struct View {
    const char* name;
    const char* section;
    std::function<std::optional<LiveSnapshot>()> snapshot;
};

// A name must be unique, as it serves both as the image's file name and as the key another test
// looks a view up by. The lambdas change memory, GPU and battery figures without checking for
// them, so the fixture has to carry all three.
std::vector<View> views() {
    auto fixture = [] { return std::optional<LiveSnapshot>(test::fixtureSnapshot()); };
    return {
        {"cpu", "cpu", fixture},
        {"cpu-hybrid", "cpu", [] { return std::optional<LiveSnapshot>(hybrid()); }},
        {"memory", "memory",
         [] {
             // Swap a quarter used: 512 MiB of 2 GiB.
             auto s = test::fixtureSnapshot();
             s.memory->swapUsed = 512ull << 20;
             s.memory->swapTotal = 2ull << 30;
             return std::optional<LiveSnapshot>(s);
         }},
        {"gpu", "gpu",
         [] {
             auto s = test::fixtureSnapshot();
             s.gpu->hasRendererShares = true;
             s.gpu->renderer = 0.38;
             s.gpu->tiler = 0.12;
             s.gpu->memoryAllocated = 4ull << 30;
             return std::optional<LiveSnapshot>(s);
         }},
        {"gpu-linux", "gpu", fixture},
        {"gpu-no-reader", "gpu",
         [] {
             auto s = test::fixtureSnapshot();
             s.gpu.reset();
             return std::optional<LiveSnapshot>(s);
         }},
        {"power", "power",
         [] {
             auto s = test::fixtureSnapshot();
             s.battery->health = 0.87;
             s.battery->temperatureCelsius = 33.5;
             return std::optional<LiveSnapshot>(s);
         }},
        {"power-desktop", "power",
         [] {
             // Without a battery there is still a system draw to show. The "power-no-figures" view
             // below drops both, which is what brings up the page's `noPowerLine`.
             auto s = test::fixtureSnapshot();
             s.battery.reset();
             s.systemWatts = 38.5;
             return std::optional<LiveSnapshot>(s);
         }},
        {"disk", "disk",
         [] {
             auto s = test::fixtureSnapshot();
             s.diskName = "nvme0n1";
             s.volumes = {
                 {"Root", "/", 494'384'795'648, 0, true},
                 {"Backup drive with a rather long name", "/media/backup", 2'000'000'000'000, 812'000'000'000, false}};
             s.diskWrittenTotal = 48'200'000'000;
             s.diskReadTotal = 91'700'000'000;
             return std::optional<LiveSnapshot>(s);
         }},
        {"network", "network", fixture},
        {"network-wired", "network",
         [] {
             // These three changes belong together. With only some of them the snapshot would
             // describe a Wi-Fi and a wired connection at once.
             auto s = test::fixtureSnapshot();
             s.wifi.reset();
             s.connection = ConnectionKind::wired;
             s.wired = WiredPort{"enp3s0", "192.168.1.20", 1000};
             return std::optional<LiveSnapshot>(s);
         }},
        {"power-no-figures", "power",
         [] {
             auto s = test::fixtureSnapshot();
             s.battery.reset();
             s.systemWatts.reset();
             return std::optional<LiveSnapshot>(s);
         }},
        {"network-no-apps", "network",
         [] {
             // Only the list of apps goes; the fixture's network rates stay, so the page has
             // figures but nobody to list.
             auto s = test::fixtureSnapshot();
             s.networkApps.clear();
             return std::optional<LiveSnapshot>(s);
         }},
        {"empty", "cpu", [] { return std::optional<LiveSnapshot>(LiveSnapshot{}); }},
        {"loading", "cpu", [] { return std::optional<LiveSnapshot>(); }},
    };
}

/// The theme and the QML engine every page test draws with.
struct PageRig : test::ViewRig {
    test::MonitorRig monitor;

    PageRig() {
        // The fixture's apps own gigabytes: their share of memory is of the fixture machine's 16 GiB.
        monitor.physicalMemory = test::fixtureSnapshot().memory->total;
        monitor.build();
    }
    // A destructor's body runs before the members and the base are destroyed, so the shared theme
    // is let go while the rest of the rig still exists, and the next rig in a loop does not start
    // with this one's pointer.
    ~PageRig() { Theme::setShared(nullptr); }

    // The event loop runs after the switch so that whatever reacts to the new scheme has done so
    // before the caller renders.
    void setDark(bool dark) {
        appearance.setColorScheme(dark ? platform::ColorScheme::dark : platform::ColorScheme::light);
        test::pump(20);
    }
};

// Sends both halves of a click straight to the window, at a point in window coordinates. The
// button state is the one after each event: left is down after the press, nothing is down after
// the release.
void click(QQuickWindow* window, QPointF p) {
    QMouseEvent press(QEvent::MouseButtonPress, p, window->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(window, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, p, window->mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(window, &release);
}

// A move with no button held, so that it counts as hovering and not as a drag.
void hover(QQuickWindow* window, QPointF p) {
    QMouseEvent move(QEvent::MouseMove, p, window->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &move);
}

/// A key press as the window system delivers it, so that shortcuts see it.
void pressKey(QQuickWindow* window, int key) {
    // Activation is only requested here and arrives through the event loop, hence the wait before
    // the key is sent.
    window->requestActivate();
    test::pump(20);
    QTest::keyClick(window, static_cast<Qt::Key>(key));
}

// Gives scene coordinates, which are what `click` and `hover` take. It needs an item that has been
// laid out: with a size of zero it returns the item's corner.
QPointF centreOf(QQuickItem* item) {
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
}

} // namespace

// The collector is declared outside the loop and read after it, so warnings from tearing down each
// page count as well as those from loading and drawing.
TEST(MetricPage, rendersEveryPageInBothAppearancesWithoutWarnings) {
    test::MessageCollector messages;
    const QString folder = test::screenshotFolder() + QStringLiteral("/metric-pages");
    QDir().mkpath(folder);
    for (const View& view : views()) {
        // A new rig for each view keeps one view's history out of the next. It is declared before
        // the host, so the host is destroyed first, while the engine and monitor it uses still
        // exist.
        PageRig rig;
        if (auto snapshot = view.snapshot()) feed(rig.monitor, *snapshot);
        test::ViewHost host(rig.engine);
        ASSERT_TRUE(host.load(kPage, {{"monitor", QVariant::fromValue(rig.monitor.monitor.get())},
                                      {"section", QString::fromLatin1(view.section)}}))
            << view.name;
        host.root()->setWidth(1000);
        for (bool dark : {false, true}) {
            rig.setDark(dark);
            host.render(0);
            // Needs the render before it: text wraps at the width of 1000, and only then is the
            // content height known. Content of 900 gives a height of 904, content of 200 gives the
            // minimum of 300.
            host.root()->setHeight(std::max(300.0, host.root()->property("contentHeight").toDouble() + 4));
            QImage image = host.render(100);
            ASSERT_FALSE(image.isNull()) << view.name;
            QString name =
                QStringLiteral("%1/%2-%3.png")
                    .arg(folder, QLatin1String(view.name), dark ? QStringLiteral("dark") : QStringLiteral("light"));
            EXPECT_TRUE(image.save(name)) << name.toStdString();
        }
        // The "empty" view counts as having a snapshot, although there is nothing in it.
        EXPECT_EQ(host.root()->property("hasSnapshot").toBool(), std::string(view.name) != "loading") << view.name;
    }
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(QLatin1Char('\n')).toStdString();
}

TEST(MetricPage, whatIsMissingIsSaidInALine) {
    struct Case {
        const char* view;
        const char* line; // the item that must show
        const char* text;
    } cases[] = {
        {"power-no-figures", "noPowerLine", "This computer reports no battery and no power draw."},
        {"network-no-apps", "noAppsLine", "No app’s network use to show right now."},
    };
    for (const auto& c : cases) {
        PageRig rig;
        // The optional is dereferenced, so a case may name any view except "loading". A name that
        // matches no view feeds nothing.
        for (const View& view : views())
            if (std::string(view.name) == c.view) feed(rig.monitor, *view.snapshot());
        test::ViewHost host(rig.engine);
        // Knows two sections only: a case whose view belongs to neither power nor network needs
        // another branch.
        const char* section = std::string(c.view).starts_with("power") ? "power" : "network";
        ASSERT_TRUE(host.load(kPage, {{"monitor", QVariant::fromValue(rig.monitor.monitor.get())},
                                      {"section", QString::fromLatin1(section)}}));
        host.root()->setWidth(1000);
        host.render(50);
        auto* line = host.root()->findChild<QQuickItem*>(QString::fromLatin1(c.line));
        ASSERT_NE(line, nullptr) << c.view;
        EXPECT_TRUE(line->isVisible()) << c.view;
        EXPECT_EQ(line->property("text").toString(), QString::fromUtf8(c.text));
        EXPECT_EQ(test::cutTexts(host.root()), QStringList()) << c.view;
    }
    // With figures neither line shows.
    PageRig rig;
    feed(rig.monitor, test::fixtureSnapshot());
    test::ViewHost host(rig.engine);
    ASSERT_TRUE(host.load(
        kPage, {{"monitor", QVariant::fromValue(rig.monitor.monitor.get())}, {"section", QStringLiteral("network")}}));
    host.render(50);
    // The line must exist even when it is not wanted: it is found first and then checked to be
    // hidden, so a page that did not create it would fail here.
    auto* line = host.root()->findChild<QQuickItem*>(QStringLiteral("noAppsLine"));
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(line->isVisible());
}

TEST(MetricPage, anAppsNameKeepsItsRoomBeforeItsNote) {
    PageRig rig;
    LiveSnapshot s = test::fixtureSnapshot();
    // Puts the busiest app first, so the long name and note go to the app that leads in CPU use.
    std::sort(s.apps.begin(), s.apps.end(), [](const AppUsage& a, const AppUsage& b) { return a.cpu > b.cpu; });
    s.apps[0].name = "Photo Editor Professional Studio";
    s.apps[0].note = "restarted twice in the last hour after running out of memory";
    feed(rig.monitor, s);
    test::ViewHost host(rig.engine);
    ASSERT_TRUE(host.load(
        kPage, {{"monitor", QVariant::fromValue(rig.monitor.monitor.get())}, {"section", QStringLiteral("cpu")}}));
    // Narrower than the 1000 of the other tests, so name and note have to compete for the width.
    host.root()->setWidth(760);
    host.render(50);
    QStringList cut = test::cutTexts(host.root());
    // The note may give way; the name may not.
    EXPECT_FALSE(cut.join('\n').contains(QStringLiteral("Photo Editor Professional Studio")))
        << cut.join('\n').toStdString();
}

TEST(MetricPage, escapeAndTheOverviewLinkGoBack) {
    // Each way back gets its own page, since the first one already leaves the selection on
    // "overview".
    for (bool useKey : {true, false}) {
        PageRig rig;
        feed(rig.monitor, test::fixtureSnapshot(), 2);
        test::ViewHost host(rig.engine);
        ASSERT_TRUE(host.load(kPage, {{"monitor", QVariant::fromValue(rig.monitor.monitor.get())},
                                      {"section", QStringLiteral("memory")}}));
        host.root()->setSize({1000, 800});
        host.render(50);
        EXPECT_EQ(host.root()->property("selection").toString(), "memory");
        if (useKey) {
            pressKey(host.window(), Qt::Key_Escape);
        } else {
            auto* link = host.root()->findChild<QQuickItem*>(QStringLiteral("backLink"));
            ASSERT_TRUE(link);
            click(host.window(), centreOf(link));
        }
        test::pump(20);
        EXPECT_EQ(host.root()->property("selection").toString(), "overview") << (useKey ? "Escape" : "link");
    }
}

TEST(MetricPage, hoveringALegendInfoTipShowsItsHelp) {
    PageRig rig;
    feed(rig.monitor, test::fixtureSnapshot(), 2);
    test::ViewHost host(rig.engine);
    ASSERT_TRUE(host.load(
        kPage, {{"monitor", QVariant::fromValue(rig.monitor.monitor.get())}, {"section", QStringLiteral("cpu")}}));
    host.root()->setSize({1000, 1400});
    host.render(50);
    QQuickItem* tip = nullptr;
    // Walks the item tree for the tip, which has both this text and a `shown` property; reading an
    // undeclared property gives an invalid value, and that rules out other items. A std::function
    // is needed because the lambda calls itself.
    std::function<void(QQuickItem*)> search = [&](QQuickItem* item) {
        if (item->property("text").toString() == QStringLiteral("Time spent running your apps.") &&
            item->property("shown").isValid())
            tip = item;
        for (QQuickItem* child : item->childItems())
            search(child);
    };
    search(host.root());
    ASSERT_TRUE(tip);
    EXPECT_FALSE(tip->property("shown").toBool());
    hover(host.window(), centreOf(tip));
    test::pump(20);
    EXPECT_TRUE(tip->property("shown").toBool());
    {
        // The help is set in a 230-point frame.
        QList<QQuickItem*> texts;
        // The opposite filter: visible items with the same text but without `shown`, which leaves
        // the help's own text and not the tip.
        std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
            if (item->isVisible() && !item->property("shown").isValid() &&
                item->property("text").toString() == QStringLiteral("Time spent running your apps."))
                texts << item;
            for (QQuickItem* child : item->childItems())
                collect(child);
        };
        // Starts at the window's content item, not at the page, so a popup placed outside the page
        // is found too.
        collect(host.window()->contentItem());
        ASSERT_EQ(texts.size(), 1);
        EXPECT_EQ(texts[0]->width(), 230);
    }
    // A corner away from the tip, so that the pointer leaves it.
    hover(host.window(), QPointF(2, 2));
    test::pump(20);
    EXPECT_FALSE(tip->property("shown").toBool());
}

// Calls the model directly, without QML or a confirmation step. The same app is quit twice, first
// while absent from `running` and then while listed there, so only the list explains the different
// outcome.
TEST(MetricPage, quittingFromThePageToastsOnlyWhenTheAppWasRunning) {
    test::MonitorRig rig;
    Monitor& monitor = rig.build();
    LiveSnapshot s = test::fixtureSnapshot();
    s.date = rig.clock.now();
    monitor.apply(s);
    SectionPageModel page;
    page.setMonitor(&monitor);
    page.setSection(QStringLiteral("memory"));

    const std::string editor = s.apps[0].id();
    page.quit(QString::fromStdString(editor)); // not running: asked for nothing, no toast
    EXPECT_TRUE(rig.apps.asked.empty());
    EXPECT_FALSE(monitor.toast());

    rig.apps.running = {editor};
    rig.apps.endsAtOnce = true;
    page.quit(QString::fromStdString(editor));
    EXPECT_EQ(rig.apps.asked, std::vector<std::string>{editor});
    EXPECT_EQ(monitor.toast(), "Editor quit · 2.1 GB freed");

    page.quit(QStringLiteral("make")); // a tool has no bundle path: nothing happens
    EXPECT_EQ(rig.apps.asked.size(), 1u);
}

// No monitor is set, so `valid()` stays false even for the known sections. One model goes through
// all rows, so moving from "network" to "sound" also shows that title and columns are cleared.
TEST(MetricPage, modelNamesTheTableAndRefusesOtherSections) {
    SectionPageModel page;
    struct Row {
        const char* section;
        const char* title;
        const char* columns;
        bool count;
    } rows[] = {
        {"cpu", "Apps using CPU", "page.cpu", true},
        {"memory", "Apps using memory", "page.memory", true},
        {"gpu", "Apps using the GPU", "page.gpu", true},
        {"power", "Apps using power", "page.power", true},
        {"disk", "Apps using the disk", "page.disk", true},
        {"network", "Apps using the network", "network", false},
        {"sound", "", "", false},
        {"temperature", "", "", false},
    };
    for (const Row& r : rows) {
        page.setSection(QString::fromLatin1(r.section));
        EXPECT_EQ(page.appsTitle(), QString::fromUtf8(r.title)) << r.section;
        EXPECT_EQ(page.columnSet(), QString::fromLatin1(r.columns)) << r.section;
        EXPECT_EQ(page.showsAppCount(), r.count) << r.section;
        EXPECT_FALSE(page.valid());
    }
}

TEST(MetricPage, tableOpensRowsShowsQuitOnHoverAndQuitsOnce) {
    PageRig rig;
    LiveSnapshot s = test::fixtureSnapshot();
    // Copied before the parent gets its child, and with its own children cleared, so the nesting
    // is one level deep. Only the name differs from the parent.
    AppUsage child = s.apps[0];
    child.children.clear();
    child.name = "editor-helper";
    s.apps[0].children = {child};
    feed(rig.monitor, s, 2);
    const std::string editor = s.apps[0].id();
    rig.monitor.apps.running = {editor};
    rig.monitor.apps.endsAtOnce = true;
    test::ViewHost host(rig.engine);
    ASSERT_TRUE(host.load(
        kPage, {{"monitor", QVariant::fromValue(rig.monitor.monitor.get())}, {"section", QStringLiteral("cpu")}}));
    host.root()->setSize({1000, 1600});
    host.render(50);
    auto* table = host.root()->findChild<QQuickItem*>(QStringLiteral("appTable"));
    ASSERT_TRUE(table);
    auto* model = table->property("model").value<QObject*>();
    ASSERT_TRUE(model);

    QQuickItem* row = nullptr;
    // Keeps the first match and visits parents before their children, so an item nested in the row
    // that carries the same id cannot replace it.
    std::function<void(QQuickItem*)> search = [&](QQuickItem* item) {
        if (!row && item->property("appId").toString() == QString::fromStdString(editor)) row = item;
        for (QQuickItem* c : item->childItems())
            search(c);
    };
    search(table);
    ASSERT_TRUE(row);
    hover(host.window(), row->mapToScene(QPointF(40, 12)));
    test::pump(30);
    EXPECT_EQ(model->property("hovered").toString(), QString::fromStdString(editor));

    // The model is known here only as a QObject, so its methods are called by name. On the same
    // thread such a call has finished when it returns.
    QMetaObject::invokeMethod(model, "toggle", Q_ARG(QString, QString::fromStdString(editor)));
    test::pump(20);
    EXPECT_TRUE(row->property("open").toBool());

    QMetaObject::invokeMethod(model, "requestQuit", Q_ARG(QString, QString::fromStdString(editor)));
    EXPECT_TRUE(model->property("confirming").toBool());
    EXPECT_TRUE(rig.monitor.apps.asked.empty()); // nothing before the answer
    QMetaObject::invokeMethod(model, "confirmQuit");
    test::pump(20);
    EXPECT_EQ(rig.monitor.apps.asked, std::vector<std::string>{editor});
    EXPECT_EQ(rig.monitor.monitor->toast(), "Editor quit · 2.1 GB freed");

    // An app that is no longer running: asked once more, no new toast.
    rig.monitor.apps.running.clear();
    // The old toast must be gone, or the last check could not tell it from a new one.
    rig.monitor.advance(5); // the first toast has gone
    QMetaObject::invokeMethod(model, "requestQuit", Q_ARG(QString, QString::fromStdString(editor)));
    QMetaObject::invokeMethod(model, "confirmQuit");
    test::pump(20);
    // Still just the first quit: with the app absent from `running`, confirming passes no request
    // on.
    EXPECT_EQ(rig.monitor.apps.asked.size(), 1u);
    EXPECT_FALSE(rig.monitor.monitor->toast());
}
