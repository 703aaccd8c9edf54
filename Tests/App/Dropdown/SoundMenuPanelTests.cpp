// The fake sound server names a member `emit`: it comes before Qt defines that word.
#include "TavrixKit/Audio/AudioTestWorld.hpp"

#include "Audio/AppAudioRouter.hpp"
#include "Dropdown/DropdownModel.hpp"
#include "Dropdown/FakeWindows.hpp"
#include "Dropdown/UiDriver.hpp"
#include "Fixtures.hpp"
#include "MonitorRig.hpp"
#include "QmlHarness.hpp"
#include "QmlSetup.hpp"
#include "Support/FakeAppearance.hpp"
#include "Support/ViewRig.hpp"
#include "Support/VirtualScheduler.hpp"
#include "Theme.hpp"
#include "Tray/PanelPopup.hpp"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <gtest/gtest.h>

#include <algorithm>

using namespace tavrix;
using namespace tavrix::app;

// Real mouse events go to the QML items, and the results are read on the far side: the settings
// store, the calls FakeWindows recorded and the monitor's snapshot. The panel gets no router here,
// so it has to load and work with monitor and windows alone.
TEST(DropdownSoundMenuPanel, openSoundStoresThePageThenOpensAndFrontsTheWindow) {
    // Declared outside the inner block so that it outlives the view, the rig and the host.
    // Messages logged while they are torn down are then still part of the final check.
    test::MessageCollector messages;
    {
        test::ViewRig view;
        test::MonitorRig rig;
        rig.build();
        // The model gets a raw pointer to settings the rig owns, so it has to be set back to null
        // before the block ends and the rig goes.
        DropdownModel::setSharedStore(rig.settings.get());
        // The snapshot has to carry a sound part: the mute check below dereferences it without
        // testing.
        rig.monitor->apply(test::fixtureSnapshot());
        rig.monitor->viewAppeared(Monitor::compact);
        test::FakeWindows windows;
        // Declared after the view, the rig and the windows, so it is destroyed before them and the
        // loaded QML never outlives the objects it is bound to.
        test::ViewHost host(view.engine);
        ASSERT_TRUE(host.load(QStringLiteral("qrc:/qt/qml/Tavrix/UI/SoundMenuPanel.qml"),
                              {{"monitor", QVariant::fromValue(rig.monitor.get())},
                               {"windows", QVariant::fromValue(static_cast<QObject*>(&windows))}}));
        QImage image = host.render(100);
        const QString folder = test::screenshotSubfolder(QStringLiteral("dropdown"));
        EXPECT_TRUE(image.save(folder + "/sound-menu-light.png"));
        EXPECT_EQ(host.root()->width(), 340);

        QQuickItem* open = test::findItem(host.root(), "openSound");
        ASSERT_NE(open, nullptr);
        test::click(host.window(), open);
        EXPECT_EQ(rig.settings->text("lastSection", ""), "sound");
        // Comparing the whole list also fails on a second call to open, just as the count below
        // fails on a second call to the front.
        EXPECT_EQ(windows.opened, QStringList{"main"});
        EXPECT_EQ(windows.fronted, 1);

        // The master figure follows the mute button.
        QQuickItem* mute = test::findItem(host.root(), "masterMute");
        test::click(host.window(), mute);
        EXPECT_TRUE(rig.monitor->snapshot()->sound->isMuted);
        EXPECT_EQ(test::findItem(host.root(), "masterFigure")->property("text").toString(), "Muted");
        DropdownModel::setSharedStore(nullptr);
    }
    // The shared theme is global state, so it is cleared for the tests that run later in the same
    // process.
    Theme::setShared(nullptr);
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
}

