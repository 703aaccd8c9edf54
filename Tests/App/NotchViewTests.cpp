/*
 * Loads the notch view offscreen against fake screens, a fake panel host and fixture readings,
 * then drives it through its own controls and checks what the model and the recorded callbacks
 * say. `ViewRig` owns the whole stack, and each test builds a fresh one, so settings and recorded
 * calls don't leak between tests. A step typically changes a setting or clicks an item found by
 * object name, lets events run, then saves a screenshot or reads the model. Each test also
 * requires that no messages were collected from the rig's construction to its teardown.
 */
#include "Fixtures.hpp"
#include "MonitorRig.hpp"
#include "Notch/NotchController.hpp"
#include "Notch/NotchModel.hpp"
#include "Notch/NotchSettings.hpp"
#include "QmlHarness.hpp"
#include "QmlSetup.hpp"
#include "Support/FakeAppearance.hpp"
#include "Support/FakeNotchHost.hpp"
#include "Support/FakeScreens.hpp"
#include "Theme.hpp"
#include "ViewContext.hpp"

#include <QDir>
#include <QMouseEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::app;

namespace {

// Depth-first search that returns the first visible match. A hidden item counts as absent, so a
// null result can mean either "not created" or "not shown", and the tests use that to check that a
// button is missing. A null root gives null, which covers a view that failed to load.
QQuickItem* find(QQuickItem* root, const QString& name) {
    if (!root) return nullptr;
    if (root->objectName() == name && root->isVisible()) return root;
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* hit = find(child, name)) return hit;
    }
    return nullptr;
}

/// Presses a control of the view the way its pointer handler does: through the control's own signal
/// ("clicked", or "open" for a big figure).
void click(QQuickWindow*, QQuickItem* item) {
    // A fatal assertion leaves only this helper, so the calling test goes on after a missing item.
    // That is why callers still check the effect of a click.
    ASSERT_TRUE(item);
    // `indexOfSignal` gives -1 when the item has no such signal, and then `open` is invoked
    // instead.
    const bool done = item->metaObject()->indexOfSignal("clicked()") >= 0 ? QMetaObject::invokeMethod(item, "clicked")
                                                                        : QMetaObject::invokeMethod(item, "open");
    EXPECT_TRUE(done) << item->objectName().toStdString();
    test::pump(30);
}

// The flag picks between two alert shapes. With true the alert carries an app name and bundle
// path, which the banner's quit button needs; with false both stay empty and the banner must offer
// no quit.
SystemAlert alert(bool namesApp, std::string title = "Editor quit unexpectedly") {
    SystemAlert a;
    a.kind = namesApp ? AlertKind::appCPU : AlertKind::appCrashed;
    a.key = namesApp ? "appCPU|/editor" : "appCrashed|Editor";
    a.title = std::move(title);
    a.body = namesApp ? "Above 85% CPU for 5 minutes" : "It may have lost unsaved work";
    if (namesApp) {
        a.appName = "Editor";
        a.bundlePath = "/apps/editor.desktop";
    }
    return a;
}

// Member order matters, because destruction runs in reverse: the host holding the view goes first,
// then the engine, and only then the settings, controller and fakes that the view was given as
// properties.
struct ViewRig {
    platform::FakeAppearance appearance;
    Theme theme{&appearance};
    test::MonitorRig monitorRig;
    test::FakeScreens screens;
    test::FakeNotchHost panel;
    std::unique_ptr<NotchController> controller;
    // Valid only once the constructor has created the controller, since it dereferences that
    // pointer.
    NotchModel& notch() { return controller->model(); }
    std::unique_ptr<NotchSettings> settings;
    QStringList calls; // what the actions reached
    QQmlEngine engine;
    test::ViewHost host{engine};

    ViewRig() {
        Theme::setShared(&theme);
        monitorRig.build();
        monitorRig.monitor->apply(test::fixtureSnapshot());
        settings = std::make_unique<NotchSettings>(*monitorRig.settings);
        // The screen list is filled before the controller is constructed from it. The notch is 200
        // by 32 on a screen 1512 wide, so its centre is at x = 756.
        screens.list = {notchedScreen(QStringLiteral("built-in"), QRectF(0, 0, 1512, 982), QSizeF(200, 32))};
        controller = std::make_unique<NotchController>(screens, panel, monitorRig.scheduler, *monitorRig.settings);
        NotchServices services;
        // Each callback appends one line to `calls` instead of acting, so a test can check both
        // what was reached and in which order, by index.
        services.quit = [this](const std::string& b) { calls << "quit " + QString::fromStdString(b); };
        services.quitWithToast = [this](const std::string& id) { calls << "quitApp " + QString::fromStdString(id); };
        controller->start(
            std::move(services), [this](const std::string& s) { calls << "open " + QString::fromStdString(s); },
            [this] { calls << "settings"; });
        prepareEngine(engine);
    }
    // The shared pointer refers to a member of this rig, so it is cleared before that member is
    // destroyed.
    ~ViewRig() { Theme::setShared(nullptr); }

