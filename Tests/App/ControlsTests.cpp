/*
 * Loads small QML scenes with the shared controls and drives them with synthetic mouse and key
 * events sent to the window, then reads the results back through properties and item geometry. It
 * covers the segmented control, the switch and the quit question: what a press writes, that
 * disabled controls ignore it, and that a binding to an owner survives it. The fixture provides a
 * fake appearance, a theme built on it and an engine, with animations off. One test turns them on
 * again to watch a knob stretch.
 */
#include "QmlHarness.hpp"
#include "QmlSetup.hpp"
#include "Support/FakeAppearance.hpp"
#include "Theme.hpp"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <functional>
#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::app;

namespace {

// Sends press and release at the item's centre through the window, so Qt's own hit testing decides
// who receives them and a disabled control is really exercised. The release carries NoButton as
// its button state because by then no button is held. The pump lets bindings settle before the
// caller reads anything.
void click(QQuickWindow* window, QQuickItem* item) {
    QPointF p = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QMouseEvent press(QEvent::MouseButtonPress, p, window->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(window, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, p, window->mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(window, &release);
    test::pump(20);
}

// The order of the members matters. The theme holds a pointer to the appearance, so the appearance
// comes first; the engine comes last and is destroyed first, while the theme still exists.
class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        appearance.setAnimationsEnabled(false); // values jump: no waiting for springs
        Theme::setShared(&theme);
        prepareEngine(engine);
    }
    // Runs before the members are destroyed, so the shared pointer is never left aimed at a dead
    // theme.
    void TearDown() override { Theme::setShared(nullptr); }

    platform::FakeAppearance appearance;
    Theme theme{&appearance};
    QQmlEngine engine;
};

} // namespace

TEST_F(ControlsTest, segmentedPressWritesTheSelectionAndPlacesTheLens) {
    test::MessageCollector messages;
    test::ViewHost host(engine);
    ASSERT_TRUE(host.loadText(R"(
import QtQuick
import Tavrix.UI
GlassSegmented {
    options: [{value: 1, title: "One"}, {value: 2, title: "Two"}, {value: 3, title: "Three"}]
    selection: 0
}
)"));
    host.render(50);
    QQuickItem* control = host.root();
    std::vector<QQuickItem*> buttons;
    // Walks the item tree depth first and keeps the buttons, matched by class name so that
    // subclasses count too. It is a std::function because a lambda cannot call itself by name.
    std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
        if (item->inherits("QQuickAbstractButton")) buttons.push_back(item);
        for (QQuickItem* c : item->childItems())
            collect(c);
    };
    collect(control);
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_EQ(control->property("selectedSegment").value<QQuickItem*>(), nullptr); // no value matches: no lens

    // The selection takes the value of the option, not its position: the third button, at index 2,
    // writes 3.
    click(host.window(), buttons[2]);
    EXPECT_EQ(control->property("selection").toInt(), 3);
    EXPECT_EQ(control->property("selectedSegment").value<QQuickItem*>(), buttons[2]);
    click(host.window(), buttons[0]);
    EXPECT_EQ(control->property("selection").toInt(), 1);

    // The second button would write 2, so a selection still at 1 shows that the disabled control
    // ignored the click.
    control->setEnabled(false);
    click(host.window(), buttons[1]);
    EXPECT_EQ(control->property("selection").toInt(), 1);
    EXPECT_DOUBLE_EQ(control->opacity(), 0.45);
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
}

// In QML, assigning to a bound property from script destroys the binding. A control that did so on
// a press would stop listening to its owner, so the owner's value is changed after the press, for
// the segmented control and the switch alike.
TEST_F(ControlsTest, boundSelectionKeepsFollowingItsOwnerAfterAPress) {
    test::MessageCollector messages;
    test::ViewHost host(engine);
    ASSERT_TRUE(host.loadText(R"(
import QtQuick
import Tavrix.UI
Row {
    property int chosen: 1
    property bool on: false
    property alias segmented: segmented
    property alias toggle: toggle
    GlassSegmented {
        id: segmented
        options: [{value: 1, title: "One"}, {value: 2, title: "Two"}, {value: 3, title: "Three"}]
        selection: parent.chosen
        onSelectionChanged: parent.chosen = selection
    }
    MotionSwitch {
        id: toggle
        showsLabel: false
        checked: parent.on
        onToggled: parent.on = checked
    }
}
)"));
    host.render(50);
    QQuickItem* owner = host.root();
    auto* control = owner->property("segmented").value<QQuickItem*>();
    std::vector<QQuickItem*> buttons;
    std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
        if (item->inherits("QQuickAbstractButton")) buttons.push_back(item);
        for (QQuickItem* c : item->childItems())
            collect(c);
    };
    collect(control);
    ASSERT_EQ(buttons.size(), 3u);

    click(host.window(), buttons[2]);
    EXPECT_EQ(owner->property("chosen").toInt(), 3);
    // The owner changes its value elsewhere: the control follows, the press did not cut it loose.
    owner->setProperty("chosen", 2);
    test::pump(20);
    EXPECT_EQ(control->property("selection").toInt(), 2);
    EXPECT_EQ(control->property("selectedSegment").value<QQuickItem*>(), buttons[1]);

    auto* toggle = owner->property("toggle").value<QQuickItem*>();
    // Aims at the indicator because that is the part of the switch that takes the press.
    click(host.window(), toggle->property("indicator").value<QQuickItem*>());
    EXPECT_TRUE(owner->property("on").toBool());
    owner->setProperty("on", false);
    test::pump(20);
    EXPECT_FALSE(toggle->property("checked").toBool());
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
}

