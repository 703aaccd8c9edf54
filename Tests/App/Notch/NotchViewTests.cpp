// The fake sound server names a member `emit`: it comes before Qt defines that word.
#include "TavrixKit/Audio/AudioTestWorld.hpp"

#include "Audio/AppAudioRouter.hpp"
#include "Dropdown/UiDriver.hpp"
#include "Fixtures.hpp"
#include "MonitorRig.hpp"
#include "Notch/NotchController.hpp"
#include "Notch/NotchModel.hpp"
#include "Notch/NotchSettings.hpp"
#include "Notch/NotchStyle.hpp"
#include "Notch/NotchWiring.hpp"
#include "Notch/StatFigureModel.hpp"
#include "QmlHarness.hpp"
#include "QmlSetup.hpp"
#include "QtText.hpp"
#include "SteppedAnimations.hpp"
#include "Support/FakeAppearance.hpp"
#include "Support/FakeNotchHost.hpp"
#include "Support/FakeScreens.hpp"
#include "Theme.hpp"
#include "Vocabulary/UsingTheMost.hpp"
#include "Waiting.hpp"

#include <QAbstractItemModel>
#include <QDir>
#include <QFont>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <tuple>
#include <vector>

using namespace tavrix;
using namespace tavrix::app;

namespace {

QQuickItem* find(QQuickItem* root, const QString& name) {
    if (!root) return nullptr;
    if (root->objectName() == name && root->isVisible()) return root;
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* hit = find(child, name)) return hit;
    }
    return nullptr;
}

/// A shown text item whose text is `text`.
QQuickItem* findText(QQuickItem* root, const QString& text) {
    if (!root || !root->isVisible()) return nullptr;
    if (root->property("text").toString() == text) return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* hit = findText(child, text)) return hit;
    return nullptr;
}

/// Presses a control of the view as a person does: by the pointer, only when it shows, is enabled and nothing
/// covers it.
void click(QQuickWindow*, QQuickItem* item) {
    ASSERT_TRUE(item);
    test::press(item);
}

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

struct ViewRig {
    platform::FakeAppearance appearance;
    Theme theme{&appearance};
    test::MonitorRig monitorRig;
    test::FakeScreens screens;
    test::FakeNotchHost panel;
    std::unique_ptr<NotchController> controller;
    NotchModel& notch() { return controller->model(); }
    std::unique_ptr<NotchSettings> settings;
    QStringList calls; // what the actions reached
    QQmlEngine engine;
    test::ViewHost host{engine};

    ViewRig() {
        Theme::setShared(&theme);
        // The master controls are recorded beside the actions.
        MonitorServices master = monitorRig.services();
        master.setVolume = [this](double v) { calls << QStringLiteral("volume %1").arg(v, 0, 'f', 2); };
        master.setMuted = [this](bool m) { calls << (m ? QStringLiteral("mute") : QStringLiteral("unmute")); };
        monitorRig.monitor = std::make_unique<Monitor>(master);
        // A minute of samples, 5 s apart, so that the stat pages have a graph to draw.
        for (int i = 0; i <= 12; ++i) {
            LiveSnapshot s = test::fixtureSnapshot();
            s.date = monitorRig.clock.now();
            s.cpu->user = 0.15 + 0.02 * (i % 5);
            s.memory->app = static_cast<std::uint64_t>(static_cast<double>(s.memory->app) * (0.9 + 0.02 * i));
            monitorRig.monitor->apply(std::move(s));
            if (i < 12) monitorRig.advance(5);
        }
        settings = std::make_unique<NotchSettings>(*monitorRig.settings);
        screens.list = {notchedScreen(QStringLiteral("built-in"), QRectF(0, 0, 1512, 982), QSizeF(200, 32))};
        controller = std::make_unique<NotchController>(screens, panel, monitorRig.scheduler, *monitorRig.settings);
        NotchServices services;
        services.quit = [this](const std::string& b) { calls << "quit " + QString::fromStdString(b); };
        services.quitWithToast = [this](const std::string& id) { calls << "quitApp " + QString::fromStdString(id); };
        wireBluetooth(services, *monitorRig.monitor, *controller);
        controller->start(
            std::move(services), [this](const std::string& s) { calls << "open " + QString::fromStdString(s); },
            [this] { calls << "settings"; });
        prepareEngine(engine);
    }
    ~ViewRig() { Theme::setShared(nullptr); }

    bool load(QObject* router = nullptr) {
        return host.load(QStringLiteral("qrc:/qt/qml/Tavrix/UI/NotchView.qml"),
                         {{"width", 660},
                          {"height", 326},
                          {"monitor", QVariant::fromValue(monitorRig.monitor.get())},
                          {"notch", QVariant::fromValue(&notch())},
                          {"actions", QVariant::fromValue(static_cast<QObject*>(controller.get()))},
                          {"settings", QVariant::fromValue(static_cast<QObject*>(settings.get()))},
                          {"router", QVariant::fromValue(router)}});
    }
    /// Opens the panel on Home with the pointer resting on it.
    void open() {
        panel.at = QPointF(756, 100);
        controller->showIntro();
        monitorRig.advance(5);
    }
    /// Loads the view and opens the panel on Home, its opening played out on `clock`; whether it is open.
    bool loadOpen(test::SteppedAnimations& clock) {
        if (!load()) return false;
        host.render(0);
        open();
        clock.step(1500);
        return notch().mode().kind == NotchModel::Mode::open;
    }
    void settle() { test::pump(20); }

    /// Saves the view in both appearances; the notch draws the same inside either way.
    void shoot(const QString& name) {
        const QString folder = test::screenshotFolder() + QStringLiteral("/notch");
        QDir().mkpath(folder);
        QImage shots[2];
        for (bool dark : {false, true}) {
            appearance.setColorScheme(dark ? platform::ColorScheme::dark : platform::ColorScheme::light);
            test::pump(20);
            // Animations end at their own pace on a loaded machine: the shot is taken once two frames agree.
            shots[dark] = host.render(900);
            for (int tries = 0; tries < 20; ++tries) {
                QImage again = host.render(150);
                if (again == shots[dark]) break;
                shots[dark] = again;
            }
            ASSERT_FALSE(shots[dark].isNull()) << name.toStdString();
            EXPECT_TRUE(shots[dark].save(QStringLiteral("%1/%2-%3.png").arg(folder, name, dark ? "dark" : "light")));
        }
        // Both appearances draw the same pixels: everything in the notch is dark.
        EXPECT_TRUE(shots[0] == shots[1]) << name.toStdString() << " differs between light and dark";
    }
};

} // namespace