    bool load() {
        // The controller and settings are cast so that the variant holds a plain `QObject*`, while
        // the model is passed under its own type.
        return host.load(QStringLiteral("qrc:/qt/qml/Tavrix/UI/NotchView.qml"),
                         {{"width", 660},
                          {"height", 326},
                          {"monitor", QVariant::fromValue(monitorRig.monitor.get())},
                          {"notch", QVariant::fromValue(&notch())},
                          {"actions", QVariant::fromValue(static_cast<QObject*>(controller.get()))},
                          {"settings", QVariant::fromValue(static_cast<QObject*>(settings.get()))}});
    }
    void settle() { test::pump(20); }

    /// Saves the view in both appearances; the notch draws the same inside either way.
    void shoot(const QString& name) {
        const QString folder = test::screenshotFolder() + QStringLiteral("/notch");
        QDir().mkpath(folder);
        QImage shots[2];
        // The flag doubles as the array index: 0 is light, 1 is dark. The dark scheme stays set
        // afterwards, and the next call starts by going back to light.
        for (bool dark : {false, true}) {
            appearance.setColorScheme(dark ? platform::ColorScheme::dark : platform::ColorScheme::light);
            test::pump(20);
            shots[dark] = host.render(900);
            ASSERT_FALSE(shots[dark].isNull()) << name.toStdString();
            EXPECT_TRUE(shots[dark].save(QStringLiteral("%1/%2-%3.png").arg(folder, name, dark ? "dark" : "light")));
        }
        // Inside the shape (its middle, under the notch) both appearances draw the same pixels.
        const QPoint inside(shots[0].width() / 2, 4);
        EXPECT_EQ(shots[0].pixel(inside), shots[1].pixel(inside)) << name.toStdString();
    }
};

} // namespace

TEST(NotchViews, restRowsAndTheBanner) {
    // Declared outside the inner block so that it outlives the rig and also catches messages
    // raised while the view is torn down.
    test::MessageCollector messages;
    {
        ViewRig r;
        ASSERT_TRUE(r.load());
        r.shoot(QStringLiteral("rest-rings"));
        EXPECT_EQ(r.notch().left(), NotchModel::Side::stat);

        r.monitorRig.settings->set("notchLabels", false);
        r.notch().setWing(44);
        r.settle();
        r.shoot(QStringLiteral("rest-rings-bare"));

        r.monitorRig.settings->set("notchStyle", "numbers");
        r.monitorRig.settings->set("notchLabels", true);
        r.notch().setWing(90);
        r.settle();
        EXPECT_FALSE(r.notch().gauges());
        r.shoot(QStringLiteral("rest-numbers"));

        r.monitorRig.settings->set("notchLeft", "icon");
        // An unknown value must resolve to an empty side, not to some default figure.
        r.monitorRig.settings->set("notchRight", "nonsense");
        r.settle();
        EXPECT_EQ(r.notch().left(), NotchModel::Side::icon);
        EXPECT_EQ(r.notch().right(), NotchModel::Side::none);
        r.shoot(QStringLiteral("rest-icon"));

        ASSERT_TRUE(r.controller->show(alert(true)));
        r.shoot(QStringLiteral("banner-app"));
        click(r.host.window(), find(r.host.root(), QStringLiteral("bannerQuit")));
        // `value` returns an empty string when the index is out of range, so a callback that never
        // ran fails the comparison instead of crashing the test.
        EXPECT_EQ(r.calls.value(0), QStringLiteral("quit /apps/editor.desktop"));

        // A title of 300 wide letters checks the banner with text far longer than it can fit.
        ASSERT_TRUE(r.controller->show(alert(false, std::string(300, 'W'))));
        r.shoot(QStringLiteral("banner"));
        EXPECT_FALSE(find(r.host.root(), QStringLiteral("bannerQuit")));
        click(r.host.window(), find(r.host.root(), QStringLiteral("bannerClose")));
        EXPECT_EQ(r.notch().mode().kind, NotchModel::Mode::rest);
        ASSERT_TRUE(r.controller->show(alert(false)));
        test::pump(50);
        click(r.host.window(), find(r.host.root(), QStringLiteral("bannerShow")));
        // Index 1, because closing the previous banner recorded nothing and only the earlier quit
        // came before this.
        EXPECT_EQ(r.calls.value(1), QStringLiteral("open overview")); // a crash opens the Overview
    }
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
}

