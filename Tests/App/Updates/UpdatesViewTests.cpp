/*
 * Tests the changelog and What's New models and the two QML views that show them, WhatsNewView and
 * UpdatesPane, in a host window. SetUp writes a small changelog with pictures into a temporary
 * folder and points ChangelogResource at it; make() then builds the models for a chosen running
 * version, and load() puts a view into a host, so the three must run in that order. Clicks and
 * keys go in through the window, and their effects are read from the fake framework, the settings,
 * the views and two counters. TearDown fails a test that left messages behind.
 */
#include "Dropdown/UiDriver.hpp"
#include "QmlHarness.hpp"
#include "QmlSetup.hpp"
#include "Support/FakeAppearance.hpp"
#include "Support/FakeUpdateFramework.hpp"
#include "Support/ViewRig.hpp"
#include "Support/VirtualClock.hpp"
#include "TestSettings.hpp"
#include "Theme.hpp"
#include "Updates/ChangelogModel.hpp"
#include "Updates/ChangelogResource.hpp"
#include "Updates/Updater.hpp"
#include "Updates/WhatsNewModel.hpp"

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::app;

namespace {

/// A picture of `size` with a diagonal wash and a few shapes, so scaling and cropping show.
void writePicture(const QString& path, QSize size, QColor from, QColor to) {
    QImage image(size, QImage::Format_ARGB32);
    QPainter p(&image);
    QLinearGradient wash(0, 0, size.width(), size.height());
    wash.setColorAt(0, from);
    wash.setColorAt(1, to);
    p.fillRect(image.rect(), wash);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(255, 255, 255, 200));
    p.setPen(Qt::NoPen);
    // Placed by fractions of the size: at 1024 by 640 this bar starts at 102.4, 76.8 and measures
    // 512 by 89.6. Stretching or cropping shows in the margins around the bars.
    p.drawRoundedRect(QRectF(size.width() * 0.1, size.height() * 0.12, size.width() * 0.5, size.height() * 0.14), 12,
                      12);
    p.drawRoundedRect(QRectF(size.width() * 0.1, size.height() * 0.34, size.width() * 0.8, size.height() * 0.5), 16,
                      16);
    p.end();
    ASSERT_TRUE(image.save(path));
}

/// A changelog folder: three releases, pictures of three shapes, a broken picture and one that is missing.
void writeChangelog(const QString& folder) {
    writePicture(folder + "/hero.png", {1024, 640}, QColor(0x27, 0x72, 0xAF), QColor(0xBE, 0x2B, 0xC0));
    writePicture(folder + "/wide.png", {800, 600}, QColor(0x2F, 0xA8, 0x4F), QColor(0x27, 0x72, 0xAF));
    writePicture(folder + "/tall.png", {600, 800}, QColor(0xE0, 0x78, 0x2A), QColor(0xBE, 0x2B, 0xC0));
    QFile broken(folder + "/broken.png");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // The file exists but cannot be decoded, unlike gone.png, which the JSON below names and which
    // is never written.
    broken.write("not a picture");
    broken.close();
    QFile json(folder + "/changelog.json");
    ASSERT_TRUE(json.open(QIODevice::WriteOnly));
    // The tests pick releases and items by position, so their order counts: in 2.1.0 the first
    // picture belongs to the second item, and the fourth item uses an area and a kind that are not
    // declared at the top. Release 2.0.0 has no pictures, which makes it the plain case.
    json.write(R"({
  "areas": {
    "notch": {"name": "Notch", "light": "#5048C4", "dark": "#8C85F0", "symbol": "macwindow"},
    "sound": {"name": "Sound", "light": "#BE2BC0", "dark": "#F171F4", "symbol": "speaker.wave.2.fill"},
    "alerts": {"name": "Alerts", "light": "#C4561B", "dark": "#F08A4B", "symbol": "exclamationmark.triangle.fill"}
  },
  "kinds": {"new": {"name": "New", "color": "#2FA84F"}, "fixed": {"name": "Fixed", "color": "#D99A00"},
            "improved": {"name": "Improved", "color": "#0071E3"}},
  "releases": [
    {"version": "2.1.0", "build": 214, "date": "12 May 2025", "title": "Sound for every app",
     "summary": "Give each app its own volume and output, and see the figures beside the notch at a glance.",
     "items": [
       {"area": "sound", "kind": "new", "title": "Per-app volume", "text": "Each app that plays sound gets its own slider, mute and output device."},
       {"area": "notch", "kind": "new", "title": "Notch figures", "text": "Rings and bars beside the notch show the figures you pick.", "image": "hero.png"},
       {"area": "alerts", "kind": "improved", "title": "Quieter alerts", "text": "Alerts wait out quiet hours and never repeat within their cool-down.", "image": "wide.png"},
       {"area": "menu bar", "kind": "perf", "title": "Lighter tray", "text": "Tray pictures are redrawn only when their pixels change."},
       {"area": "sound", "kind": "fixed", "title": "Output switch", "text": "Moving an app to another output keeps its volume.", "image": "tall.png"},
       {"area": "alerts", "kind": "fixed", "title": "Missing picture", "text": "A row whose picture is gone lays out without it.", "image": "gone.png"}
     ]},
    {"version": "2.0.0", "build": 200, "date": "1 April 2025", "title": "Fixes", "summary": "Small fixes.",
     "items": [
       {"area": "alerts", "kind": "fixed", "title": "Crash alerts", "text": "A crash is told once, with the app's name."},
       {"area": "sound", "kind": "fixed", "title": "Mute state", "text": "The mute state survives a restart."},
       {"area": "alerts", "kind": "improved", "title": "Heat", "text": "The hot computer alert follows the temperature unit."}
     ]},
    {"version": "1.9.0", "build": 190, "date": "2 March 2025", "title": "History", "summary": "Thirty days.",
     "items": [
       {"area": "notch", "kind": "new", "title": "Insights", "text": "A report over 7 or 30 days.", "image": "broken.png"},
       {"area": "sound", "kind": "new", "title": "Devices", "text": "Pick the output and input devices.", "image": "wide.png"}
     ]}
  ]
})");
}