TEST(NotchViews, restRowsAndTheBanner) {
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
        r.monitorRig.settings->set("notchRight", "nonsense");
        r.settle();
        EXPECT_EQ(r.notch().left(), NotchModel::Side::icon);
        EXPECT_EQ(r.notch().right(), NotchModel::Side::none);
        r.shoot(QStringLiteral("rest-icon"));

        ASSERT_TRUE(r.controller->show(alert(true)));
        r.shoot(QStringLiteral("banner-app"));
        {
            // The same alert with new words: the banner shows them.
            SystemAlert again = alert(true, "Editor is still busy");
            again.body = "Above 90% CPU for 10 minutes";
            r.controller->show(again);
            r.settle();
            EXPECT_TRUE(findText(r.host.root(), QStringLiteral("Editor is still busy")));
            EXPECT_TRUE(findText(r.host.root(), QStringLiteral("Above 90% CPU for 10 minutes")));
            r.controller->show(alert(true));
            r.settle();
        }
        click(r.host.window(), find(r.host.root(), QStringLiteral("bannerQuit")));
        EXPECT_EQ(r.calls.value(0), QStringLiteral("quit /apps/editor.desktop"));

        ASSERT_TRUE(r.controller->show(alert(false, std::string(300, 'W'))));
        r.shoot(QStringLiteral("banner"));
        EXPECT_FALSE(find(r.host.root(), QStringLiteral("bannerQuit")));
        click(r.host.window(), find(r.host.root(), QStringLiteral("bannerClose")));
        EXPECT_EQ(r.notch().mode().kind, NotchModel::Mode::rest);
        ASSERT_TRUE(r.controller->show(alert(false)));
        test::pump(50);
        click(r.host.window(), find(r.host.root(), QStringLiteral("bannerShow")));
        EXPECT_EQ(r.calls.value(1), QStringLiteral("open overview")); // a crash opens the Overview

        // The settings' test alert reads whole in the banner.
        SystemAlert test;
        test.kind = AlertKind::appCPU;
        test.key = "test";
        test.title = "Alerts are on";
        test.body = "This is how Tavrix tells you when something needs attention.";
        ASSERT_TRUE(r.controller->show(test));
        r.settle();
        EXPECT_TRUE(findText(r.host.root(), QString::fromStdString(test.body)));
        r.shoot(QStringLiteral("banner-test")); // drawn, so the texts are laid out
        const QStringList cut = test::cutTexts(r.host.root());
        EXPECT_TRUE(cut.isEmpty()) << cut.join('\n').toStdString();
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
        r.monitorRig.advance(5);
        ASSERT_EQ(r.notch().mode().kind, NotchModel::Mode::open);
        r.shoot(QStringLiteral("home"));

        // A Home figure opens its page; a confirmed quit reaches the app; "‹ Home" comes back.
        click(r.host.window(), find(r.host.root(), QStringLiteral("homeFigure_memory")));
        EXPECT_EQ(r.notch().detail(), std::optional<NotchStat>(NotchStat::memory));
        r.shoot(QStringLiteral("stat-memory"));
        {
            // The last minute's graph is drawn: its area is not all black.
            QQuickItem* graph = find(r.host.root(), QStringLiteral("statGraph"));
            ASSERT_TRUE(graph);
            const QImage shot = r.host.render(100);
            const double ratio = shot.width() / r.host.root()->width();
            const QRect area = QRectF(graph->mapToScene(QPointF(0, 0)) * ratio, graph->size() * ratio).toRect();
            int inked = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    inked += qGray(shot.pixel(x, y)) > 20 ? 1 : 0;
            EXPECT_GT(inked, area.width() * area.height() / 4);
        }
        {
            // The scale text stands at the top right, faint, 4 points above the graph, which lies over three
            // dashed guide lines: along the top one, short dashes of light and longer gaps of black.
            QQuickItem* area = find(r.host.root(), QStringLiteral("statGraphArea"));
            QQuickItem* scale = find(r.host.root(), QStringLiteral("statScale"));
            QQuickItem* guides = find(r.host.root(), QStringLiteral("statGuides"));
            ASSERT_TRUE(area && scale && guides);
            EXPECT_DOUBLE_EQ(area->height(), 64);
            const QRectF scaleBox(scale->mapToItem(area, QPointF(0, 0)), scale->size());
            const QRectF guideBox(guides->mapToItem(area, QPointF(0, 0)), guides->size());
            EXPECT_DOUBLE_EQ(scaleBox.right(), area->width());
            EXPECT_DOUBLE_EQ(scaleBox.top(), 0);
            EXPECT_DOUBLE_EQ(guideBox.top(), scaleBox.bottom() + 4);
            EXPECT_DOUBLE_EQ(guideBox.bottom(), 64);
            EXPECT_DOUBLE_EQ(guideBox.width(), area->width());
            EXPECT_EQ(scale->property("font").value<QFont>().pixelSize(), 11);
            EXPECT_NEAR(scale->property("color").value<QColor>().alphaF(), 0.25, 0.01);
            EXPECT_NEAR(guides->property("color").value<QColor>().alphaF(), 0.14, 0.01);
            const QImage shot = r.host.render(100);
            const double ratio = shot.width() / r.host.root()->width();
            const QPointF origin = guides->mapToScene(QPointF(0, 0)) * ratio;
            const int y = static_cast<int>(origin.y() + 0.5 * ratio);
            int lit = 0, changes = 0;
            bool was = false;
            for (int x = static_cast<int>(origin.x()); x < static_cast<int>(origin.x() + guides->width() * ratio);
                 ++x) {
                const bool on = qGray(shot.pixel(x, y)) > 8;
                lit += on ? 1 : 0;
                changes += on != was ? 1 : 0;
                was = on;
            }
            const double width = guides->width() * ratio;
            EXPECT_GT(lit, width * 0.15) << "no guide line";
            EXPECT_LT(lit, width * 0.6) << "the guide line is not dashed";
            EXPECT_GT(changes, width / 10) << "the guide line is not dashed";
        }
        {
            // The quit control of an app a person can quit: a row that cannot be quit shows none.
            QQuickItem* quitX = nullptr;
            std::function<void(QQuickItem*)> look = [&](QQuickItem* item) {
                if (!quitX && item->objectName() == QStringLiteral("quitX") && test::whyNotPressable(item).isEmpty())
                    quitX = item;
                for (QQuickItem* child : item->childItems())
                    look(child);
            };
            look(r.host.root());
            click(r.host.window(), quitX);
        }
        r.shoot(QStringLiteral("quit-confirm"));
        {
            // The question's Quit is the destructive red, with white words.
            QQuickItem* confirm = find(r.host.root(), QStringLiteral("quitConfirm"));
            ASSERT_TRUE(confirm);
            const QColor fill = confirm->childItems().value(0)->property("color").value<QColor>();
            // (the danger colour, a shade darker while the pointer rests on it)
            EXPECT_EQ(fill.hue(), NotchStyle::danger().hue()) << fill.name().toStdString();
            EXPECT_GT(fill.red(), 200) << fill.name().toStdString();
        }
        click(r.host.window(), find(r.host.root(), QStringLiteral("quitConfirm")));
        EXPECT_TRUE(r.calls.value(0).startsWith(QStringLiteral("quitApp "))) << r.calls.join(',').toStdString();
        click(r.host.window(), find(r.host.root(), QStringLiteral("statBack")));
        EXPECT_FALSE(r.notch().detail());

        // The dots switch pages.
        click(r.host.window(), find(r.host.root(), QStringLiteral("notchDotMore")));
        EXPECT_EQ(r.notch().page(), 1);
        EXPECT_EQ(r.notch().shapeSize().height(), 32 + 132); // no devices: the short shape
        r.shoot(QStringLiteral("more"));
        // Devices connecting while the page is shown join it beside the other figures.
        BluetoothSnapshot bluetooth;
        bluetooth.isOn = true;
        for (const char* name : {"Studio Buds", "Mouse"}) {
            BluetoothDevice d;
            d.name = name;
            d.kind = name[0] == 'M' ? "Mouse" : "Headphones";
            d.batteries = name[0] == 'M'
                              ? std::vector<BluetoothDevice::Battery>{{"Battery", 18}}
                              : std::vector<BluetoothDevice::Battery>{{"Left", 80}, {"Right", 15}, {"Case", 55}};
            bluetooth.connected.push_back(d);
        }
        r.monitorRig.bluetoothReading = bluetooth;
        r.monitorRig.monitor->refreshBluetooth();
        for (int i = 0; i < 50 && !find(r.host.root(), QStringLiteral("device:Mouse")); ++i)
            r.settle(); // it fades in
        EXPECT_TRUE(find(r.host.root(), QStringLiteral("device:Mouse")));
        EXPECT_EQ(r.notch().shapeSize().height(), 32 + 274); // the shape grew for the devices card
        test::pump(800); // the card's slide follows the other card's width: let both end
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
        EXPECT_EQ(r.notch().mode().kind, NotchModel::Mode::rest);

        r.controller->showIntro();
        test::pump(50);
        click(r.host.window(), find(r.host.root(), QStringLiteral("notchSettingsButton")));
        EXPECT_EQ(r.calls.value(2), QStringLiteral("settings"));
    }
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
}

