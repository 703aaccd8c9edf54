/*
 * Drives the onboarding view through the steps a user takes and checks what it draws, what it
 * writes to the settings and what its models hold. The fixture builds an OnboardingServices from a
 * monitor rig, fake permissions and a few flags; a test sets the flags, adjusts the services,
 * makes an OnboardingContext and loads the QML on it. Items are then found by object name and
 * given mouse or key events, with a pump after each so the result can be read. Time runs on
 * several clocks: the rig's scheduler, the event loop and, in one test, stepped animations. One
 * test compares the state of a running sound server before and after.
 */
#include "Fixtures.hpp"
#include "MonitorRig.hpp"
#include "Notch/NotchModel.hpp"
#include "Onboarding/AppsStepModel.hpp"
#include "Onboarding/FakePermissionSource.hpp"
#include "Onboarding/OnboardingContext.hpp"
#include "Onboarding/OnboardingFinish.hpp"
#include "Onboarding/OnboardingFlow.hpp"
#include "Onboarding/SoundDemoModel.hpp"
#include "Onboarding/WelcomeSequence.hpp"
#include "Platform/WindowManager.hpp"
#include "QmlHarness.hpp"
#include "QmlSetup.hpp"
#include "SteppedAnimations.hpp"
#include "Support/FakeAppearance.hpp"
#include "Support/FakeScreens.hpp"
#include "Support/SoundServerTestSupport.hpp"
#include "Support/ViewRig.hpp"
#include "TavrixKit/Alerts/AlertKind.hpp"
#include "TavrixKit/Audio/SoundController.hpp"
#include "TavrixKit/Platform/LoginItem.hpp"
#include "Theme.hpp"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QMouseEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <map>

#include <unistd.h>

using namespace tavrix;
using namespace tavrix::app;
using Step = OnboardingStep;

namespace {

// The macro must expand to a string literal, since it is joined to "/" at compile time. `path` is
// read as Latin-1.
QString fixture(const char* path) {
    return QStringLiteral(TAVRIX_APP_FIXTURES "/") + QLatin1String(path);
}

// Depth-first search that tests an item before its children, so with duplicate names the first one
// met wins. A null root gives null, which lets findIn chain two searches: a missing outer item
// ends as a null result instead of a crash.
QQuickItem* find(QQuickItem* root, const QString& name) {
    if (!root) return nullptr;
    if (root->objectName() == name) return root;
    // Walks the visual children, not the QObject children, because an item shown inside another
    // need not be owned by it.
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = find(child, name)) return found;
    return nullptr;
}

/// The item named `name` inside the item named `within`.
QQuickItem* findIn(QQuickItem* root, const QString& within, const QString& name) {
    return find(find(root, within), name);
}

// Clicks the centre of the item, mapped to scene coordinates because that is what the window's
// mouse events use. The assertion on a missing item leaves only this function: the calling test is
// marked as failed but goes on with its next line.
void click(QQuickWindow* window, QQuickItem* item) {
    ASSERT_NE(item, nullptr);
    const QPointF p = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, p.toPoint());
    test::pump(30);
}

// Drags along the item's middle line between two fractions of its width; `item` must not be null.
// On a slider 200 wide, 0.05 to 0.5 presses at x = 10, moves through 28, 46, 64, 82 and 100, and
// releases at 100.
void drag(QQuickWindow* window, QQuickItem* item, double fromFraction, double toFraction) {
    const QPointF a = item->mapToScene(QPointF(item->width() * fromFraction, item->height() / 2));
    const QPointF b = item->mapToScene(QPointF(item->width() * toFraction, item->height() / 2));
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, a.toPoint());
    // The steps between give the item a path to follow; a press and a release alone would be no
    // drag. The divisor is 5.0 because an integer division would give 0 for the first four moves.
    for (int i = 1; i <= 5; ++i)
        QTest::mouseMove(window, (a + (b - a) * (i / 5.0)).toPoint());
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, b.toPoint());
    test::pump(30);
}

/// A process table of a desktop session: an editor of four processes, a browser of three, a chat app of
/// two, a lone app, tools and the system's own.
std::vector<ProcessSample> fixtureProcesses() {
    // Pids count up from 100 in the order of the calls: the editor gets 100 to 103, the browser
    // 104 to 106, the chat 107 and 108, the calculator 109, the system 110 to 113 and the tools
    // 114 and 115, 16 samples in all.
    std::vector<ProcessSample> list;
    int pid = 100;
    // Every sample gets the same size, 180u << 20 = 188,743,680, which is 180 MiB as a byte count,
    // so the groups differ in their number of processes and not in the size of each one.
    auto add = [&](const std::string& name, AppIdentity identity) {
        list.push_back(ProcessSample::make(pid++, name, "/usr/bin/" + name, 0, 180u << 20, 0, 0, true, identity));
    };
    // The processes of one app share one identity, and that is what makes them a group; their
    // names differ. The editor's identity is a desktop file from the fixtures folder, while the
    // other apps name paths under /usr/share.
    const AppIdentity editor{AppIdentity::Kind::app, fixture("applications/org.example.Editor.desktop").toStdString()};
    const AppIdentity browser{AppIdentity::Kind::app, "/usr/share/applications/web.desktop"};
    const AppIdentity chat{AppIdentity::Kind::app, "/usr/share/applications/chat.desktop"};
    const AppIdentity system{AppIdentity::Kind::system, "Linux System"};
    for (const char* n : {"editor", "editor-helper", "editor-gpu", "editor-net"})
        add(n, editor);
    for (const char* n : {"web-browser", "web-content", "web-utility"})
        add(n, browser);
    for (const char* n : {"chat", "chat-renderer"})
        add(n, chat);
    add("calculator", {AppIdentity::Kind::app, "/usr/share/applications/calc.desktop"});
    for (const char* n : {"systemd", "kworker/0:1", "dbus-daemon", "pipewire"})
        add(n, system);
    // Each tool is its own identity, keyed by its name, so bash and make do not fall into one
    // group.
    for (const char* n : {"bash", "make"})
        add(n, {AppIdentity::Kind::tool, n});
    return list;
}