TEST_F(ControlsTest, switchFlipsWhenEnabledOnly) {
    test::MessageCollector messages;
    test::ViewHost host(engine);
    ASSERT_TRUE(host.loadText(R"(
import QtQuick
import Tavrix.UI
MotionSwitch {
    width: 200
    text: "Quiet hours"
}
)"));
    host.render(50);
    QQuickItem* control = host.root();
    auto* track = control->property("indicator").value<QQuickItem*>();
    ASSERT_TRUE(track);
    EXPECT_EQ(track->width(), 34);
    EXPECT_EQ(track->height(), 20);
    EXPECT_EQ(track->x(), 200 - 34); // the switch stands at the trailing edge
    // Only the track takes the press: a click on the label leaves the switch as it is.
    auto* label = control->property("contentItem").value<QQuickItem*>();
    ASSERT_TRUE(label);
    // The point lies on the label's text side, 10 in from its left edge, so the press cannot land
    // on the track at the far end.
    QPointF onLabel = label->mapToScene(QPointF(10, label->height() / 2));
    QMouseEvent press(QEvent::MouseButtonPress, onLabel, host.window()->mapToGlobal(onLabel), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(host.window(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, onLabel, host.window()->mapToGlobal(onLabel), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(host.window(), &release);
    test::pump(20);
    EXPECT_FALSE(control->property("checked").toBool());
    click(host.window(), track);
    EXPECT_TRUE(control->property("checked").toBool());
    control->setEnabled(false);
    // The switch is on by now, so a click that got through would turn it off.
    click(host.window(), track);
    EXPECT_TRUE(control->property("checked").toBool());
    EXPECT_DOUBLE_EQ(control->opacity(), 0.45);
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
}

TEST_F(ControlsTest, aPressedKnobStaysInsideTheTrackWhileItStretches) {
    appearance.setAnimationsEnabled(true);
    // Refreshed and then asserted, because under reduced motion the knob would not animate and the
    // sampling below would prove nothing.
    theme.refresh();
    ASSERT_FALSE(theme.reduceMotion());
    test::ViewHost host(engine);
    ASSERT_TRUE(host.loadText(R"(
import QtQuick
import Tavrix.UI
MotionSwitch {
    showsLabel: false
    checked: true
}
)"));
    // A longer render than elsewhere lets the knob come to rest before it is measured.
    host.render(500);
    auto* track = host.root()->property("indicator").value<QQuickItem*>();
    QQuickItem* knob = nullptr;
    for (QQuickItem* child : track->childItems())
        if (child->objectName() == QLatin1String("knob")) knob = child;
    ASSERT_TRUE(knob);
    // The track is 34 wide with an inset of 2, so a knob in the on position ends at 32. Held down
    // it grows from 16 to 20 and must start at 12 to keep that end.
    EXPECT_EQ(knob->x() + knob->width(), 32);

    // Hold the pointer down: the knob grows leftwards from the trailing inset, never past it.
    QPointF p = track->mapToScene(QPointF(track->width() / 2, track->height() / 2));
    QMouseEvent press(QEvent::MouseButtonPress, p, host.window()->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(host.window(), &press);
    double widest = 0;
    // Sampled throughout the stretch, because an overshoot past the inset would appear only midway
    // and be gone in the final figures.
    for (int i = 0; i < 25; ++i) {
        test::pump(10);
        widest = std::max(widest, knob->x() + knob->width());
    }
    EXPECT_LE(widest, 32.01);
    EXPECT_EQ(knob->width(), 20);
    EXPECT_EQ(knob->x(), 12);
    QMouseEvent release(QEvent::MouseButtonRelease, p, host.window()->mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(host.window(), &release);
    // Long enough for the motion to finish, since the position and width are then compared
    // exactly. The release completes the click, so the switch goes off and the knob rests at the
    // left inset, 2.
    test::pump(600);
    EXPECT_FALSE(host.root()->property("checked").toBool());
    EXPECT_EQ(knob->x(), 2);
    EXPECT_EQ(knob->width(), 16);
}

TEST_F(ControlsTest, escapeCancelsTheQuitQuestion) {
    test::MessageCollector messages;
    test::ViewHost host(engine);
    ASSERT_TRUE(host.loadText(R"(
import QtQuick
import Tavrix.UI
InlineQuitConfirm {
    property int cancelled: 0
    property int quitted: 0
    width: 300
    name: "Editor"
    onCancel: cancelled += 1
    onQuit: quitted += 1
}
)"));
    host.render(50);
    // Key events go to the item with active focus, so the window is activated before Escape is
    // sent.
    host.window()->requestActivate();
    test::pump(20);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(host.window(), &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(host.window(), &release);
    test::pump(20);
    // Counted rather than flagged, so an Escape handled twice would fail as well.
    EXPECT_EQ(host.root()->property("cancelled").toInt(), 1);
    EXPECT_EQ(host.root()->property("quitted").toInt(), 0);
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
}