namespace {

/// The sound card on the apps of a fake sound server, its router granted.
TEST(NotchViews, moreReachesEveryOtherFigureWhenTheyTakeTwoRows) {
    test::MessageCollector messages;
    {
        ViewRig r;
        // Two figures on Home leave five for More: four in the first row, one in the second.
        r.monitorRig.settings->set("notchHomeStats", "cpu,memory");
        ASSERT_TRUE(r.load());
        r.host.render(0);
        r.open();
        ASSERT_EQ(r.notch().mode().kind, NotchModel::Mode::open);
        test::pump(600); // the panel opens
        ASSERT_TRUE(test::press(find(r.host.root(), QStringLiteral("notchDotMore"))));
        EXPECT_EQ(r.notch().page(), 1);
        EXPECT_EQ(r.notch().shapeSize().height(), 32 + 132 + 62); // no devices, two rows of figures
        test::pump(800);                                          // the shape grows and the page slides in
        r.shoot(QStringLiteral("more-two-rows"));
        // Every figure lies whole inside the pager, which clips what runs past it.
        QQuickItem* pager = find(r.host.root(), QStringLiteral("notchPager"));
        ASSERT_TRUE(pager);
        for (const char* stat : {"battery", "gpu", "disk", "download", "temperature"}) {
            QQuickItem* figure = find(r.host.root(), QStringLiteral("moreFigure_") + QLatin1String(stat));
            ASSERT_TRUE(figure) << stat;
            const QRectF inPager = figure->mapRectToItem(pager, QRectF(0, 0, figure->width(), figure->height()));
            EXPECT_TRUE(QRectF(0, 0, pager->width(), pager->height()).contains(inPager)) << stat;
        }
        ASSERT_TRUE(test::press(find(r.host.root(), QStringLiteral("moreFigure_temperature"))));
        EXPECT_EQ(r.notch().detail(), std::optional<NotchStat>(NotchStat::temperature));

        // Three on Home leave one row: the short shape.
        ASSERT_TRUE(test::press(find(r.host.root(), QStringLiteral("statBack"))));
        r.monitorRig.settings->set("notchHomeStats", "cpu,memory,battery");
        r.controller->layout();
        EXPECT_EQ(r.notch().shapeSize().height(), 32 + 132);
    }
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
}

struct SoundRig : test::AudioTestWorld {
    test::VirtualScheduler scheduler;
    std::unique_ptr<SettingsStore> store = makeMemorySettingsStore();
    std::unique_ptr<AppAudioRouter> router;

    SoundRig() {
        addApp(100, "Player", 1, 50, true);
        AudioRouter::Environment env{audio, scheduler, *store};
        env.post = [](std::function<void()> job) { job(); };
        env.permission = [] { return AudioRouter::Status::granted; };
        env.lookup = lookup();
        router = std::make_unique<AppAudioRouter>(std::move(env));
        router->pageAppeared();
    }
};

/// Drags across `slider` from `from` to `to` (fractions of its width) with the real pointer events.
void drag(QQuickWindow* window, QQuickItem* slider, double from, double to) {
    ASSERT_TRUE(slider);
    auto at = [slider](double f) {
        return slider->mapToScene(QPointF(6 + f * (slider->width() - 12), slider->height() / 2));
    };
    test::moveMouse(window, at(from));
    // A hand's pace: a press, then a move every 16 ms, each well past the drag threshold. The times go to a
    // mouse of the drag's own: a device keeps the latest time it saw, and the other tests' events carry none.
    static QPointingDevice* mouse = new QPointingDevice(
        QStringLiteral("paced mouse"), 4242, QInputDevice::DeviceType::Mouse, QPointingDevice::PointerType::Generic,
        QInputDevice::Capability::Position, 1, 3, {}, {}, qApp);
    static quint64 clock = 1'000'000;
    clock += 1000;
    auto event = [&](QEvent::Type type, QPointF p, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, p, window->mapToGlobal(p), button, buttons, Qt::NoModifier, mouse);
        e.setTimestamp(clock);
        QCoreApplication::sendEvent(window, &e);
        clock += 16;
    };
    event(QEvent::MouseButtonPress, at(from), Qt::LeftButton, Qt::LeftButton);
    for (int step = 1; step <= 4; ++step)
        event(QEvent::MouseMove, at(from + (to - from) * step / 4), Qt::NoButton, Qt::LeftButton);
    event(QEvent::MouseButtonRelease, at(to), Qt::LeftButton, Qt::NoButton);
    test::pump(30);
}

/// The shown rows of a list view whose delegates are named `prefix` + key, top to bottom, with where each stands.
std::vector<std::pair<double, QQuickItem*>> shownRows(QQuickItem* list, const QString& prefix) {
    std::vector<std::pair<double, QQuickItem*>> out;
    auto* content = list->property("contentItem").value<QQuickItem*>();
    for (QQuickItem* item : content ? content->childItems() : QList<QQuickItem*>())
        if (item->objectName().startsWith(prefix) && item->isVisible()) out.emplace_back(item->y(), item);
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}

/// Applies the monitor's snapshot again with the first two apps of `ranking` trading their CPU and memory, so
/// that the same apps come in a new order. False when the ranking has fewer than two apps.
bool applyTopTwoSwapped(Monitor& monitor, const std::function<std::vector<AppUsage>(const LiveSnapshot&)>& ranking) {
    LiveSnapshot swapped = *monitor.snapshot();
    const std::vector<AppUsage> ranked = ranking(swapped);
    if (ranked.size() < 2) return false;
    AppUsage* first = nullptr;
    AppUsage* second = nullptr;
    for (AppUsage& app : swapped.apps) {
        if (app.id() == ranked[0].id()) first = &app;
        if (app.id() == ranked[1].id()) second = &app;
    }
    if (!first || !second) return false;
    std::swap(first->cpu, second->cpu);
    std::swap(first->memory, second->memory);
    monitor.apply(std::move(swapped));
    return true;
}

} // namespace