class OnboardingViewTest : public ::testing::Test, public test::ViewRig {
protected:
    // The fixture's icon folder goes in front of the system's search paths, so its icons win over
    // installed ones. Animations start switched off to keep pictures steady; a test about motion
    // switches them on before it loads the view. The rig has to be built before the preview
    // starts, since the monitor is reached through it.
    void SetUp() override {
        QIcon::setThemeSearchPaths(QStringList{fixture("icons")} + QIcon::themeSearchPaths());
        QIcon::setThemeName(QStringLiteral("hicolor"));
        appearance.setColorScheme(platform::ColorScheme::light);
        appearance.setAnimationsEnabled(false);
        rig.make = [](SampleDetail) { return test::fixtureSnapshot(); };
        rig.build(true);
        rig.monitor->startPreview();
    }
    // The shared theme is static and would otherwise outlive the test, so it is cleared for the
    // next one.
    void TearDown() override { Theme::setShared(nullptr); }

    // Builds the services from the fixture's state. The lambdas capture `this` and read `notch`,
    // `notchSize` and `loginItem` when they are called, so later changes to those show through. A
    // test may replace single members of the returned value, and does so before it makes the
    // context.
    OnboardingServices services() {
        OnboardingServices s;
        s.settings = rig.settings.get();
        s.monitor = rig.monitor.get();
        s.alerts = rig.alerts.get();
        s.scheduler = &rig.scheduler;
        // Both runners call the job on the spot. Work meant for another thread or a later turn is
        // therefore finished when the call returns, and the tests need no waiting for it.
        s.post = [](std::function<void()> job) { job(); };
        s.background = [](std::function<void()> job) { job(); };
        s.hasNotch = [this] { return notch; };
        s.screens = [this] {
            return notch ? std::vector<ScreenInfo>{notchedScreen(QStringLiteral("built-in"), QRectF(0, 0, 1512, 982),
                                                                 notchSize)}
                         : std::vector<ScreenInfo>{test::plainScreen(QRectF(0, 0, 1920, 1080))};
        };
        s.notchStarted = [] { return false; };
        s.loginItemEnabled = [this] { return loginItem; };
        s.setLoginItem = [this](bool on) { loginItem = on; };
        // Unlike the lambdas, this choice is made once, when services() runs: `withPermissions`
        // has to be set before the call. A null source stands for a platform without permissions
        // to ask for.
        s.permissions = withPermissions ? &permissions : nullptr;
        s.sampleProcesses = [] { return fixtureProcesses(); };
        s.outputs = [] {
            return std::vector<AudioOutput>{{1, "Speakers", "sink-speakers", AudioOutput::Transport::builtIn},
                                            {2, "Headphones", "sink-phones", AudioOutput::Transport::usb}};
        };
        // Has to match the UID of one of the outputs above; here it is the speakers.
        s.defaultOutputUID = [] { return std::optional<std::string>("sink-speakers"); };
        s.hotKeyAvailable = [] { return true; };
        return s;
    }

    /// The onboarding on `context` in `host`.
    bool load(test::ViewHost& host, OnboardingContext& context) {
        // The view gets plain pointers, so the monitor and the context must outlive it. The tests
        // declare the context before the host for this reason: locals are destroyed in reverse
        // order, and the view goes first.
        return host.load(
            QStringLiteral("qrc:/qt/qml/Tavrix/UI/OnboardingView.qml"),
            {{"monitor", QVariant::fromValue(rig.monitor.get())}, {"onboarding", QVariant::fromValue(&context)}});
    }
    // Needs a loaded host, as the root is dereferenced. A root without a `flow` of this type gives
    // null, which is why tests assert on the result.
    static OnboardingFlow* flowOf(test::ViewHost& host) {
        return host.root()->property("flow").value<OnboardingFlow*>();
    }
    /// Goes to the sound step; its demo's model.
    static SoundDemoModel* soundDemo(test::ViewHost& host) {
        // The step is changed first because the model belongs to the page on show: `page` holds
        // the current page in its `item`, and each page carries its own `model`. Without the pump
        // the lookup could still meet the page before.
        flowOf(host)->goTo(OnboardingSteps::rawValue(Step::sound));
        test::pump(50);
        return find(host.root(), QStringLiteral("page"))
            ->property("item")
            .value<QQuickItem*>()
            ->property("model")
            .value<SoundDemoModel*>();
    }

    test::MonitorRig rig;
    test::FakePermissionSource permissions;
    // Read at each call of hasNotch and screens, and false by default, so a test that wants the
    // notch pages has to ask for them.
    bool notch = false;
    QSizeF notchSize{200, 32};
    bool withPermissions = false;
    // Kept in memory, so switching the login item in a test changes nothing on the machine. The
    // walk through the whole flow replaces it with the platform's own login item.
    bool loginItem = false;
};

} // namespace