// Presses at the item's centre, so the item has to be laid out and in view. The pump lets handlers
// and bindings run before the caller checks anything.
void click(QQuickWindow* window, QQuickItem* item) {
    test::pressAndRelease(window, test::centreOf(item));
    test::pump(20);
}

/// The item named `name` among the visual children of `root`, at any depth (delegates too).
QQuickItem* child(QQuickItem* root, const char* name) {
    // Depth first: an item is compared before its own children, and the first match wins; root
    // itself is not compared. Visual children are walked because a delegate need not be a QObject
    // child of the item that shows it. Hidden items are found too.
    for (QQuickItem* item : root->childItems()) {
        if (item->objectName() == QLatin1String(name)) return item;
        if (QQuickItem* found = child(item, name)) return found;
    }
    return nullptr;
}

/// The views' world: the theme, a changelog folder, the changelog model, an updater on the fake framework
/// (configured or as this build has it) and the What's New actions, all installed for QML.
class UpdatesViewTest : public ::testing::Test, public test::ViewRig {
protected:
    void SetUp() override {
        // Without animations a change reaches its final look at once, so a check or picture does
        // not catch a transition halfway.
        appearance.setAnimationsEnabled(false);
        ASSERT_TRUE(folder.isValid());
        writeChangelog(folder.path());
        // Has to come before make(), which takes the changelog from ChangelogResource::shared().
        ChangelogResource::useFolder(folder.path());
    }
    void TearDown() override {
        // TearDown runs before the members are destroyed, so the shared pointers are cleared while
        // the models they name still exist.
        ChangelogModel::setShared(nullptr);
        Updater::setShared(nullptr);
        Theme::setShared(nullptr);
        // The temporary folder goes away with the fixture, so the resource must not keep using it.
        ChangelogResource::useFolder({});
        // A collected message fails the test even when its own checks passed, and its text is
        // printed.
        EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
    }

    /// Makes the models for the running version `version`; `configured`: the updater has a key.
    void make(const std::string& version, bool configured, bool withChangelog = true) {
        AppInfo info{version, "214", configured ? std::optional<std::string>("key") : std::nullopt,
                     std::string("https://tavrix.example")};
        // A test may call make() more than once. Assigning destroys the earlier model, so the
        // shared pointer is renewed right after it. Without a changelog the model gets null and
        // has nothing to present.
        changelog = std::make_unique<ChangelogModel>(withChangelog ? ChangelogResource::shared() : nullptr, info);
        ChangelogModel::setShared(changelog.get());
        updater = std::make_unique<Updater>(
            Updater::Services{info, &settings, &clock, &framework, [this] { ++activations; }});
        Updater::setShared(updater.get());
        whatsNew = std::make_unique<WhatsNewModel>(
            settings, WhatsNewModel::Actions{[this] { ++settingsOpened; }, [this] { ++activations; }});
    }

    /// Loads a view of the module into the host.
    bool load(test::ViewHost& host, const char* view) {
        // whatsNew goes in as a property of the view; the changelog and the updater are reached
        // through the shared pointers set in make().
        return host.load(QStringLiteral("qrc:/qt/qml/Tavrix/UI/%1.qml").arg(QLatin1String(view)),
                         {{"whatsNew", QVariant::fromValue(whatsNew.get())}});
    }