TEST(NotchViews, soundCardSlidersAndMutesReachTheVolumeAndTheRouter) {
    test::MessageCollector messages;
    {
        SoundRig sound;
        ViewRig r;
        ASSERT_TRUE(r.load(sound.router.get()));
        r.open();
        ASSERT_EQ(r.notch().mode().kind, NotchModel::Mode::open);
        ASSERT_FALSE(r.host.render(600).isNull()); // on screen, grown to its size
        // The panel grows and slides into place: on a loaded machine it may still move after that render, and a
        // press aimed at a moving control lands beside it. The controls are used once they stand still.
        {
            QPointF last(-1, -1);
            for (int i = 0; i < 100; ++i) {
                QQuickItem* speaker = find(r.host.root(), QStringLiteral("notchSpeaker"));
                ASSERT_TRUE(speaker);
                const QPointF now = test::centreOf(speaker);
                if (now == last) break;
                last = now;
                r.host.render(100);
            }
        }
        QQuickWindow* window = r.host.window();
        const QString player = QString::fromStdString(test::AudioTestWorld::id("Player"));

        // The master slider and its speaker reach the computer's volume.
        drag(window, find(r.host.root(), QStringLiteral("notchVolume")), 0.2, 0.6);
        ASSERT_FALSE(r.calls.isEmpty());
        EXPECT_EQ(r.calls.first(), QStringLiteral("volume 0.20"));
        EXPECT_NEAR(r.calls.last().mid(7).toDouble(), 0.6, 0.02) << r.calls.join(',').toStdString();
        r.calls.clear();
        test::click(window, find(r.host.root(), QStringLiteral("notchSpeaker")));
        EXPECT_EQ(r.calls, QStringList{QStringLiteral("mute")});

        // An app's slider and mute button reach the router for that app.
        QQuickItem* row = find(r.host.root(), QStringLiteral("notchSoundApp:") + player);
        ASSERT_TRUE(row);
        drag(window, find(row, QStringLiteral("notchAppVolume")), 0.9, 0.3);
        EXPECT_NEAR(sound.router->volume(player), 0.3, 0.02);
        // A slider keeps its drag: the pager around it does not take it and turn to the next page.
        EXPECT_EQ(r.notch().page(), 0);
        const auto mutes = test::findItems(row, [](QQuickItem* i) {
            return QString::fromLatin1(i->metaObject()->className()).startsWith(QLatin1String("AppMuteButton"));
        });
        ASSERT_EQ(mutes.size(), 1);
        test::click(window, mutes.first());
        EXPECT_TRUE(sound.router->setting(player).value(QStringLiteral("muted")).toBool());
        // Dragging a muted app's slider unmutes it at the new volume.
        drag(window, find(row, QStringLiteral("notchAppVolume")), 0.1, 0.5);
        EXPECT_FALSE(sound.router->setting(player).value(QStringLiteral("muted")).toBool());
        EXPECT_NEAR(sound.router->volume(player), 0.5, 0.02);
        EXPECT_TRUE(r.calls == QStringList{QStringLiteral("mute")}) << r.calls.join(',').toStdString();

        // The card with an app's row, in both appearances. (Its mute button is the dropdown's, which follows
        // the appearance.)
        for (bool dark : {false, true}) {
            r.appearance.setColorScheme(dark ? platform::ColorScheme::dark : platform::ColorScheme::light);
            EXPECT_TRUE(r.host.render(300).save(
                test::screenshotFolder() + QStringLiteral("/notch/home-sound-%1.png").arg(dark ? "dark" : "light")));
        }
    }
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
}

TEST(NotchViews, restWhilePairPlays) {
    test::MessageCollector messages;
    {
        SoundRig sound;
        sound.addApp(101, "Browser", 2, 51, true);
        sound.router->setNowPlayingWanted(true);
        ViewRig r;
        ASSERT_TRUE(r.load(sound.router.get()));
        r.settle();
        EXPECT_EQ(r.notch().playingCount(), 2);
        // Both sides hold figures: the left side shows the two as a pair, the right side the playing app.
        EXPECT_TRUE(find(r.host.root(), QStringLiteral("restCompactPair")));
        r.shoot(QStringLiteral("rest-playing-pair"));
        r.monitorRig.settings->set("notchStyle", "numbers");
        r.settle();
        r.shoot(QStringLiteral("rest-playing-pair-numbers"));
    }
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
}

namespace {

QList<QQuickItem*> allNamed(QQuickItem* root, const QString& name) {
    return test::findItems(root, [&](QQuickItem* i) { return i->objectName() == name; });
}

/// The content slots that hold something, by key, with their opacity.
QMap<QString, double> contents(QQuickItem* root) {
    QMap<QString, double> out;
    for (QQuickItem* slot : allNamed(root, QStringLiteral("notchContent")))
        if (slot->property("holding").toBool()) out[slot->property("key").toString()] = slot->opacity();
    return out;
}

} // namespace

TEST(NotchViews, motionPlaysOnTheAnimationClockAndLandsAtOnceUnderReduceMotion) {
    test::MessageCollector messages;
    {
        test::SteppedAnimations clock;
        ViewRig r;
        ASSERT_TRUE(r.load());
        clock.step(400);
        const QString a = QStringLiteral("alert:appCPU|/editor"), b = QStringLiteral("alert:appCrashed|Editor");

        // A new alert key fades the old banner out and the new one in: both wait 0.15 s, then fade for 0.2 s.
        ASSERT_TRUE(r.controller->show(alert(true)));
        clock.step(400);
        EXPECT_EQ(contents(r.host.root()), (QMap<QString, double>{{a, 1.0}}));
        ASSERT_TRUE(r.controller->show(alert(false)));
        clock.step(100);
        EXPECT_EQ(contents(r.host.root()), (QMap<QString, double>{{a, 1.0}, {b, 0.0}}));
        clock.step(150);
        auto halfway = contents(r.host.root());
        EXPECT_GT(halfway.value(a), 0.05);
        EXPECT_LT(halfway.value(a), 0.95);
        EXPECT_GT(halfway.value(b), 0.05);
        EXPECT_LT(halfway.value(b), 0.95);
        clock.step(200);
        EXPECT_EQ(contents(r.host.root()), (QMap<QString, double>{{b, 1.0}}));
        // The same key again keeps the banner as it is.
        ASSERT_TRUE(r.controller->show(alert(false)));
        clock.step(16);
        EXPECT_EQ(contents(r.host.root()), (QMap<QString, double>{{b, 1.0}}));

        // Closing the banner and opening the panel: the old content stays while the shape changes, then fades.
        r.controller->close();
        clock.step(100);
        EXPECT_EQ(contents(r.host.root()), (QMap<QString, double>{{b, 1.0}, {QStringLiteral("rest"), 0.0}}));
        clock.step(300);
        EXPECT_EQ(contents(r.host.root()), (QMap<QString, double>{{QStringLiteral("rest"), 1.0}}));
        r.open();
        clock.step(100);
        EXPECT_EQ(contents(r.host.root()).value(QStringLiteral("rest"), -1), 1.0);
        clock.step(400);
        EXPECT_EQ(contents(r.host.root()), (QMap<QString, double>{{QStringLiteral("open"), 1.0}}));

        // A figure's page slides in from the trailing edge while the pager drifts left, shrinks and fades.
        QQuickItem* pages = find(r.host.root(), QStringLiteral("notchPages"));
        ASSERT_TRUE(pages);
        r.notch().setDetail(NotchStat::memory);
        QQuickItem* page = find(r.host.root(), QStringLiteral("statBack"));
        ASSERT_TRUE(page);
        while (page && page->objectName() != QLatin1String("statPage"))
            page = page->parentItem();
        clock.step(80);
        EXPECT_LT(pages->x(), -1);
        EXPECT_LT(pages->scale(), 1);
        EXPECT_GT(pages->opacity(), 0);
        clock.step(800);
        EXPECT_FALSE(pages->isVisible());
        EXPECT_DOUBLE_EQ(pages->scale(), 0.98);
        EXPECT_DOUBLE_EQ(pages->x(), -24);
        ASSERT_TRUE(page);
        EXPECT_DOUBLE_EQ(page->x(), 20);
        EXPECT_DOUBLE_EQ(page->opacity(), 1);
        // Back: the page slides out and the pager comes in from the left at full size.
        r.notch().setDetail(std::nullopt);
        clock.step(80);
        EXPECT_TRUE(pages->isVisible());
        EXPECT_DOUBLE_EQ(pages->scale(), 1);
        EXPECT_LT(pages->x(), -1);
        EXPECT_GT(page->x(), 21);
        EXPECT_TRUE(page->isVisible());
        clock.step(800);
        EXPECT_DOUBLE_EQ(pages->x(), 0);
        EXPECT_DOUBLE_EQ(pages->opacity(), 1);
        EXPECT_FALSE(page->isVisible());

        // Under reduce motion every change lands at once.
        r.appearance.setAnimationsEnabled(false);
        QCoreApplication::processEvents();
        r.notch().setDetail(NotchStat::cpu);
        EXPECT_FALSE(pages->isVisible());
        EXPECT_DOUBLE_EQ(page->x(), 20);
        EXPECT_DOUBLE_EQ(page->opacity(), 1);
        r.notch().setDetail(std::nullopt);
        EXPECT_DOUBLE_EQ(pages->opacity(), 1);
        EXPECT_DOUBLE_EQ(pages->x(), 0);
        EXPECT_FALSE(page->isVisible());
        ASSERT_TRUE(r.controller->show(alert(true)));
        EXPECT_EQ(contents(r.host.root()), (QMap<QString, double>{{a, 1.0}}));
        r.controller->close();
        EXPECT_EQ(contents(r.host.root()), (QMap<QString, double>{{QStringLiteral("rest"), 1.0}}));
    }
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
}