namespace {

/// The item a press at `scene` reaches first: the topmost visible item there, clipping taken into account.
QQuickItem* topItemAt(QQuickItem* item, QPointF scene) {
    // A hidden or fully transparent item ends the search for its whole subtree, because its
    // children are hidden or transparent with it.
    if (!item->isVisible() || item->opacity() <= 0) return nullptr;
    // The point is mapped first because contains works in the item's own coordinates. An item
    // without area cannot be the hit itself, but its children are still searched.
    const bool inside = item->contains(item->mapFromScene(scene)) && item->width() > 0 && item->height() > 0;
    // Children may reach outside a parent that does not clip, so a miss on the parent ends the
    // search only when it clips.
    if (item->clip() && !inside) return nullptr;
    auto children = item->childItems();
    // Stacking follows z first and child order second, hence the stable sort. Children A (z 0), B
    // (z 1) and C (z 0) become A, C, B, and the reverse walk below tries B, then C, then A.
    std::stable_sort(children.begin(), children.end(), [](QQuickItem* a, QQuickItem* b) { return a->z() < b->z(); });
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (QQuickItem* hit = topItemAt(*it, scene)) return hit;
    // Reached only when no child was hit. Null means that neither the item nor anything below it
    // lies at the point.
    return inside ? item : nullptr;
}

// The walk starts at the item itself, so an item counts as within itself. A null item gives false,
// which covers a topItemAt that hit nothing.
bool within(QQuickItem* item, QQuickItem* ancestor) {
    for (; item; item = item->parentItem())
        if (item == ancestor) return true;
    return false;
}

} // namespace