// Takes a picture of each visible step in light and dark, and checks on the way that texts fit and
// controls can be reached.
TEST_F(OnboardingViewTest, rendersEveryStepInBothAppearances) {
    notch = true; // every page, the notch set-up included
    withPermissions = true;
    permissions.sound = PermissionSource::Status::granted;
    OnboardingContext context(services());
    test::MessageCollector messages;
    const QString folder = test::screenshotFolder() + QStringLiteral("/onboarding");
    QDir().mkpath(folder);
    {
        test::ViewHost host(engine);
        ASSERT_TRUE(load(host, context));
        auto* flow = flowOf(host);
        ASSERT_NE(flow, nullptr);
        // Indexed by the raw value of the step, so the names must follow the order of the enum,
        // and a new step needs an entry here or the index runs past the end.
        const char* names[] = {"welcome", "apps",   "sound",       "privacy", "notch",
                               "menubar", "alerts", "permissions", "done"};
        for (Step step : flow->visible()) {
            flow->goTo(OnboardingSteps::rawValue(step));
            for (bool dark : {false, true}) {
                appearance.setColorScheme(dark ? platform::ColorScheme::dark : platform::ColorScheme::light);
                test::pump(30);
                QImage image = host.render(150);
                ASSERT_FALSE(image.isNull());
                // Twice the window's 640 by 580 in each direction, so the pictures are rendered at
                // a scale of two.
                EXPECT_EQ(image.size(), QSize(1280, 1160));
                const QString name = QStringLiteral("%1/%2-%3-%4.png")
                                         .arg(folder)
                                         .arg(OnboardingSteps::rawValue(step))
                                         .arg(QLatin1String(names[OnboardingSteps::rawValue(step)]),
                                              dark ? QStringLiteral("dark") : QStringLiteral("light"));
                EXPECT_TRUE(image.save(name)) << name.toStdString();
                // Nothing is cut short and every control can be reached.
                EXPECT_EQ(test::cutTexts(host.root()).join('\n').toStdString(), "") << name.toStdString();
                // The lists are joined and compared with an empty string, so a failure prints the
                // items concerned and not just a count.
                EXPECT_EQ(test::unreachableControls(host.root()).join('\n').toStdString(), "") << name.toStdString();
            }
            // Each step starts in light, so the change of page is not mixed with a change of
            // colours.
            appearance.setColorScheme(platform::ColorScheme::light);
        }
    }
    // Checked after the inner block has closed: the host is gone by then, and messages printed
    // while the view was torn down count too.
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(QLatin1Char('\n')).toStdString();
}

TEST_F(OnboardingViewTest, notchWelcomeRestsThenOpensItsCopyAndShowsTheText) {
    notch = true;
    // Differs from the fixture's 200 by 32, so the size check on the model shows that the value
    // came from the screen and is not a default.
    notchSize = QSizeF(186, 34);
    appearance.setAnimationsEnabled(true);
    OnboardingContext context(services());
    test::MessageCollector messages;
    const QString folder = test::screenshotFolder() + QStringLiteral("/onboarding");
    QDir().mkpath(folder);
    {
        test::ViewHost host(engine);
        ASSERT_TRUE(load(host, context));
        // Saves the current state in both appearances and puts light back for the checks that
        // follow. An assertion inside leaves the lambda, not the test.
        auto shoot = [&](const char* state) {
            for (bool dark : {false, true}) {
                appearance.setColorScheme(dark ? platform::ColorScheme::dark : platform::ColorScheme::light);
                const QImage image = host.render(900);
                ASSERT_FALSE(image.isNull());
                EXPECT_TRUE(image.save(QStringLiteral("%1/0-welcome-notch-%2-%3.png")
                                           .arg(folder, QLatin1String(state), dark ? "dark" : "light")));
                // The black shape meets the window's top edge in its middle, under the header strip.
                EXPECT_EQ(image.pixelColor(image.width() / 2, 2), QColor(Qt::black)) << state;
            }
            appearance.setColorScheme(platform::ColorScheme::light);
        };
        auto* flow = flowOf(host);
        ASSERT_NE(flow, nullptr);
        QQuickItem* copy = find(host.root(), QStringLiteral("notchCopy"));
        ASSERT_NE(copy, nullptr);
        auto* model = copy->property("notch").value<NotchModel*>();
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->notchSize(), notchSize); // the screen's own notch
        EXPECT_TRUE(model->showsValues());
        EXPECT_EQ(model->mode().kind, NotchModel::Mode::rest);
        EXPECT_FALSE(copy->isEnabled()); // a picture: no pointer
        // The copy shows live figures, so it registers as one view on the monitor; the count has
        // to be back at 0 once the step is left.
        EXPECT_EQ(rig.monitor->visibleViews(), 1);
        QQuickItem* words = find(host.root(), QStringLiteral("welcomeText"));
        ASSERT_NE(words, nullptr);
        EXPECT_EQ(words->opacity(), 0.0);
        shoot("rest");

        // The sum covers all the waits for a first snapshot and the rest after them, so the copy
        // must be open by then. The rig's clock is moved by hand and no real time passes.
        rig.advance(WelcomeSequence::snapshotWaits * WelcomeSequence::snapshotWait + WelcomeSequence::rest);
        EXPECT_EQ(model->mode().kind, NotchModel::Mode::open);
        rig.advance(WelcomeSequence::beforeText);
        // The rise runs on the window's own animation clock: a loaded machine takes longer to finish it.
        for (int i = 0; i < 20 && words->opacity() < 1.0; ++i)
            host.render(300);
        EXPECT_EQ(words->opacity(), 1.0);
        // Each child of the text block adds one entry, and a child without a `text` property would
        // add an empty one, so the comparison also fixes the number of lines and their order.
        QStringList texts;
        for (QQuickItem* line : words->childItems())
            texts << line->property("text").toString();
        EXPECT_EQ(texts, QStringList({"Your computer’s pulse, right at your notch.",
                                      "Rest your pointer on the notch anytime to see what’s busy, what’s playing "
                                      "and what needs you."}));
        shoot("open");

        // Changing a side elsewhere changes the copy at once.
        rig.settings->set("notchLeft", "icon");
        test::pump(20);
        EXPECT_EQ(model->left(), NotchModel::Side::icon);

        flow->next(); // leaving balances the view count
        test::pump(30);
        EXPECT_EQ(rig.monitor->visibleViews(), 0);
    }
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(QLatin1Char('\n')).toStdString();
}