TEST(NotchViews, restMotionPlaysOnTheAnimationClock) {
    test::MessageCollector messages;
    {
        test::SteppedAnimations clock;
        SoundRig sound; // the player plays, but nobody asks what is playing yet
        ViewRig r;
        ASSERT_TRUE(r.load(sound.router.get()));
        clock.step(500);
        QQuickItem* left = find(r.host.root(), QStringLiteral("restLeft"));
        ASSERT_TRUE(left);
        // The ring's label leaves by shrinking to 0.8 toward the notch's outside while fading.
        QQuickItem* label = find(left, QStringLiteral("sideLabel"));
        ASSERT_TRUE(label);
        r.monitorRig.settings->set("notchLabels", false);
        clock.step(100);
        EXPECT_LT(label->scale(), 0.99);
        EXPECT_GT(label->scale(), 0.8);
        EXPECT_GT(label->opacity(), 0.01);
        clock.step(600);
        EXPECT_FALSE(label->isVisible());
        EXPECT_DOUBLE_EQ(label->scale(), 0.8);

        // Sound starts: the single figure leaves and the pair comes, each scaling between 0.9 and 1 while fading.
        sound.router->setNowPlayingWanted(true);
        QQuickItem* pair = nullptr;
        for (QQuickItem* i : allNamed(r.host.root(), QStringLiteral("restCompactPair")))
            pair = i;
        ASSERT_TRUE(pair);
        clock.step(60);
        EXPECT_GT(left->opacity(), 0.01);
        EXPECT_LT(left->scale(), 1);
        EXPECT_GT(pair->opacity(), 0.01);
        EXPECT_LT(pair->scale(), 1);
        EXPECT_GT(pair->scale(), 0.9 - 1e-9);
        clock.step(700);
        EXPECT_FALSE(left->isVisible());
        EXPECT_DOUBLE_EQ(pair->scale(), 1);
        EXPECT_DOUBLE_EQ(pair->opacity(), 1);

        // Reduce motion: the label comes back and the sides switch at once.
        r.appearance.setAnimationsEnabled(false);
        QCoreApplication::processEvents();
        r.monitorRig.settings->set("notchLabels", true);
        sound.router->setNowPlayingWanted(false);
        QCoreApplication::processEvents();
        EXPECT_DOUBLE_EQ(label->scale(), 1);
        EXPECT_DOUBLE_EQ(left->opacity(), 1);
        EXPECT_FALSE(pair->isVisible());
    }
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
}

TEST(NotchViews, theCornersEaseWithTheShapeFromModeToMode) {
    test::MessageCollector messages;
    {
        test::SteppedAnimations clock;
        ViewRig r;
        ASSERT_TRUE(r.load());
        clock.step(500);
        QQuickItem* view = r.host.root();
        auto radius = [&] { return view->property("cornerRadius").toDouble(); };
        auto shape = [&] { return view->property("shapeRect").toRectF(); };
        EXPECT_DOUBLE_EQ(radius(), 14);
        // At rest the shape stands off the middle by its wings' difference; no other mode moves it sideways.
        const double restOffset = std::abs(shape().center().x() - view->width() / 2);

        // Each change of mode carries the radius along the same curve as the shape's height: at every frame
        // both have come the same part of their way. The shape grows and shrinks about its centre, so it never
        // drifts sideways beyond the rest shape's offset, nor out of the window.
        auto follow = [&](double fromRadius, double toRadius, double fromHeight, double toHeight) {
            int between = 0;
            for (int t = 0; t < 600; t += 16) {
                clock.step(16);
                EXPECT_LE(std::abs(shape().center().x() - view->width() / 2), restOffset + 0.5) << t;
                EXPECT_GE(shape().left(), -0.5) << t;
                EXPECT_LE(shape().right(), view->width() + 0.5) << t;
                const double done = (shape().height() - fromHeight) / (toHeight - fromHeight);
                EXPECT_NEAR((radius() - fromRadius) / (toRadius - fromRadius), done, 0.02) << t;
                if (done > 0.05 && done < 0.95) ++between;
            }
            EXPECT_GE(between, 3) << "the radius jumped";
            EXPECT_DOUBLE_EQ(radius(), toRadius);
            EXPECT_DOUBLE_EQ(shape().height(), toHeight);
        };
        ASSERT_TRUE(r.controller->show(alert(true)));
        follow(14, 26, 32, 96);
        r.controller->close();
        follow(26, 14, 96, 32);
        r.open();
        follow(14, 30, 32, 306);
        // The drawn shape is where the view says it is: the black rectangle below the camera's rows.
        QQuickItem* drawn = find(view, QStringLiteral("notchShape"));
        ASSERT_TRUE(drawn);
        clock.step(1000); // the sideways shift of the rest shape ends on a spring of its own
        EXPECT_EQ(QRectF(drawn->x(), drawn->y(), drawn->width(), drawn->height()), shape());
        EXPECT_DOUBLE_EQ(shape().center().x(), 330);

        // Under reduce motion the corners land at once.
        r.appearance.setAnimationsEnabled(false);
        QCoreApplication::processEvents();
        r.controller->close();
        EXPECT_DOUBLE_EQ(radius(), 14);
    }
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
}

namespace {

/// What keeps moving under `root`: every running animation and timer, by class and object name.
QStringList running(QQuickItem* root) {
    QStringList found;
    for (QObject* o : root->findChildren<QObject*>()) {
        const QString kind = QString::fromLatin1(o->metaObject()->className());
        if (!kind.contains(QLatin1String("Animat")) && !kind.contains(QLatin1String("Timer"))) continue;
        if (o->property("running").toBool()) found << kind + QLatin1Char(' ') + o->objectName();
    }
    return found;
}

} // namespace

