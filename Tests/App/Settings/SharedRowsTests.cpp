/*
 * Loads two shared QML components on their own and checks how they react: a row label shows its
 * second line and its info symbol only when given text for them, and the settings button runs the
 * open action once per click. SettingsModel and Theme are reached through shared pointers, so the
 * tests set these back to null before they end.
 */
#include "QmlHarness.hpp"
#include "QmlSetup.hpp"
#include "SettingsModel.hpp"
#include "Support/FakeAppearance.hpp"
#include "Support/ViewRig.hpp"
#include "Theme.hpp"

#include <QMouseEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::app;

namespace {

// findChild ignores visibility, so a hidden line is still found and its isVisible can be tested.
QQuickItem* named(QQuickItem* root, const char* name) {
    return root->findChild<QQuickItem*>(QString::fromLatin1(name));
}

} // namespace

TEST(SettingsWindowRows, rowLabelShowsOnlyTheLinesItIsGiven) {
    test::ViewRig view;
    test::MessageCollector messages;
    struct Case {
        const char* detail;
        const char* info;
    } cases[] = {{"", ""}, {"", "More about it"}, {"A second line", ""}, {"A second line", "More"}};
    for (const auto& c : cases) {
        test::ViewHost host(view.engine);
        ASSERT_TRUE(host.load("qrc:/qt/qml/Tavrix/UI/RowLabel.qml",
                              {{"title", "Refresh speed"}, {"detail", c.detail}, {"info", c.info}}));
        host.render(20);
        QQuickItem* detail = named(host.root(), "rowDetail");
        QQuickItem* info = named(host.root(), "rowInfo");
        QQuickItem* title = named(host.root(), "rowTitle");
        ASSERT_TRUE(detail && info && title);
        // The first character of an empty string is its terminating zero, so this expects the line
        // exactly when text was given.
        EXPECT_EQ(detail->isVisible(), *c.detail != 0);
        EXPECT_EQ(info->isVisible(), *c.info != 0);
        if (info->isVisible()) {
            // The symbol stands on the title's line, after it.
            EXPECT_GT(info->mapToScene({0, 0}).x(), title->mapToScene({0, 0}).x());
            EXPECT_LT(info->mapToScene({0, 0}).y(), title->mapToScene({0, title->height()}).y());
        }
        if (detail->isVisible()) EXPECT_GT(detail->mapToScene({0, 0}).y(), title->mapToScene({0, 0}).y());
    }
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join("\n").toStdString();
    Theme::setShared(nullptr);
}

TEST(SettingsWindowRows, settingsButtonOpensTheWindow) {
    auto store = makeMemorySettingsStore();
    SettingsModel model(*store);
    SettingsModel::setShared(&model);
    int opened = 0;
    SettingsModel::setOpenAction([&] { ++opened; });
    {
        // The inner scope destroys the view and its engine before the shared model is cleared
        // below.
        test::ViewRig view;
        test::ViewHost host(view.engine);
        ASSERT_TRUE(host.load("qrc:/qt/qml/Tavrix/UI/SettingsButton.qml", {}));
        host.render(20);
        QQuickItem* button = host.root();
        const QPointF p = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
        QMouseEvent press(QEvent::MouseButtonPress, p, host.window()->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(host.window(), &press);
        // The buttons argument is the state after the event: left is still held for the press,
        // nothing is held for the release.
        QMouseEvent release(QEvent::MouseButtonRelease, p, host.window()->mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(host.window(), &release);
        test::pump(10);
        EXPECT_EQ(opened, 1);
        // It opens the pane shown last: it never writes the tab.
        EXPECT_FALSE(store->value("settingsTab"));
    }
    // The action refers to the local counter and the shared pointer to the local model, so both
    // are cleared before those go out of scope.
    SettingsModel::setOpenAction(nullptr);
    SettingsModel::setShared(nullptr);
    Theme::setShared(nullptr);
}