// Walks the seven steps as a user would, with the real window manager and the platform's login
// item, and checks that a choice takes effect at the step where it should.
TEST_F(OnboardingViewTest, walksTheWholeFlowByReturnAndClicksAndFinishesOnTheOverview) {
    QTemporaryDir config;
    // The old value is kept for the end of the test. The variable is redirected before the login
    // item is made, so its autostart file lands in the temporary folder and not in the user's own
    // configuration.
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    auto loginItem = platform::makeLoginItem();
    ASSERT_NE(loginItem, nullptr);
    const QString autostart = config.path() + QStringLiteral("/autostart/tavrix.desktop");
    WindowManager windows(engine);
    OnboardingServices s = services();
    s.loginItemEnabled = [&] { return loginItem->enabled(); };
    s.setLoginItem = [&](bool on) { loginItem->setEnabled(on); };
    // Connects the end of the flow to this test's window manager: finishOnboarding writes the
    // settings and calls back to close one window and open the other. The lambdas hold references
    // to locals, which must live as long as the window can be clicked.
    s.finish = [&] {
        OnboardingFinishActions actions;
        actions.closeOnboarding = [&] { windows.close(QStringLiteral("onboarding")); };
        actions.openMain = [&] { windows.open(QStringLiteral("main")); };
        finishOnboarding(*rig.settings, actions);
    };
    OnboardingContext context(s);
    // The monitor is set for windows in general, the onboarding context for that one window. Both
    // come before open(), so the view finds them when it is created.
    windows.setContext({{QStringLiteral("monitor"), QVariant::fromValue(rig.monitor.get())}});
    windows.setWindowContext(QStringLiteral("onboarding"),
                             {{QStringLiteral("onboarding"), QVariant::fromValue(&context)}});
    windows.open(QStringLiteral("onboarding"));
    QQuickWindow* window = windows.window(QStringLiteral("onboarding"));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->title(), "Welcome to Tavrix");
    EXPECT_EQ(window->size(), QSize(640, 580));
    // The steps below are driven by key presses, which reach the focused item of an active window,
    // so the window is exposed and asked to become active first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->requestActivate();
    test::pump(50);
    // value(0) gives null on an empty list, where an index would run out of range; the assertion
    // then reports it.
    QQuickItem* root = window->contentItem()->childItems().value(0);
    ASSERT_NE(root, nullptr);
    auto* flow = root->property("flow").value<OnboardingFlow*>();
    ASSERT_NE(flow, nullptr);
    // Without a notch and without a permission source the notch set-up and the permissions drop
    // out. What remains is welcome, apps, sound, privacy, menu bar, alerts and done.
    EXPECT_EQ(flow->visible().size(), 7u);
    EXPECT_FALSE(find(root, QStringLiteral("welcomeNotch"))); // the plain welcome reports no view
    EXPECT_EQ(rig.monitor->visibleViews(), 0);

    auto press = [&](Qt::Key key) {
        QTest::keyClick(window, key);
        test::pump(30);
    };
    press(Qt::Key_Return);
    EXPECT_EQ(flow->step(), Step::apps);
    // The double negative expects the back button to be visible on this second step.
    EXPECT_FALSE(find(root, QStringLiteral("back"))->isVisible() == false);
    click(window, find(root, QStringLiteral("primary")));
    EXPECT_EQ(flow->step(), Step::sound);
    // Enter is the key on the number pad, a different key code from Return; both have to move the
    // flow on.
    press(Qt::Key_Enter);
    EXPECT_EQ(flow->step(), Step::privacy);
    press(Qt::Key_Return);
    ASSERT_EQ(flow->step(), Step::menuBarSetup);

    click(window, find(root, QStringLiteral("segment-compact")));
    EXPECT_EQ(rig.settings->text("menuBarStyle", ""), "compact");
    // Detailed is clicked last and stays chosen; the summary on the final page is compared with
    // it.
    click(window, find(root, QStringLiteral("segment-detailed")));
    click(window, find(root, QStringLiteral("loginSwitch")));
    EXPECT_TRUE(flow->openAtLogin());
    EXPECT_FALSE(QFile::exists(autostart)); // applied only on the way forward
    press(Qt::Key_Return);
    EXPECT_TRUE(QFile::exists(autostart));
    // The second pass goes the other way: back, the switch off, then forward again. The autostart
    // file has to disappear, which shows that the step applies "off" as well as "on".
    click(window, find(root, QStringLiteral("back")));
    ASSERT_EQ(flow->step(), Step::menuBarSetup);
    click(window, find(root, QStringLiteral("loginSwitch")));
    click(window, find(root, QStringLiteral("primary")));
    EXPECT_FALSE(QFile::exists(autostart));

    ASSERT_EQ(flow->step(), Step::alerts);
    click(window, find(root, QStringLiteral("level-never")));
    // Counts the alert kinds for which a false value is really stored. The fallback is true and
    // Found::match is required, so a key that was never written does not count. Each kind adds 0
    // or 1, and the total must be 16; a new kind changes that number.
    int written = 0;
    for (AlertKind kind : allAlertKinds) {
        auto read = rig.settings->readBool("alert." + std::string(rawValue(kind)), true);
        written += read.found == SettingsStore::Found::match && !read.value;
    }
    EXPECT_EQ(written, 16);
    press(Qt::Key_Return);
    ASSERT_EQ(flow->step(), Step::done);
    EXPECT_FALSE(find(root, QStringLiteral("back"))->isVisible());
    EXPECT_TRUE(find(root, QStringLiteral("summary"))->property("text").toString().endsWith("No alerts"));
    EXPECT_EQ(find(root, QStringLiteral("summary"))->property("text").toString(), "Detailed menu bar  ·  No alerts");

    // The last click runs the `finish` service set up above, so the settings, the main window and
    // the closed onboarding window are all results of this one click.
    click(window, find(root, QStringLiteral("primary")));
    EXPECT_TRUE(rig.settings->boolean("onboardingDone", false));
    EXPECT_EQ(rig.settings->text("lastSection", ""), "overview");
    EXPECT_TRUE(windows.isOpen(QStringLiteral("main")));
    EXPECT_FALSE(windows.isOpen(QStringLiteral("onboarding")));
    // The windows outlive their manager in the app; here they go with the test.
    delete windows.window(QStringLiteral("onboarding"));
    delete windows.window(QStringLiteral("main"));
    // A null array means the variable was not set before, so it is removed again; setting it to an
    // empty value would leave the process in a different state.
    if (oldConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldConfig);
}