TEST(NotchViews, anOpenPanelAtRestDrawsNothing) {
    test::MessageCollector messages;
    {
        test::SteppedAnimations clock;
        SoundRig sound;
        ViewRig r;
        ASSERT_TRUE(r.load(sound.router.get()));
        r.host.render(0);
        r.open();
        test::moveMouse(r.host.window(), QPointF(330, 16));
        clock.step(1500);
        ASSERT_EQ(r.notch().mode().kind, NotchModel::Mode::open);
        int frames = 0, rowSignals = 0;
        QObject::connect(r.host.window(), &QQuickWindow::frameSwapped, [&frames] { ++frames; });
        for (const char* page : {"home", "more"}) {
            if (std::string(page) == "more") {
                click(r.host.window(), find(r.host.root(), QStringLiteral("notchDotMore")));
                clock.step(1500);
            }
            for (QAbstractItemModel* model : r.host.root()->findChildren<QAbstractItemModel*>()) {
                QObject::connect(model, &QAbstractItemModel::dataChanged, [&rowSignals] { ++rowSignals; });
                for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
                    QObject::connect(model, signal, [&rowSignals] { ++rowSignals; });
            }
            // The same figures again, and time passing without a new sample: nothing runs, moves or is drawn
            // (the hidden figure page's graph included), once the page's own frames are out.
            for (int i = 0; i < 60 && (i == 0 || frames > 0); ++i) {
                frames = 0;
                test::pump(300);
            }
            frames = rowSignals = 0;
            LiveSnapshot same = *r.monitorRig.monitor->snapshot();
            r.monitorRig.monitor->apply(std::move(same));
            r.monitorRig.advance(3);
            clock.step(3000);
            test::pump(200);
            EXPECT_EQ(running(r.host.root()), QStringList()) << page;
            EXPECT_EQ(rowSignals, 0) << page;
            EXPECT_EQ(frames, 0) << page;
        }
    }
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
}

TEST(NotchViews, aSampleDrawsItsFrameAndOneFramePerPixelTheBarsPass) {
    test::MessageCollector messages;
    {
        test::SteppedAnimations clock;
        SoundRig sound;
        ViewRig r;
        ASSERT_TRUE(r.load(sound.router.get()));
        r.host.render(0);
        r.open();
        test::moveMouse(r.host.window(), QPointF(330, 16));
        clock.step(1500);
        ASSERT_EQ(r.notch().mode().kind, NotchModel::Mode::open);
        int frames = 0;
        QObject::connect(r.host.window(), &QQuickWindow::frameSwapped, [&frames] { ++frames; });
        for (int i = 0; i < 60 && (i == 0 || frames > 0); ++i) {
            frames = 0;
            test::pump(300);
        }
        std::vector<QQuickItem*> bars;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            if (item->objectName() == QLatin1String("barFill") && item->isVisible()) bars.push_back(item);
            for (QQuickItem* child : item->childItems())
                walk(child);
        };
        walk(r.host.root());
        ASSERT_FALSE(bars.empty());
        // Samples a second apart whose figures move the bars by a few pixels: the sample's own frames (two at
        // most), then at most one frame per device pixel the bars pass on their way (the exact end lands with
        // the last pixel), and none once they are there.
        int moved = 0;
        for (int sample = 0; sample < 3; ++sample) {
            SCOPED_TRACE(sample);
            LiveSnapshot next = *r.monitorRig.monitor->snapshot();
            next.cpu->user = 0.2 + 0.05 * sample;
            next.memory->app = next.memory->app + 2'000'000u * static_cast<std::uint64_t>(sample + 1);
            r.monitorRig.advance(1);
            next.date = r.monitorRig.clock.now();
            std::vector<double> before;
            for (QQuickItem* bar : bars)
                before.push_back(bar->width());
            frames = 0;
            r.monitorRig.monitor->apply(std::move(next));
            auto second = [&] {
                for (int t = 0; t < 1000; t += 16) {
                    test::pump(1);
                    clock.step(16);
                }
            };
            second();
            const int settled = frames;
            EXPECT_EQ(running(r.host.root()), QStringList()) << "nothing runs once the bars are there";
            second();
            EXPECT_EQ(frames, settled) << "nothing is drawn once the bars are there";
            int pixels = 0;
            for (std::size_t i = 0; i < bars.size(); ++i)
                pixels += static_cast<int>(std::lround(std::abs(bars[i]->width() - before[i])));
            moved += pixels;
            EXPECT_GE(frames, 1);
            EXPECT_LE(frames, 2 + pixels) << pixels << " pixels";
        }
        EXPECT_GT(moved, 3) << "the samples moved the bars";
    }
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
}

namespace {

/// The big figures' models anywhere in the view.
void figureModels(QQuickItem* item, std::vector<StatFigureModel*>& out) {
    for (QObject* child : item->children())
        if (auto* model = qobject_cast<StatFigureModel*>(child)) out.push_back(model);
    for (QQuickItem* child : item->childItems())
        figureModels(child, out);
}

} // namespace

TEST(NotchViews, onlyThePageInViewFollowsTheSamples) {
    test::MessageCollector messages;
    {
        test::SteppedAnimations clock;
        ViewRig r;
        ASSERT_TRUE(r.loadOpen(clock));
        const QStringList home = {QStringLiteral("cpu"), QStringLiteral("memory"), QStringLiteral("battery")};
        // Home, then More, then a figure's page over the pager: only the page in view follows.
        for (int page : {0, 1, 2}) {
            SCOPED_TRACE(page);
            if (page > 0) {
                click(r.host.window(), find(r.host.root(), page == 1 ? QStringLiteral("notchDotMore")
                                                                     : QStringLiteral("moreFigure_gpu")));
                clock.step(1500);
                test::pump(50);
            }
            std::vector<StatFigureModel*> models;
            figureModels(r.host.root(), models);
            std::map<QString, int> made, moved; // by figure
            std::vector<QMetaObject::Connection> links;
            for (StatFigureModel* model : models) {
                ++made[model->stat()];
                links.push_back(
                    QObject::connect(model, &StatFigureModel::changed, [&moved, model] { ++moved[model->stat()]; }));
            }
            // Each place makes its own page only: one model per figure.
            EXPECT_EQ(made[QStringLiteral("cpu")], 1);
            EXPECT_EQ(made[QStringLiteral("gpu")], 1);
            LiveSnapshot next = *r.monitorRig.monitor->snapshot();
            next.cpu->user += 0.1;
            r.monitorRig.monitor->apply(std::move(next));
            test::pump(50);
            for (const auto& [stat, count] : made)
                EXPECT_EQ(moved[stat] > 0, page < 2 && home.contains(stat) == (page == 0)) << stat.toStdString();
            for (const auto& link : links)
                QObject::disconnect(link);
        }
    }
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
}