    /// Renders the host in both appearances into build/screenshots/updates/<name>-{light,dark}.png.
    void shoot(test::ViewHost& host, const char* name) {
        const QString dir = test::screenshotFolder() + QStringLiteral("/updates");
        QDir().mkpath(dir);
        for (bool dark : {false, true}) {
            appearance.setColorScheme(dark ? platform::ColorScheme::dark : platform::ColorScheme::light);
            test::pump(20);
            QImage image = host.render(200);
            ASSERT_FALSE(image.isNull()) << name;
            const QString file = QStringLiteral("%1/%2-%3.png").arg(dir, QLatin1String(name), dark ? "dark" : "light");
            EXPECT_TRUE(image.save(file)) << file.toStdString();
        }
        appearance.setColorScheme(platform::ColorScheme::light);
    }

    test::MessageCollector messages;
    QTemporaryDir folder;
    test::FakeUpdateFramework framework;
    test::VirtualClock clock;
    test::MapSettings settings;
    // The models are declared after the framework, clock and settings they point to, so they are
    // destroyed before them.
    std::unique_ptr<ChangelogModel> changelog;
    std::unique_ptr<Updater> updater;
    std::unique_ptr<WhatsNewModel> whatsNew;
    int activations = 0;
    int settingsOpened = 0;
};

} // namespace

TEST_F(UpdatesViewTest, whatsNewModelPicksTheHeroAndHighlights) {
    make("2.1.0", false);
    const QVariantMap release = changelog->whatsNew();
    EXPECT_EQ(release.value("versionTitle").toString(), "Tavrix 2.1.0");
    EXPECT_EQ(release.value("seeAll").toString(), "See all 6 changes");
    // Per-app volume comes first but has no picture, so the hero is the second item.
    const QVariantMap hero = release.value("hero").toMap();
    EXPECT_EQ(hero.value("title").toString(), "Notch figures");
    EXPECT_DOUBLE_EQ(release.value("heroHeight").toDouble(), 320);
    // Six items less the hero leave five, of which the first four are highlights in changelog
    // order; "Missing picture" is the one left out.
    QStringList titles;
    for (const QVariant& item : release.value("highlights").toList())
        titles << item.toMap().value("title").toString();
    EXPECT_EQ(titles, (QStringList{"Per-app volume", "Quieter alerts", "Lighter tray", "Output switch"}));

    // Rows: the unknown area is capitalised on the secondary colour, the unknown kind in capitals in #0071E3;
    // pictures fit when wide and fill when tall; a missing or broken picture is none.
    const QVariantList items = changelog->releases().at(0).toMap().value("items").toList();
    const QVariantMap tray = items.at(3).toMap();
    EXPECT_EQ(tray.value("areaLabel").toString(), "Menu Bar");
    EXPECT_EQ(tray.value("areaSymbol").toString(), "sparkles");
    EXPECT_EQ(tray.value("tagText").toString(), "PERF");
    EXPECT_EQ(tray.value("tagLight").value<QColor>(), QColor(0x00, 0x71, 0xE3));
    // Item 2 is 800 by 600, wider than tall, and fits; item 4 is 600 by 800 and fills.
    // pictureWidth is the file's own width in pixels.
    EXPECT_FALSE(items.at(2).toMap().value("pictureFills").toBool());
    EXPECT_EQ(items.at(2).toMap().value("pictureWidth").toInt(), 800);
    EXPECT_TRUE(items.at(4).toMap().value("pictureFills").toBool());
    EXPECT_EQ(items.at(5).toMap().value("picture").toString(), "");
    EXPECT_EQ(changelog->releases().at(2).toMap().value("items").toList().at(0).toMap().value("picture").toString(),
              "");
    EXPECT_TRUE(changelog->releases().at(0).toMap().value("installed").toBool());
    // 2.0.0 has three changes but two different areas, and two different kinds, so a dot does not
    // stand for each change.
    EXPECT_EQ(changelog->releases().at(1).toMap().value("dots").toList().size(), 2);
    EXPECT_EQ(changelog->webLink(), "https://tavrix.example/changelog");

    // A running version the changelog does not list: the first release, not installed.
    make("2.2.0", false);
    EXPECT_EQ(changelog->whatsNew().value("version").toString(), "2.1.0");
    EXPECT_FALSE(changelog->releases().at(0).toMap().value("installed").toBool());
    // Without a changelog: nothing to present.
    make("2.1.0", false, false);
    EXPECT_FALSE(changelog->hasWhatsNew());
    EXPECT_TRUE(changelog->releases().isEmpty());
    EXPECT_FALSE(changelog->exists());
}