// Checks that the sound demo reacts to the mouse without storing anything, and that allowing a
// permission asks its source.
TEST_F(OnboardingViewTest, soundDemoAndPermissionsAnswerClicks) {
    withPermissions = true;
    permissions.sound = PermissionSource::Status::notAsked;
    OnboardingContext context(services());
    test::ViewHost host(engine);
    ASSERT_TRUE(load(host, context));
    host.render(50);
    QQuickWindow* window = host.window();
    auto* flow = flowOf(host);
    auto* model = soundDemo(host);
    ASSERT_NE(model, nullptr);
    // The rows and the model share one order: index 0 is Music and index 2 is FaceTime, which
    // starts out muted. The drag below has to lift the mute and set a volume in one gesture.
    ASSERT_TRUE(model->apps()[2].muted);
    drag(window, findIn(host.root(), QStringLiteral("soundRow-FaceTime"), QStringLiteral("slider")), 0.05, 0.5);
    EXPECT_FALSE(model->apps()[2].muted);
    // The drag ends at half the slider; 0.2 is a loose floor that does not tie the test to the
    // slider's exact scale.
    EXPECT_GT(model->apps()[2].volume, 0.2);
    EXPECT_NE(findIn(host.root(), QStringLiteral("soundRow-FaceTime"), QStringLiteral("value"))->property("text"),
              QStringLiteral("Muted"));

    click(window, findIn(host.root(), QStringLiteral("soundRow-Music"), QStringLiteral("output")));
    // Searched from the window's content item and not from the view's root, so that a menu shown
    // in an overlay above the view is found as well.
    QQuickItem* item = find(window->contentItem(), QStringLiteral("device-Headphones"));
    click(window, item);
    EXPECT_EQ(model->apps()[0].outputUID, std::optional<std::string>("sink-phones"));
    EXPECT_FALSE(rig.settings->value("appAudioSettings").has_value());

    flow->goTo(OnboardingSteps::rawValue(Step::permissions));
    test::pump(50);
    click(window, findIn(host.root(), QStringLiteral("permission-0"), QStringLiteral("allow")));
    QQuickItem* allowed = findIn(host.root(), QStringLiteral("permission-0"), QStringLiteral("allowed"));
    ASSERT_NE(allowed, nullptr);
    EXPECT_TRUE(allowed->isVisible());
    // Exactly one request: the click must reach the source once, and showing the page must not ask
    // by itself.
    EXPECT_EQ(permissions.soundRequests, 1);
}

// Checks that each choice on the notch page is stored at once and followed by a new layout of the
// notch, which the counter records.
TEST_F(OnboardingViewTest, notchChoicesWriteTheSettingsAndLayTheNotchOut) {
    notch = true;
    int layouts = 0;
    OnboardingServices s = services();
    // The fixture says the notch has not started; here it has, so there is something to lay out
    // and `layoutNotch` is expected to be called.
    s.notchStarted = [] { return true; };
    s.layoutNotch = [&] { ++layouts; };
    OnboardingContext context(s);
    test::ViewHost host(engine);
    ASSERT_TRUE(load(host, context));
    host.render(50);
    QQuickWindow* window = host.window();
    auto* flow = flowOf(host);
    EXPECT_EQ(flow->visible().size(), 8u);
    flow->goTo(OnboardingSteps::rawValue(Step::notchSetup));
    test::pump(50);
    EXPECT_TRUE(rig.settings->boolean("notchValues", false));
    EXPECT_EQ(layouts, 1); // the figures just switched on are laid out
    EXPECT_EQ(rig.monitor->visibleViews(), 1);

    click(window, findIn(host.root(), QStringLiteral("leftColumn"), QStringLiteral("option-battery")));
    EXPECT_EQ(rig.settings->text("notchLeft", ""), "battery");
    click(window, findIn(host.root(), QStringLiteral("rightColumn"), QStringLiteral("option-battery"))); // taken
    // The fallback is "memory" too, so the check holds both when the key was never written and
    // when it still has that value. A battery accepted on the second side would fail it.
    EXPECT_EQ(rig.settings->text("notchRight", "memory"), "memory");
    click(window, find(host.root(), QStringLiteral("segment-numbers")));
    EXPECT_EQ(rig.settings->text("notchStyle", ""), "numbers");
    click(window, find(host.root(), QStringLiteral("segment-rings")));
    // Read with true as the fallback, so only a stored false passes.
    EXPECT_FALSE(rig.settings->boolean("notchLabels", true));
    // One layout on entering the page, then one each for the battery, the numbers and the rings: 1
    // + 3 = 4. The click on the option already taken by the other side adds none.
    EXPECT_EQ(layouts, 4);
    flow->next(); // leaving forward lays out once more
    EXPECT_EQ(layouts, 5);
    EXPECT_EQ(rig.monitor->visibleViews(), 0);
}