TEST(NotchViews, usingTheMostMovesItsRowsOnlyWhenTheShownAppsChange) {
    test::MessageCollector messages;
    {
        test::SteppedAnimations clock;
        ViewRig r;
        ASSERT_TRUE(r.loadOpen(clock));
        QQuickItem* list = find(r.host.root(), QStringLiteral("usingTheMostList"));
        ASSERT_TRUE(list);
        // The shown rows, top to bottom, with where each stands.
        const auto rows = [list] {
            std::vector<std::pair<double, QString>> out;
            for (const auto& [y, item] : shownRows(list, QStringLiteral("usingTheMost:")))
                out.emplace_back(y, item->objectName().mid(13));
            return out;
        };
        const auto keys = [&rows] {
            QStringList out;
            for (const auto& [y, key] : rows())
                out << key;
            return out;
        };
        const auto before = rows();
        ASSERT_GE(before.size(), 2u);
        const double step = before[1].first - before[0].first;

        // The first two trade places: the same apps, so the rows swap at once.
        ASSERT_TRUE(applyTopTwoSwapped(*r.monitorRig.monitor, [](const LiveSnapshot& s) { return usingTheMost(s); }));
        test::pump(50);
        const auto after = rows();
        ASSERT_EQ(after.size(), before.size());
        EXPECT_EQ(after[0].second.toStdString(), before[1].second.toStdString());
        EXPECT_EQ(after[1].second.toStdString(), before[0].second.toStdString());
        for (std::size_t i = 0; i < after.size(); ++i)
            EXPECT_DOUBLE_EQ(after[i].first, before[0].first + step * static_cast<double>(i)) << "row " << i;

        // A new app at the top changes which apps are shown: the others make room with the motion.
        LiveSnapshot grown = *r.monitorRig.monitor->snapshot();
        AppUsage renderer = test::app(AppIdentity::Kind::tool, "render", "render", 6.0, 1u << 20);
        grown.apps.push_back(renderer);
        r.monitorRig.monitor->apply(std::move(grown));
        test::pump(50);
        clock.step(100);
        test::pump(20);
        const auto moving = rows();
        bool midway = false;
        for (const auto& [y, key] : moving)
            if (key != QLatin1String("render")) midway = midway || std::fmod(y - before[0].first, step) != 0;
        EXPECT_TRUE(midway) << "the rows jumped to their places";
        clock.step(1500);
        test::pump(50);
        EXPECT_EQ(keys().value(0).toStdString(), "render");

        // It goes again: the app it pushed out comes back, and the one that left shows no more.
        LiveSnapshot shrunk = *r.monitorRig.monitor->snapshot();
        std::erase_if(shrunk.apps, [](const AppUsage& app) { return app.id() == "render"; });
        r.monitorRig.monitor->apply(std::move(shrunk));
        test::pump(50);
        clock.step(1500);
        test::pump(50);
        QStringList back;
        for (const auto& [y, key] : after)
            back << key;
        EXPECT_EQ(keys().join(',').toStdString(), back.join(',').toStdString());

        // A row's quit control asks inside that row, and the question goes once answered.
        const QString browser = QStringLiteral("/usr/share/applications/org.example.Browser.desktop");
        QQuickItem* row = find(list, QStringLiteral("usingTheMost:") + browser);
        ASSERT_TRUE(row);
        list->parentItem()->setProperty("hovered", browser);
        test::pump(20);
        clock.step(200);
        test::pump(20);
        QQuickItem* quitX = find(row, QStringLiteral("quitX"));
        ASSERT_TRUE(quitX);
        EXPECT_FALSE(find(list, QStringLiteral("quitConfirm")));
        click(r.host.window(), quitX);
        QQuickItem* confirm = find(list, QStringLiteral("quitConfirm"));
        ASSERT_TRUE(confirm);
        EXPECT_TRUE(find(row, QStringLiteral("quitConfirm")));
        click(r.host.window(), confirm);
        EXPECT_EQ(r.calls.value(0), QStringLiteral("quitApp ") + browser);
        test::pump(20);
        EXPECT_FALSE(find(list, QStringLiteral("quitConfirm")));
    }
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
}

TEST(NotchViews, usingTheMostMetersShareTheRowsWidthAndMakeRoomForTheQuitControl) {
    test::MessageCollector messages;
    {
        test::SteppedAnimations clock;
        ViewRig r;
        ASSERT_TRUE(r.loadOpen(clock));
        QQuickItem* list = find(r.host.root(), QStringLiteral("usingTheMostList"));
        ASSERT_TRUE(list);
        const auto rows = shownRows(list, QStringLiteral("usingTheMost:"));
        ASSERT_GE(rows.size(), 2u);
        QQuickItem* title = findText(r.host.root(), QStringLiteral("Using the most"));
        ASSERT_TRUE(title);

        int quittable = 0;
        for (const auto& [y, row] : rows) {
            SCOPED_TRACE(row->objectName().toStdString());
            QQuickItem* meters = find(row, QStringLiteral("usingTheMostMeters"));
            QQuickItem* highlight = find(row, QStringLiteral("usingTheMostHighlight"));
            ASSERT_TRUE(meters && highlight);
            const auto bars = allNamed(meters, QStringLiteral("meterBar"));
            ASSERT_EQ(bars.size(), 2);
            // Beside the icon (22 and 10 of spacing) the two meters share the row's width alike, 14 apart, each
            // bar taking what its label and its value (at least 46 wide) leave.
            const double full = row->width() - 32;
            auto check = [&](double width) {
                EXPECT_DOUBLE_EQ(meters->width(), width);
                for (QQuickItem* bar : bars) {
                    QQuickItem* meter = bar->parentItem();
                    EXPECT_DOUBLE_EQ(meter->width(), (width - 14) / 2);
                    EXPECT_GT(bar->width(), 3);
                    EXPECT_LE(bar->x() + bar->width() + 4 + 46, meter->width());
                }
            };
            check(full);
            const double alone[2] = {bars[0]->width(), bars[1]->width()};
            // The pointer enters: the highlight, the quit control and the room for it ease in over 0.15 s.
            test::moveMouse(r.host.window(), row->mapToScene(QPointF(row->width() / 2, row->height() / 2)));
            const bool canQuit = row->property("quittable").toBool();
            quittable += canQuit ? 1 : 0;
            clock.step(48);
            const double alpha = highlight->property("color").value<QColor>().alphaF();
            EXPECT_GT(alpha, 0.005);
            EXPECT_LT(alpha, 0.055);
            if (canQuit) {
                EXPECT_GT(row->property("trailing").toDouble(), 1);
                EXPECT_LT(row->property("trailing").toDouble(), 27);
            }
            clock.step(200);
            EXPECT_NEAR(highlight->property("color").value<QColor>().alphaF(), 0.06, 0.005);
            QQuickItem* quitX = find(row, QStringLiteral("quitX"));
            if (canQuit) {
                // 28 points kept at the meters' end, where the quit control stands clear of them.
                check(full - 28);
                EXPECT_DOUBLE_EQ(bars[0]->width(), alone[0] - 14);
                EXPECT_DOUBLE_EQ(bars[1]->width(), alone[1] - 14);
                ASSERT_TRUE(quitX);
                EXPECT_GE(quitX->mapToScene(QPointF(0, 0)).x(), meters->mapToScene(QPointF(meters->width(), 0)).x());
                EXPECT_TRUE(test::whyNotPressable(quitX).isEmpty()) << test::whyNotPressable(quitX).toStdString();
                if (quittable == 1) r.shoot(QStringLiteral("home-row-hovered"));
            } else {
                check(full);
                EXPECT_FALSE(quitX);
            }

            // The pointer leaves (to the card's title): all of it eases back out.
            test::moveMouse(r.host.window(), title->mapToScene(QPointF(title->width() / 2, title->height() / 2)));
            clock.step(48);
            EXPECT_GT(highlight->property("color").value<QColor>().alphaF(), 0.005);
            clock.step(200);
            EXPECT_DOUBLE_EQ(highlight->property("color").value<QColor>().alphaF(), 0);
            check(full);
        }
        EXPECT_GT(quittable, 0);
    }
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
}

