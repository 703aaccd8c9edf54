#include "Main/PageSelection.hpp"
#include "Platform/WindowManager.hpp"
#include "Platform/WindowPlacement.hpp"
#include "Settings/SettingsWindowRig.hpp"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>

using namespace tavrix;
using namespace tavrix::app;

namespace {

QRect freeArea(QQuickWindow* window) {
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen->availableGeometry();
}

// The window manager's frame, or the title bar taken for it before it is known.
QMargins frameOf(QQuickWindow* window) {
    return window->frameMargins().isNull() ? WindowPlacement::assumedFrame : window->frameMargins();
}

// The window and its frame lie inside the screen's free area, or at its top left where even the window's
// minimum is larger (the test screen is 400 points wide).
void expectInside(QQuickWindow* window, const std::string& what) {
    const QRect area = freeArea(window);
    const QRect withFrame = window->geometry().marginsAdded(frameOf(window));
    if (window->minimumWidth() + frameOf(window).left() + frameOf(window).right() > area.width()) {
        EXPECT_EQ(withFrame.left(), area.left()) << what;
        return;
    }
    EXPECT_TRUE(area.contains(withFrame))
        << what << ": " << window->x() << "," << window->y() << " " << window->width() << "x" << window->height();
}

} // namespace

TEST(SettingsWindowSize, oneWidthForEveryPaneAndNeverTallerThanTheScreenLeaves) {
    for (bool notch : {false, true}) {
        test::SettingsWindowRig rig(notch);
        rig.rig.settings->set("settingsTab", "general");
        WindowManager windows(rig.engine);
        windows.setContext({{QStringLiteral("monitor"), QVariant::fromValue(rig.rig.monitor.get())}});
        windows.open(QStringLiteral("settings"));
        QQuickWindow* window = windows.window(QStringLiteral("settings"));
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        test::pump(50);
        const int room = freeArea(window).height() - frameOf(window).top() - frameOf(window).bottom();
        QQuickItem* view = window->contentItem()->childItems().value(0);
        ASSERT_NE(view, nullptr);

        test::MessageCollector messages;
        // The top edge stays where the window opened: a pane grows and shrinks the window downward, as far
        // as the room below that edge goes (never below the window's 300-point minimum).
        const int top = window->y();
        const int below = freeArea(window).bottom() + 1 - frameOf(window).bottom() - top;
        QStringList panes;
        for (const QVariant& tab : rig.window.tabs())
            panes << tab.toMap().value("value").toString();
        for (const QString& pane : panes) {
            QQuickItem* button = test::SettingsWindowRig::findIn(window->contentItem(), "tab_" + pane);
            ASSERT_NE(button, nullptr) << pane.toStdString();
            QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier,
                              button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
            test::pump(50);
            const std::string what = (notch ? "notch screen, " : "") + pane.toStdString();
            EXPECT_EQ(rig.rig.settings->text("settingsTab", ""), pane.toStdString());
            EXPECT_EQ(window->width(), 520) << what;
            const int wanted = static_cast<int>(view->implicitHeight());
            const int height = std::max(std::min(wanted, 300), std::min({wanted, room, below}));
            EXPECT_EQ(window->height(), height) << what;
            if (height <= below) EXPECT_EQ(window->y(), top) << what;
            expectInside(window, what);
            // A pane cut short by the screen scrolls.
            QQuickItem* scroller = test::SettingsWindowRig::findIn(window->contentItem(), "paneScroller");
            ASSERT_NE(scroller, nullptr);
            if (wanted > room) EXPECT_TRUE(scroller->property("interactive").toBool()) << what;
        }
        // No QML warning (the offscreen platform's notes on window hints aside).
        QStringList warnings = messages.messages();
        warnings.removeIf([](const QString& m) { return m.startsWith("This plugin does not support"); });
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
        delete window;
    }
}

TEST(WindowManagerPlacement, theMainWindowOpensInsideTheFreeAreaOrAtItsMinimum) {
    test::SettingsWindowRig rig;
    PageSelection::setSharedStore(rig.rig.settings.get());
    WindowManager windows(rig.engine);
    windows.setContext({{QStringLiteral("monitor"), QVariant::fromValue(rig.rig.monitor.get())}});
    windows.open(QStringLiteral("main"));
    QQuickWindow* window = windows.window(QStringLiteral("main"));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->minimumSize(), QSize(980, 640));
    const QRect area = freeArea(window);
    // Placed before it was first shown, with the title bar taken for a frame not known yet.
    const QRect expected = WindowPlacement::fit({1180, 820}, {980, 640}, area, WindowPlacement::assumedFrame);
    EXPECT_EQ(window->size(), expected.size());
    EXPECT_EQ(window->y(), expected.y());
    windows.close(QStringLiteral("main"));
    delete window;
    PageSelection::setSharedStore(nullptr);
}