namespace {

/// What the sound server holds that the demo must leave as it is: the defaults, each output's and input's
/// volume and mute (by device name), and the number of streams of this process.
struct ServerState {
    // The default output and the default input, joined with " / ".
    std::string defaults;
    std::map<std::string, std::string> devices;
    // Two counts, playback streams and then recording streams, so "0 0" means the process has
    // none.
    std::string ownStreams;
};

// Reads `pactl list` for one kind of device into a map from name to its mute and volume lines.
// LC_ALL=C keeps the labels in English, which the pattern depends on. The pattern is anchored at
// the start of the line, so "Base Volume:" is left out.
std::map<std::string, std::string> devices(const char* kind) {
    std::map<std::string, std::string> out;
    const std::string lines = test::commandOutput(std::string("LC_ALL=C pactl list ") + kind +
                                                  " | grep -E '^[[:space:]]*(Name|Mute|Volume):'");
    std::string name;
    for (const QString& line : QString::fromStdString(lines).split('\n')) {
        const QString text = line.trimmed();
        // A Name line opens a device, and the lines after it belong to that device until the next
        // Name. With "Name: onboarding_demo", then a Mute and a Volume line, both end up under
        // onboarding_demo, joined with "; ". Lines before the first name have no owner and are
        // dropped.
        if (text.startsWith("Name:"))
            name = text.mid(5).trimmed().toStdString();
        else if (!name.empty())
            out[name] += text.toStdString() + "; ";
    }
    return out;
}

ServerState serverState() {
    const std::string pid = std::to_string(::getpid());
    // Counts the streams whose properties carry this process's id, so sound from other programs
    // does not disturb the comparison. grep -c prints 0 when nothing matches, so there is a number
    // in either case.
    auto streams = [&](const char* kind) {
        return test::commandOutput(std::string("LC_ALL=C pactl list ") + kind +
                                   " | grep -c 'application.process.id = \"" + pid + "\"'");
    };
    ServerState state{test::commandOutput("pactl get-default-sink") + " / " +
                          test::commandOutput("pactl get-default-source"),
                      devices("sinks"), streams("sink-inputs") + " " + streams("source-outputs")};
    // Outputs and inputs share one map. merge() keeps an entry that is already there, which does
    // no harm as long as names differ between the two kinds; the monitor source of an output has
    // ".monitor" added to its name.
    state.devices.merge(devices("sources"));
    return state;
}

/// Expects `after` to hold the same defaults and streams as `before`, and every device of both the same
/// volume and mute (other tests may add or remove their own devices meanwhile).
void expectUnchanged(const ServerState& before, const ServerState& after) {
    EXPECT_EQ(after.defaults, before.defaults);
    EXPECT_EQ(after.ownStreams, before.ownStreams);
    for (const auto& [name, values] : before.devices)
        if (auto it = after.devices.find(name); it != after.devices.end()) {
            EXPECT_EQ(it->second, values) << name;
        }
}

} // namespace

// Operates every control of the sound demo while it lists the server's own outputs, and expects
// the server's state to stay as it was.
TEST_F(OnboardingViewTest, soundDemoLeavesTheRealSoundServerAlone) {
    TAVRIX_REQUIRE_SOUND_SERVER();
    // A null sink is an output that plays nowhere. The commands below know it by its sink_name,
    // while the demo's menu shows its description, DemoOutput.
    test::LoadedModule sink("module-null-sink sink_name=onboarding_demo sink_properties=device.description=DemoOutput");
    ASSERT_TRUE(sink.loaded());
    ASSERT_TRUE(test::eventually(
        [] { return test::commandOutput("pactl list short sinks").find("onboarding_demo") != std::string::npos; },
        std::chrono::seconds(5)));
    // Taken once the new output is listed, so that this output, the one the demo will choose, is
    // part of the comparison.
    const ServerState before = serverState();
    ASSERT_EQ(before.ownStreams, "0 0");
    // expectUnchanged skips a device that is missing on either side, so the one that matters is
    // required here; without this a failed reading would pass unnoticed.
    ASSERT_TRUE(before.devices.count("onboarding_demo"));

    OnboardingServices s = services();
    // Replaces the fixture's made-up outputs with the server's list. The demo then holds UIDs that
    // a real request could act on, which is what gives the test its meaning.
    s.outputs = [] { return SoundController::outputs(); };
    s.defaultOutputUID = [] { return SoundController::defaultOutputUID(); };
    OnboardingContext context(s);
    {
        test::ViewHost host(engine);
        ASSERT_TRUE(load(host, context));
        host.render(50);
        QQuickWindow* window = host.window();
        auto* flow = flowOf(host);
        auto* model = soundDemo(host);
        ASSERT_NE(model, nullptr);
        QStringList names;
        for (const QVariant& output : model->outputList())
            names << output.toMap().value("name").toString();
        ASSERT_TRUE(names.contains("DemoOutput")) << names.join(',').toStdString(); // the server's own outputs

        // Every control of every row: the sliders to both ends, mute and unmute, and a device then back.
        for (const char* app : {"Music", "Safari", "FaceTime"}) {
            const QString row = QStringLiteral("soundRow-") + QLatin1String(app);
            drag(window, findIn(host.root(), row, QStringLiteral("slider")), 0.5, 1.0);
            // This drag comes second so that each row ends at the left edge, with a volume of
            // exactly 0.0. Muting and unmuting afterwards has to keep that value, as the loop over
            // the model checks.
            drag(window, findIn(host.root(), row, QStringLiteral("slider")), 0.5, 0.0);
            click(window, findIn(host.root(), row, QStringLiteral("mute")));
            click(window, findIn(host.root(), row, QStringLiteral("mute")));
            click(window, findIn(host.root(), row, QStringLiteral("output")));
            click(window, find(window->contentItem(), QStringLiteral("device-DemoOutput")));
        }
        for (std::size_t i = 0; i < model->apps().size(); ++i) {
            EXPECT_TRUE(model->apps()[i].outputUID.has_value()) << i; // the menus really chose
            EXPECT_EQ(model->apps()[i].volume, 0.0) << i;
        }
        test::pump(200); // time for any stray request to reach the server
        expectUnchanged(before, serverState());
        // Leaving the page and destroying the host are two more moments when a request could go
        // out, so the state is compared again after the block.
        flow->next();
        test::pump(50);
    }
    expectUnchanged(before, serverState());
    EXPECT_FALSE(rig.settings->value("appAudioSettings").has_value());
}

