#include "Dropdown/FakeWindows.hpp"
#include "Dropdown/UiDriver.hpp"
#include "Fixtures.hpp"
#include "Dropdown/DropdownModel.hpp"
#include "MonitorRig.hpp"
#include "QmlHarness.hpp"
#include "QmlSetup.hpp"
#include "Support/FakeAppearance.hpp"
#include "Theme.hpp"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::app;

TEST(DropdownSoundMenuPanel, openSoundStoresThePageThenOpensAndFrontsTheWindow) {
    platform::FakeAppearance appearance;
    Theme theme(&appearance);
    Theme::setShared(&theme);
    test::MessageCollector messages;
    {
        QQmlEngine engine;
        prepareEngine(engine);
        test::MonitorRig rig;
        rig.build();
        DropdownModel::setSharedStore(rig.settings.get());
        rig.monitor->apply(test::fixtureSnapshot());
        rig.monitor->viewAppeared(Monitor::compact);
        test::FakeWindows windows;
        test::ViewHost host(engine);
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
        EXPECT_EQ(windows.opened, QStringList{"main"});
        EXPECT_EQ(windows.fronted, 1);

        // The master figure follows the mute button.
        QQuickItem* mute = test::findItem(host.root(), "masterMute");
        test::click(host.window(), mute);
        EXPECT_TRUE(rig.monitor->snapshot()->sound->isMuted);
        EXPECT_EQ(test::findItem(host.root(), "masterFigure")->property("text").toString(), "Muted");
        DropdownModel::setSharedStore(nullptr);
    }
    Theme::setShared(nullptr);
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
}