// Uses a PanelPopup instead of a ViewHost because the checks need its real window: its size as the
// limit for each choice, and its visibility after a choice and after each Escape.
TEST(DropdownSoundMenuPanel, everyOutputOfAnAppsMenuIsInsideThePanelAndTakesAPressAndEscapeClosesTheMenuFirst) {
    test::MessageCollector messages;
    {
        test::ViewRig view;
        test::MonitorRig rig;
        rig.build();
        DropdownModel::setSharedStore(rig.settings.get());
        rig.monitor->apply(test::fixtureSnapshot());
        rig.monitor->viewAppeared(Monitor::compact);

        // One app and four outputs: the app's menu is taller than the room under its row.
        test::AudioTestWorld world;
        // Speakers and Headphones are already in the world. The last argument is the identifier
        // that the router's setting is compared with further down, not the label shown in the
        // menu.
        world.audio.outputs.push_back(test::FakeAudioSystem::device(3, "HDMI / DisplayPort", "hdmi"));
        world.audio.outputs.push_back(test::FakeAudioSystem::device(4, "USB Headset", "usb-headset"));
        world.addApp(100, "Music Player", 1, 10, true);
        test::VirtualScheduler scheduler;
        // The router works with the world, the scheduler and the settings. All three are declared
        // before it and so outlive it.
        AudioRouter::Environment env{world.audio, scheduler, *rig.settings};
        // Running each job inline means that posted work is finished when the call returns, so the
        // checks need no wait for another thread.
        env.post = [](std::function<void()> job) { job(); };
        env.permission = [] { return AudioRouter::Status::granted; };
        env.requestPermission = [](std::function<void(bool)> done) { done(true); };
        env.lookup = world.lookup();
        AppAudioRouter router(std::move(env));
        test::FakeWindows windows;

        PanelPopup panel(view.engine, QStringLiteral("SoundMenuPanel"), QSize(340, 240));
        // The casts make the variants hold plain QObject pointers, since fromValue keeps the
        // static type of its argument.
        panel.setContext({{"monitor", QVariant::fromValue(rig.monitor.get())},
                          {"router", QVariant::fromValue(static_cast<QObject*>(&router))},
                          {"windows", QVariant::fromValue(static_cast<QObject*>(&windows))}});
        panel.toggle(QPoint(400, 30));
        test::pump(100);
        QQuickWindow* window = panel.window();
        ASSERT_TRUE(window && window->isVisible());
        QQuickItem* root = window->contentItem();
        // The content item fills the window from (0, 0), so scene coordinates of any item can be
        // compared with this rectangle directly.
        const QRectF bounds(QPointF(0, 0), QSizeF(window->size()));

        // Finds the picker by a property instead of a name: isValid drops items that have no such
        // property, isNull those where it is empty. Anything but exactly one match gives null, so
        // an ambiguous tree fails the test instead of pressing the wrong item.
        auto appMenu = [&]() -> QQuickItem* {
            auto found = test::findItems(root, [](QQuickItem* i) {
                return i->isVisible() && i->property("leading").isValid() && !i->property("leading").isNull();
            });
            return found.size() == 1 ? found.front() : nullptr;
        };
        // ASSERT macros return void and cannot be used in a lambda that returns bool. The lambda
        // records the failure and returns false, and the caller's ASSERT_TRUE ends the test.
        auto open = [&] {
            QQuickItem* picker = appMenu();
            EXPECT_NE(picker, nullptr);
            if (!picker) return false;
            test::click(window, picker); // the pointer rests on the picker: its help may show
            test::pump(50);
            return true;
        };
        const std::string id = test::AudioTestWorld::id("Music Player");
        for (const QString name :
             {"Same as the computer", "Speakers", "Headphones", "HDMI / DisplayPort", "USB Headset"}) {
            SCOPED_TRACE(name.toStdString());
            ASSERT_TRUE(open());
            QQuickItem* choice = test::findItem(root, "choice:" + name);
            ASSERT_NE(choice, nullptr);
            EXPECT_TRUE(choice->isVisible());
            EXPECT_TRUE(choice->isEnabled());
            // The whole rectangle has to fit, not just its centre. In a window 240 high, a choice
            // at y 220 with a height of 30 would end at 250 and fail.
            const QRectF rect = choice->mapRectToScene(QRectF(0, 0, choice->width(), choice->height()));
            EXPECT_TRUE(bounds.contains(rect)) << rect.y() << "+" << rect.height() << " in " << bounds.height();
            const QPointF centre = test::centreOf(choice);
            QQuickItem* top = topItemAt(root, centre);
            // The topmost item may be a part of the choice, such as its label, so any descendant
            // is accepted. What must not lie there is something foreign, for example the help of
            // the picker.
            EXPECT_TRUE(within(top, choice)) << (top ? top->metaObject()->className() : "nothing");
            // Clicks a position, not an item, so the press goes to whatever really lies on top
            // there.
            test::clickAt(window, centre);
            // The setting holds an output's identifier, and following the computer is the absence
            // of one. "HDMI / DisplayPort" has to give "hdmi", "Same as the computer" an empty
            // optional.
            const auto chosen = router.state().setting(id).outputUID;
            if (name == "Same as the computer")
                EXPECT_FALSE(chosen);
            else
                EXPECT_EQ(chosen, std::optional<std::string>(name == "Speakers"             ? "speakers"
                                                             : name == "Headphones"         ? "headphones"
                                                             : name == "HDMI / DisplayPort" ? "hdmi"
                                                                                            : "usb-headset"));
            EXPECT_TRUE(window->isVisible());
        }
        // Escape with the menu open closes the menu, and a second one the panel.
        ASSERT_TRUE(open());
        ASSERT_TRUE(test::findItem(root, "choice:Speakers") && test::findItem(root, "choice:Speakers")->isVisible());
        // Taken before the first Escape, while the menu is still open over the panel.
        QImage image = window->grabWindow();
        EXPECT_TRUE(image.save(test::screenshotSubfolder(QStringLiteral("dropdown")) + "/sound-menu-app-output.png"));
        test::expectLooksRight(root, QStringLiteral("SoundMenuPanel.qml with its app output menu"));
        test::pressKey(window, Qt::Key_Escape);
        // A closed menu may destroy its items or only hide them, and either one passes.
        EXPECT_FALSE(test::findItem(root, "choice:Speakers") && test::findItem(root, "choice:Speakers")->isVisible());
        EXPECT_TRUE(window->isVisible());
        test::pressKey(window, Qt::Key_Escape);
        EXPECT_FALSE(window->isVisible());
        // Stopped by hand while the world, the scheduler and the settings are all still alive.
        router.shutdown();
        DropdownModel::setSharedStore(nullptr);
    }
    Theme::setShared(nullptr);
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
}