TEST_F(OnboardingViewTest, theCurrentDotFillsWithItsWidthInsteadOfJumping) {
    appearance.setAnimationsEnabled(true);
    OnboardingContext context(services());
    test::ViewHost host(engine);
    ASSERT_TRUE(load(host, context));
    auto* flow = flowOf(host);
    ASSERT_NE(flow, nullptr);
    // Lets the animations of the first page end, so that the colour seen later comes from the
    // change of step alone.
    test::pump(400);
    flow->goTo(OnboardingSteps::rawValue(Step::apps));
    QQuickItem* dot = find(host.root(), QStringLiteral("dot-%1").arg(OnboardingSteps::rawValue(Step::apps)));
    ASSERT_NE(dot, nullptr);
    test::pump(30);
    // Sampled 30 ms after the change and again long after it. A dot that jumped to its final
    // colour would give the same value twice and fail; the rising alpha also shows the direction,
    // from faint to full.
    const QColor early = dot->property("color").value<QColor>();
    test::pump(800);
    const QColor settled = dot->property("color").value<QColor>();
    EXPECT_NE(early, settled); // on its way from the faint colour when the step changed
    EXPECT_GT(settled.alphaF(), early.alphaF());
}

TEST_F(OnboardingViewTest, theLeavingPageFadesOutIn150MillisecondsUnderTheNewOne) {
    // With motion on the new page rises in, with reduced motion the two cross-fade: the old page fades either way.
    for (bool motion : {true, false}) {
        // Adds the mode to the failure messages, as both rounds run the same lines.
        SCOPED_TRACE(motion ? "motion" : "reduced motion");
        appearance.setAnimationsEnabled(motion);
        OnboardingContext context(services());
        test::ViewHost host(engine);
        ASSERT_TRUE(load(host, context));
        auto* flow = flowOf(host);
        ASSERT_NE(flow, nullptr);
        // From here animations move only when step() is called, so the opacities below do not
        // depend on the speed of the machine. The first step, 600 ms, finishes the entrance of the
        // welcome page.
        test::SteppedAnimations clock;
        clock.step(600);
        auto current = [&] { return find(host.root(), QStringLiteral("page"))->property("item").value<QQuickItem*>(); };
        QQuickItem* leaving = find(host.root(), QStringLiteral("leavingPage"));
        ASSERT_NE(leaving, nullptr);
        QQuickItem* welcome = current();
        ASSERT_NE(welcome, nullptr);
        EXPECT_EQ(leaving->property("item").value<QQuickItem*>(), nullptr);

        flow->next();
        QQuickItem* apps = current();
        ASSERT_NE(apps, nullptr);
        EXPECT_NE(apps, welcome);
        // The welcome page is still drawn, whole, where it stood, below the new page and out of reach.
        EXPECT_EQ(leaving->property("item").value<QQuickItem*>(), welcome);
        EXPECT_EQ(welcome->parentItem(), leaving);
        EXPECT_TRUE(welcome->isVisible());
        EXPECT_FALSE(welcome->isEnabled());
        EXPECT_LT(leaving->z(), find(host.root(), QStringLiteral("page"))->z());
        EXPECT_DOUBLE_EQ(leaving->opacity(), 1.0);

        // The fade takes 150 ms. At 64 ms it is under way, at 64 + 48 = 112 ms further on but not
        // over, and at 112 + 80 = 192 ms it is past its end. The limits of 0.05 and 0.95 are wide,
        // so the shape of the easing curve does not matter.
        clock.step(64);
        const double early = leaving->opacity();
        EXPECT_GT(early, 0.05);
        EXPECT_LT(early, 0.95);
        clock.step(48);
        const double later = leaving->opacity();
        EXPECT_LT(later, early);
        EXPECT_GT(later, 0.0);
        clock.step(80);
        EXPECT_EQ(leaving->property("item").value<QQuickItem*>(), nullptr);
        test::pump(10); // the faded page is deleted on the next turn
        EXPECT_TRUE(leaving->childItems().isEmpty());
        EXPECT_EQ(current(), apps);

        // A step taken during a fade ends that fade at once; Back fades the same way as forward.
        flow->next();
        // Only 32 of the 150 ms pass, so the apps page is still fading when Back is pressed.
        clock.step(32);
        QQuickItem* sound = current();
        flow->back();
        // There is room for one leaving page: the sound page takes the place of the half-faded
        // apps page and starts at full opacity instead of going on from the value reached.
        EXPECT_EQ(leaving->property("item").value<QQuickItem*>(), sound);
        EXPECT_DOUBLE_EQ(leaving->opacity(), 1.0);
        clock.step(600);
        EXPECT_EQ(leaving->property("item").value<QQuickItem*>(), nullptr);
        EXPECT_DOUBLE_EQ(current()->opacity(), 1.0);
    }
}