TEST_F(UpdatesViewTest, whatsNewRendersWithAndWithoutAHero) {
    make("2.1.0", false);
    {
        test::ViewHost host(engine);
        ASSERT_TRUE(load(host, "WhatsNewView"));
        shoot(host, "whatsnew-hero");
        // Header 236, picture 320 pulled up 58, highlights, footer: one window as tall as all of it.
        EXPECT_GT(host.root()->height(), 236 + 320 - 58 + 4 * 40);
        // The bound above comes to 658. Window heights are whole numbers, so a content height of
        // 700.4 would need 701 to show its last row of pixels.
        EXPECT_EQ(host.window()->height(), qCeil(host.root()->height()));
        EXPECT_EQ(host.root()->width(), 560);
    }
}

TEST_F(UpdatesViewTest, whatsNewRendersAPlainRelease) {
    make("2.0.0", false);
    test::ViewHost host(engine);
    ASSERT_TRUE(load(host, "WhatsNewView"));
    shoot(host, "whatsnew-plain");
    // The limit is 236 + 240 + 80 = 556, below the 658 that the release with a hero has to exceed.
    EXPECT_LT(host.root()->height(), 236 + 3 * 80 + 80);
    EXPECT_EQ(child(host.root(), "seeAll")->property("text").toString(), "See all 3 changes");
}

TEST_F(UpdatesViewTest, seeAllSelectsTheUpdatesPaneOpensSettingsAndCloses) {
    make("2.1.0", false);
    test::ViewHost host(engine);
    ASSERT_TRUE(load(host, "WhatsNewView"));
    // Rendering lays the view out, which the click needs to find the centre of "See all".
    host.render(50);
    // Checked first, because a window that was never shown would also pass the last expectation.
    ASSERT_TRUE(host.window()->isVisible());
    click(host.window(), child(host.root(), "seeAll"));
    // The tab is handed over through the settings store, while opening the window goes through an
    // action.
    EXPECT_EQ(settings.value("settingsTab"), SettingsStore::Value("updates"));
    EXPECT_EQ(settingsOpened, 1);
    EXPECT_EQ(activations, 1);
    EXPECT_FALSE(host.window()->isVisible());
}

TEST_F(UpdatesViewTest, continueAndReturnClose) {
    make("2.1.0", false);
    for (bool key : {false, true}) {
        test::ViewHost host(engine);
        ASSERT_TRUE(load(host, "WhatsNewView"));
        host.render(50);
        ASSERT_TRUE(host.window()->isVisible());
        if (key) {
            // sendEvent delivers before it returns, so the event may live on the stack.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QCoreApplication::sendEvent(host.window(), &press);
            test::pump(20);
        } else {
            click(host.window(), child(host.root(), "continue"));
        }
        EXPECT_FALSE(host.window()->isVisible()) << (key ? "Return" : "Continue");
    }
    // Counted over both rounds: closing alone neither opens Settings nor picks a tab.
    EXPECT_EQ(settingsOpened, 0);
    EXPECT_FALSE(settings.value("settingsTab"));
}

namespace {

/// The switch's track, where a tap flips it.
QQuickItem* track(QQuickItem* toggle) {
    return toggle->property("indicator").value<QQuickItem*>();
}

} // namespace

TEST_F(UpdatesViewTest, paneInThisBuildSaysUpdatesAreNotSetUp) {
    make("2.1.0", false);
    test::ViewHost host(engine);
    ASSERT_TRUE(load(host, "UpdatesPane"));
    shoot(host, "pane-not-set-up");
    // Disabled and off together: without a key the updater reports automatic checks as off, and
    // the pane shows that.
    EXPECT_FALSE(child(host.root(), "autoUpdate")->isEnabled());
    EXPECT_FALSE(child(host.root(), "autoUpdate")->property("checked").toBool());
    EXPECT_FALSE(child(host.root(), "checkNow")->isEnabled());
    // The banner is in the tree but hidden, so child() finds it and its visibility can be asked.
    EXPECT_FALSE(child(host.root(), "readyBanner")->isVisible());
    EXPECT_EQ(child(host.root(), "rowDetail")->property("text").toString(), "Updates aren't set up in this build");
    EXPECT_EQ(child(host.root(), "rowTitle")->property("text").toString(), "Version 2.1.0 (214)");
}