// The server is missing in both places the panel reads from, the monitor's snapshot and the
// router's audio system. Later both get it back, without the panel being loaded again.
TEST(DropdownSoundMenuPanel, withoutASoundServerThePanelSaysSoInPlaceOfEveryControl) {
    test::MessageCollector messages;
    {
        test::ViewRig view;
        test::MonitorRig rig;
        rig.build();
        DropdownModel::setSharedStore(rig.settings.get());
        LiveSnapshot snapshot = test::fixtureSnapshot();
        snapshot.sound.reset(); // the app model's reading found no server
        rig.monitor->apply(snapshot);
        rig.monitor->viewAppeared(Monitor::compact);
        test::AudioTestWorld world;
        world.audio.reachable = false;
        world.addApp(100, "Music Player", 1, 10, true);
        test::VirtualScheduler scheduler;
        AudioRouter::Environment env{world.audio, scheduler, *rig.settings};
        env.post = [](std::function<void()> job) { job(); };
        // Permission is still open here, so the missing Allow button has to come from the missing
        // server and not from a permission already given.
        env.permission = [] { return AudioRouter::Status::notAsked; };
        env.requestPermission = [](std::function<void(bool)> done) { done(false); };
        env.lookup = world.lookup();
        AppAudioRouter router(std::move(env));
        test::FakeWindows windows;
        test::ViewHost host(view.engine);
        ASSERT_TRUE(host.load(QStringLiteral("qrc:/qt/qml/Tavrix/UI/SoundMenuPanel.qml"),
                              {{"monitor", QVariant::fromValue(rig.monitor.get())},
                               {"router", QVariant::fromValue(static_cast<QObject*>(&router))},
                               {"windows", QVariant::fromValue(static_cast<QObject*>(&windows))}}));
        QImage image = host.render(100);
        EXPECT_TRUE(image.save(test::screenshotSubfolder(QStringLiteral("dropdown")) + "/sound-menu-no-server.png"));

        // An item that does not exist and one that is hidden both count as not shown, so the
        // checks do not depend on how the panel leaves a control out.
        auto shown = [&](const char* name) {
            QQuickItem* item = test::findItem(host.root(), QString::fromLatin1(name));
            return item && item->isVisible();
        };
        // isVisible is also false below a hidden parent, so only texts that are really on display
        // are collected.
        auto texts = [&] {
            QStringList out;
            for (QQuickItem* i : test::findItems(host.root(), [](QQuickItem* i) {
                     return i->isVisible() && !i->property("text").toString().isEmpty();
                 }))
                out << i->property("text").toString();
            return out;
        };
        EXPECT_TRUE(shown("serverNote"));
        EXPECT_TRUE(texts().contains("No sound server is running. Sound controls appear when one starts."))
            << texts().join(" | ").toStdString();
        for (const char* control : {"masterOutput", "masterMute", "masterVolume", "allow"})
            EXPECT_FALSE(shown(control)) << control;
        // Looks for the label as well as the object name, so a button under another name would be
        // found too.
        EXPECT_FALSE(texts().contains("Allow")) << texts().join(" | ").toStdString();

        // A server starts: the controls come back by themselves.
        world.audio.reachable = true;
        rig.monitor->apply(test::fixtureSnapshot());
        // Called after the server has become reachable, so the router finds it there when the page
        // appears.
        router.pageAppeared();
        host.render(50);
        EXPECT_FALSE(shown("serverNote"));
        for (const char* control : {"masterOutput", "masterMute", "masterVolume"})
            EXPECT_TRUE(shown(control)) << control;
        router.shutdown();
        DropdownModel::setSharedStore(nullptr);
    }
    Theme::setShared(nullptr);
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
}