TEST(NotchViews, openedPanelPages) {
    test::MessageCollector messages;
    {
        ViewRig r;
        ASSERT_TRUE(r.load());
        r.panel.at = QPointF(756, 100); // the pointer rests on the panel
        r.controller->showIntro();
        // Moves the rig's scheduler on by 5; with the pointer over the panel, the intro must still
        // be open afterwards.
        r.monitorRig.advance(5);
        ASSERT_EQ(r.notch().mode().kind, NotchModel::Mode::open);
        r.shoot(QStringLiteral("home"));

        // A Home figure opens its page; a confirmed quit reaches the app; "‹ Home" comes back.
        click(r.host.window(), find(r.host.root(), QStringLiteral("homeFigure_memory")));
        EXPECT_EQ(r.notch().detail(), std::optional<NotchStat>(NotchStat::memory));
        r.shoot(QStringLiteral("stat-memory"));
        click(r.host.window(), find(r.host.root(), QStringLiteral("quitX")));
        r.shoot(QStringLiteral("quit-confirm"));
        click(r.host.window(), find(r.host.root(), QStringLiteral("quitConfirm")));
        // Only the prefix is compared, as the id depends on which fixture app is listed first.
        EXPECT_TRUE(r.calls.value(0).startsWith(QStringLiteral("quitApp "))) << r.calls.join(',').toStdString();
        click(r.host.window(), find(r.host.root(), QStringLiteral("statBack")));
        EXPECT_FALSE(r.notch().detail());

        // The dots switch pages.
        click(r.host.window(), find(r.host.root(), QStringLiteral("notchDotMore")));
        EXPECT_EQ(r.notch().page(), 1);
        r.shoot(QStringLiteral("more"));
        // Devices connecting while the page is shown join it beside the other figures.
        BluetoothSnapshot bluetooth;
        bluetooth.isOn = true;
        for (const char* name : {"Studio Buds", "Mouse"}) {
            BluetoothDevice d;
            d.name = name;
            d.kind = name[0] == 'M' ? "Mouse" : "Headphones";
            d.batteries = name[0] == 'M' ? std::vector<BluetoothDevice::Battery>{{"Battery", 18}}
                                         : std::vector<BluetoothDevice::Battery>{{"Left", 80}, {"Right", 15}, {"Case", 55}};
            bluetooth.connected.push_back(d);
        }
        // The reading has to be in place before the refresh, which is what brings it into the
        // monitor.
        r.monitorRig.bluetoothReading = bluetooth;
        r.monitorRig.monitor->refreshBluetooth();
        // Stops as soon as the item is visible, and gives up after 50 rounds so that a missing
        // device fails the next check instead of hanging.
        for (int i = 0; i < 50 && !find(r.host.root(), QStringLiteral("device:Mouse")); ++i) r.settle(); // it fades in
        EXPECT_TRUE(find(r.host.root(), QStringLiteral("device:Mouse")));
        r.shoot(QStringLiteral("more-devices"));
        click(r.host.window(), find(r.host.root(), QStringLiteral("moreFigure_gpu")));
        EXPECT_EQ(r.notch().detail(), std::optional<NotchStat>(NotchStat::gpu));
        click(r.host.window(), find(r.host.root(), QStringLiteral("statBack")));
        click(r.host.window(), find(r.host.root(), QStringLiteral("notchDotHome")));
        EXPECT_EQ(r.notch().page(), 0);

        // The app button opens the page of the figure shown.
        click(r.host.window(), find(r.host.root(), QStringLiteral("homeFigure_cpu")));
        click(r.host.window(), find(r.host.root(), QStringLiteral("notchAppButton")));
        EXPECT_EQ(r.calls.value(1), QStringLiteral("open cpu"));
        // Opening the app also closes the panel, so the intro has to be shown again below before
        // the settings button can be clicked.
        EXPECT_EQ(r.notch().mode().kind, NotchModel::Mode::rest);

        r.controller->showIntro();
        test::pump(50);
        click(r.host.window(), find(r.host.root(), QStringLiteral("notchSettingsButton")));
        EXPECT_EQ(r.calls.value(2), QStringLiteral("settings"));
    }
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
}