TEST_F(OnboardingViewTest, anAppsColumnWithoutAppsSaysWhy) {
    OnboardingServices s = services();
    // All three samples are of the system kind, so no app is left to list and the page has to show
    // its explanation.
    s.sampleProcesses = [] { // Linux itself and nothing of the user's
        std::vector<ProcessSample> list;
        for (int pid : {1, 2, 3})
            list.push_back(ProcessSample::make(pid, "systemd", "/usr/lib/systemd", 0, 9u << 20, 0, 0, true,
                                               AppIdentity{AppIdentity::Kind::system, "Linux System"}));
        return list;
    };
    OnboardingContext context(s);
    test::ViewHost host(engine);
    ASSERT_TRUE(load(host, context));
    auto* flow = flowOf(host);
    ASSERT_NE(flow, nullptr);
    flow->goTo(OnboardingSteps::rawValue(Step::apps));
    // Two clocks are needed: the scheduler moves the page's timed steps, while the pump gives its
    // entrance real time to finish.
    rig.scheduler.advance(3);
    test::pump(400);
    QQuickItem* page = find(host.root(), QStringLiteral("page"))->property("item").value<QQuickItem*>();
    QQuickItem* line = find(page, QStringLiteral("noApps"));
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(line->property("text").toString(), "No apps of yours are running right now; only Linux itself is.");
    EXPECT_EQ(test::cutTexts(page), QStringList());
    const QString folder = test::screenshotFolder() + QStringLiteral("/onboarding");
    QDir().mkpath(folder);
    EXPECT_TRUE(host.render(150).save(folder + QStringLiteral("/linux-1-apps-none-light.png")));
}

// Goes through the pages whose content depends on the machine, with neither a notch nor
// permissions, and checks that wording and pictures fit that case.
TEST_F(OnboardingViewTest, withoutANotchOrPermissionsThePagesSayWhatIsTrueHere) {
    notch = false;
    withPermissions = false;
    OnboardingServices s = services();
    // A machine of single-process apps only.
    s.sampleProcesses = [] {
        std::vector<ProcessSample> list;
        int pid = 300;
        for (const char* n : {"calculator", "notes", "terminal"})
            list.push_back(ProcessSample::make(
                pid++, n, std::string("/usr/bin/") + n, 0, 90u << 20, 0, 0, true,
                AppIdentity{AppIdentity::Kind::app, std::string("/usr/share/applications/") + n + ".desktop"}));
        // A system process among the apps: four samples, of which the list further down may show
        // three.
        list.push_back(ProcessSample::make(pid++, "systemd", "/usr/lib/systemd", 0, 9u << 20, 0, 0, true,
                                           AppIdentity{AppIdentity::Kind::system, "Linux System"}));
        return list;
    };
    s.donationPage = "https://example.org/donate";
    std::vector<std::string> opened;
    // Records the addresses instead of opening a browser, so the test can compare exactly what was
    // asked for.
    s.openUrl = [&](const std::string& url) { opened.push_back(url); };
    OnboardingContext context(s);
    test::MessageCollector messages;
    const QString folder = test::screenshotFolder() + QStringLiteral("/onboarding");
    QDir().mkpath(folder);
    test::ViewHost host(engine);
    ASSERT_TRUE(load(host, context));
    auto* flow = flowOf(host);
    ASSERT_NE(flow, nullptr);
    // Looked up anew on each call, because the current page is replaced at every step and a kept
    // pointer would belong to a page that has left.
    auto page = [&] { return find(host.root(), QStringLiteral("page"))->property("item").value<QQuickItem*>(); };
    auto shoot = [&](const QString& name) {
        for (bool dark : {false, true}) {
            appearance.setColorScheme(dark ? platform::ColorScheme::dark : platform::ColorScheme::light);
            test::pump(30);
            EXPECT_TRUE(
                host.render(150).save(QStringLiteral("%1/%2-%3.png").arg(folder, name, dark ? "dark" : "light")));
        }
        appearance.setColorScheme(platform::ColorScheme::light);
    };

    flow->goTo(OnboardingSteps::rawValue(Step::apps));
    rig.scheduler.advance(3); // the three apps lit, before the loop starts again
    test::pump(400);          // the page's entrance done
    auto* apps = page()->property("model").value<AppsStepModel*>();
    ASSERT_NE(apps, nullptr);
    ASSERT_EQ(apps->appList().size(), 3); // the "In Tavrix" card lists the single-process apps
    // With a count of one the text has to use the singular.
    EXPECT_EQ(apps->appList()[0].toMap().value("countText").toString(), "1 process");
    shoot(QStringLiteral("linux-1-apps"));

    flow->goTo(OnboardingSteps::rawValue(Step::sound));
    test::pump(50);
    QQuickItem* note = find(page(), QStringLiteral("note"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->property("text").toString(), "A preview. Your own apps get the same controls on the Sound page.");
    shoot(QStringLiteral("linux-2-sound"));

    flow->goTo(OnboardingSteps::rawValue(Step::alerts));
    test::pump(50);
    EXPECT_EQ(page()->property("model").value<AlertsSetupModel*>()->question(), "When should Tavrix speak up?");
    // Without a notch the sample alert is shown as a notification, and the items that picture a
    // notch stay hidden.
    EXPECT_TRUE(find(page(), QStringLiteral("notification"))->isVisible());
    EXPECT_FALSE(find(page(), QStringLiteral("example"))->isVisible());
    EXPECT_FALSE(find(page(), QStringLiteral("closedNotch"))->isVisible());
    shoot(QStringLiteral("linux-6-alerts"));
    click(host.window(), find(page(), QStringLiteral("level-never")));
    // With "never" chosen there is nothing to announce, so the notification goes away and no
    // closed notch may take its place.
    EXPECT_FALSE(find(page(), QStringLiteral("notification"))->isVisible());
    EXPECT_FALSE(find(page(), QStringLiteral("closedNotch"))->isVisible());

    flow->goTo(OnboardingSteps::rawValue(Step::done));
    test::pump(50);
    QQuickItem* donation = find(page(), QStringLiteral("donation"));
    ASSERT_NE(donation, nullptr);
    EXPECT_TRUE(donation->isVisible());
    shoot(QStringLiteral("linux-8-done"));
    click(host.window(), donation);
    // Comparing the whole list also shows that one click opens the page once.
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/donate"});
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(QLatin1Char('\n')).toStdString();
}