TEST_F(UpdatesViewTest, paneShowsAReadyUpdateAndChecksOnRequest) {
    make("2.1.0", true);
    framework.setLastCheck(clock.now());
    test::ViewHost host(engine);
    ASSERT_TRUE(load(host, "UpdatesPane"));
    host.render(50);

    // "Check Now" waits for the framework.
    QQuickItem* checkNow = child(host.root(), "checkNow");
    // The updater has a key, but the framework has not yet said that it can check. The click lands
    // on a disabled button and must not reach the framework.
    EXPECT_FALSE(checkNow->isEnabled());
    click(host.window(), checkNow);
    EXPECT_EQ(framework.state().userChecks, 0);
    framework.setCanCheck(true);
    test::pump(20);
    EXPECT_TRUE(checkNow->isEnabled());
    click(host.window(), checkNow);
    EXPECT_EQ(activations, 1);
    EXPECT_EQ(framework.state().userChecks, 1);

    // An update found out of focus: the banner, whose button makes the same check.
    EXPECT_FALSE(child(host.root(), "readyBanner")->isVisible());
    framework.scheduledUpdate("2.2.0", false);
    test::pump(20);
    ASSERT_TRUE(child(host.root(), "readyBanner")->isVisible());
    shoot(host, "pane-ready");
    click(host.window(), child(host.root(), "install"));
    EXPECT_EQ(activations, 2);
    EXPECT_EQ(framework.state().userChecks, 2);
    framework.userChose(UpdateFramework::Choice::skip, "2.2.0");
    test::pump(20);
    EXPECT_FALSE(child(host.root(), "readyBanner")->isVisible());
}

TEST_F(UpdatesViewTest, paneSwitchWritesTheFrameworksSettingOnlyWhenToggled) {
    // Set before make(), so the pane opens with the switch off, against the fake's default.
    framework.state().automaticChecks = false;
    make("2.1.0", true);
    test::ViewHost host(engine);
    ASSERT_TRUE(load(host, "UpdatesPane"));
    host.render(50);
    QQuickItem* toggle = child(host.root(), "autoUpdate");
    EXPECT_FALSE(toggle->property("checked").toBool());
    // Giving the switch its first state must not count as a toggle, or opening the pane would
    // write the setting back.
    EXPECT_EQ(framework.state().automaticWrites, 0);
    click(host.window(), track(toggle));
    EXPECT_TRUE(framework.state().automaticChecks);
    click(host.window(), track(toggle));
    EXPECT_FALSE(framework.state().automaticChecks);
    EXPECT_EQ(framework.state().automaticWrites, 2);

    // A pane made later reads the setting again; the earlier writes are not repeated.
    framework.state().automaticChecks = true;
    // The line above changes the fake's state directly, which announces nothing to the updater, so
    // the new pane has to read it.
    test::ViewHost later(engine);
    ASSERT_TRUE(load(later, "UpdatesPane"));
    later.render(50);
    EXPECT_TRUE(child(later.root(), "autoUpdate")->property("checked").toBool());
    EXPECT_EQ(framework.state().automaticWrites, 2);
}

TEST_F(UpdatesViewTest, paneOpensAnOlderReleaseOnClick) {
    make("2.1.0", false);
    test::ViewHost host(engine);
    ASSERT_TRUE(load(host, "UpdatesPane"));
    host.render(50);
    QQuickItem* older = child(host.root(), "older-2.0.0");
    ASSERT_NE(older, nullptr);
    EXPECT_FALSE(older->property("open").toBool());
    QQuickItem* flick = child(host.root(), "flick");
    // Scrolled so that the older releases are in view.
    flick->setProperty("contentY", flick->property("contentHeight").toDouble() - flick->height());
    test::pump(20);
    QQuickItem* header = older->childItems().first();
    click(host.window(), header);
    EXPECT_TRUE(older->property("open").toBool());
    test::pump(20);
    // Opening the release made the content taller, so the bottom is worked out again: with a
    // content of 900 in a view of 500, contentY becomes 400.
    flick->setProperty("contentY", flick->property("contentHeight").toDouble() - flick->height());
    shoot(host, "pane-history");
}

TEST_F(UpdatesViewTest, paneWithoutAChangelogHasNoHistory) {
    make("2.1.0", true, false);
    test::ViewHost host(engine);
    ASSERT_TRUE(load(host, "UpdatesPane"));
    shoot(host, "pane-no-changelog");
    EXPECT_EQ(child(host.root(), "older-2.0.0"), nullptr);
    // A key is set but no check has been announced, so the row says this instead of claiming that
    // updates are not set up.
    EXPECT_EQ(child(host.root(), "rowDetail")->property("text").toString(), "Not checked yet");
}