// A list whose rows come and go with a motion: a new order alone moves its rows at once, and changes that come
// while rows are still moving, a new app interrupted halfway in by a new order and then by another app coming
// and going, leave every row whole and in its place once the motion ends. Both the "Using the most" card and a
// figure's page are checked.
TEST(NotchViews, aListMovesRowsOnlyForNewAppsAndEndsEveryChangeWithEveryRowWhole) {
    test::MessageCollector messages;
    {
        test::SteppedAnimations clock;
        ViewRig r;
        ASSERT_TRUE(r.loadOpen(clock));
        struct Case {
            std::optional<NotchStat> page;
            QString list, prefix;
            std::function<std::vector<AppUsage>(const LiveSnapshot&)> ranking;
        };
        const std::vector<Case> cases{
            {std::nullopt, QStringLiteral("usingTheMostList"), QStringLiteral("usingTheMost:"),
             [](const LiveSnapshot& s) { return usingTheMost(s); }},
            {NotchStat::cpu, QStringLiteral("statApps"), QStringLiteral("statApp:"),
             [](const LiveSnapshot& s) {
                 std::vector<AppUsage> apps = s.apps;
                 std::stable_sort(apps.begin(), apps.end(),
                                  [](const AppUsage& a, const AppUsage& b) { return a.cpu > b.cpu; });
                 return apps;
             }},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.list.toStdString());
            r.notch().setDetail(c.page);
            clock.step(1500);
            test::pump(50);
            QQuickItem* list = find(r.host.root(), c.list);
            ASSERT_TRUE(list);
            // The shown rows, top to bottom, each checked whole.
            const auto rows = [&](bool check) {
                std::vector<double> out;
                for (const auto& [y, item] : shownRows(list, c.prefix)) {
                    if (check) {
                        EXPECT_DOUBLE_EQ(item->opacity(), 1.0) << item->objectName().toStdString();
                        EXPECT_DOUBLE_EQ(item->x(), 0.0) << item->objectName().toStdString();
                    }
                    out.push_back(y);
                }
                return out;
            };
            const std::vector<double> before = rows(true);
            ASSERT_GE(before.size(), 2u);
            const auto keys = [&] {
                QStringList out;
                for (const auto& [y, item] : shownRows(list, c.prefix))
                    out << item->objectName().mid(c.prefix.size());
                return out;
            };

            // The first two trade places: the same apps, so the rows swap at once, with no motion.
            const QStringList order = keys();
            ASSERT_TRUE(applyTopTwoSwapped(*r.monitorRig.monitor, c.ranking));
            test::pump(20);
            clock.step(16);
            test::pump(20);
            QStringList expected = order;
            expected.swapItemsAt(0, 1);
            EXPECT_EQ(keys().join(',').toStdString(), expected.join(',').toStdString());
            EXPECT_EQ(rows(true), before);
            // Nothing in the list moves on afterwards, not even an item that shows nothing: each step of one
            // would draw a frame.
            const auto places = [list] {
                std::vector<std::tuple<const void*, double, double>> out;
                auto* content = list->property("contentItem").value<QQuickItem*>();
                for (QQuickItem* item : content ? content->childItems() : QList<QQuickItem*>())
                    out.emplace_back(item, item->x(), item->y());
                return out;
            };
            const auto settled = places();
            clock.step(150);
            test::pump(20);
            EXPECT_EQ(places(), settled);

            // A copy of the top app's figures ranks right below it.
            const auto top = [&] {
                for (const AppUsage& app : c.ranking(*r.monitorRig.monitor->snapshot()))
                    if (app.id() != "render" && app.id() != "other") return app;
                return AppUsage{};
            };
            const auto applyWith = [&](const AppUsage& figures, bool other) {
                LiveSnapshot s = *r.monitorRig.monitor->snapshot();
                std::erase_if(s.apps, [](const AppUsage& app) { return app.id() == "render" || app.id() == "other"; });
                s.apps.push_back(test::app(AppIdentity::Kind::tool, "render", "render", figures.cpu, figures.memory));
                if (other) s.apps.push_back(test::app(AppIdentity::Kind::tool, "other", "other", 7.0, 1u << 20));
                r.monitorRig.monitor->apply(std::move(s));
                test::pump(20);
                clock.step(100);
                test::pump(20);
            };
            applyWith(test::app(AppIdentity::Kind::tool, "render", "render", 6.0, 1u << 20), false); // in at the top
            applyWith(top(), false); // still coming in, and now second: the same apps in a new order
            applyWith(top(), true);  // another comes in above them
            applyWith(top(), false); // and goes again
            clock.step(1500);
            test::pump(50);
            const std::vector<double> after = rows(true);
            ASSERT_GE(after.size(), 2u);
            const double step = before[1] - before[0];
            for (std::size_t i = 0; i < after.size(); ++i)
                EXPECT_DOUBLE_EQ(after[i], before[0] + step * static_cast<double>(i)) << "row " << i;

            // Back as it was for the next case.
            LiveSnapshot s = *r.monitorRig.monitor->snapshot();
            std::erase_if(s.apps, [](const AppUsage& app) { return app.id() == "render" || app.id() == "other"; });
            r.monitorRig.monitor->apply(std::move(s));
            clock.step(1500);
            test::pump(50);
        }
    }
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
}

TEST(NotchViews, aButtonTakesPressesOnlyOnItsCapsuleAndShowsItsHelpTag) {
    test::MessageCollector messages;
    {
        ViewRig r;
        ASSERT_TRUE(r.host.loadText(R"(
import QtQuick
import Tavrix.UI
Item {
    width: 200
    height: 60
    property int clicks: 0
    NotchButton { objectName: "wide"; x: 10; y: 10; width: 80; text: "Show"; help: "Show it"; onClicked: parent.clicks += 1 }
    NotchButton { objectName: "round"; x: 110; y: 10; circle: true; symbol: "xmark"; help: "Close"; onClicked: parent.clicks += 100 }
}
)"));
        r.host.render(50);
        struct Case {
            QPointF at;
            int clicks;
        } cases[] = {
            {{50, 24}, 1},    // the wide capsule's middle
            {{12, 24}, 1},    // near its left end, inside the round cap
            {{11, 11}, 0},    // its corner, outside the cap
            {{89, 37}, 0},    // the opposite corner
            {{124, 24}, 100}, // the round button's centre
            {{111, 11}, 0},   // its corner
        };
        for (const auto& c : cases) {
            r.host.root()->setProperty("clicks", 0);
            test::clickAt(r.host.window(), c.at);
            EXPECT_EQ(r.host.root()->property("clicks").toInt(), c.clicks) << c.at.x() << "," << c.at.y();
        }
        // Resting on a button shows its help tag, after a moment.
        const auto shownTip = [&r]() -> QObject* {
            for (QObject* o : r.host.root()->findChildren<QObject*>())
                if (o->inherits("QQuickToolTip") && o->property("text").toString() == QLatin1String("Close") &&
                    o->property("visible").toBool())
                    return o;
            return nullptr;
        };
        test::moveMouse(r.host.window(), QPointF(124, 24));
        EXPECT_FALSE(shownTip()) << "the tag showed at once";
        EXPECT_TRUE(test::pumpUntil([&] { return shownTip() != nullptr; }, std::chrono::milliseconds(2000)));
    }
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
}
