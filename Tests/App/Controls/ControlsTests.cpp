/*
 * Loads small QML scenes holding a segmented control, a switch or a quit question, sends mouse and
 * key events to their window, and reads the outcome back through properties looked up by name. One
 * fixture turns animations off, so that end states can be checked after a short pump; the other
 * keeps motion on and moves the animation clock by hand, so that values can also be checked
 * half-way. Both take the engine and theme from the same rig and clear the shared theme after each
 * test. Inner parts are found by walking the item tree, by class name for buttons and by object
 * name for the knob and the lens, so renaming those in QML breaks the tests.
 */
#include "Dropdown/UiDriver.hpp"
#include "QmlHarness.hpp"
#include "QmlSetup.hpp"
#include "SteppedAnimations.hpp"
#include "Support/FakeAppearance.hpp"
#include "Support/ViewRig.hpp"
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

// Aims at the item's centre whether or not the item is enabled, which lets the tests also press
// disabled controls. The short pump gives queued work time to run before the caller reads any
// property.
void click(QQuickWindow* window, QQuickItem* item) {
    test::pressAndRelease(window, test::centreOf(item));
    test::pump(20);
}

// Values read right after a click are final here. A test that wants motion must turn it on again
// and refresh the theme, as the stretching knob's test does.
class ControlsTest : public ::testing::Test, public test::ViewRig {
protected:
    void SetUp() override {
        appearance.setAnimationsEnabled(false); // values jump: no waiting for springs
    }
    // TearDown runs before the fixture's members are destroyed, so the shared pointer is cleared
    // while the rig's theme still exists and the next test starts without it.
    void TearDown() override { Theme::setShared(nullptr); }
};

} // namespace

TEST_F(ControlsTest, segmentedPressWritesTheSelectionAndPlacesTheLens) {
    // Made before the host, so that messages from loading the QML are collected as well as those
    // from the clicks. The check at the end fails on any of them.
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
    // A std::function, because the lambda has to call itself. It visits a parent before its
    // children and the children in order, so buttons[0] is the option with value 1 and buttons[2]
    // the one with value 3. The class is matched by name, which needs no private Qt header.
    std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
        if (item->inherits("QQuickAbstractButton")) buttons.push_back(item);
        for (QQuickItem* c : item->childItems())
            collect(c);
    };
    collect(control);
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_EQ(control->property("selectedSegment").value<QQuickItem*>(), nullptr); // no value matches: no lens

    click(host.window(), buttons[2]);
    EXPECT_EQ(control->property("selection").toInt(), 3);
    EXPECT_EQ(control->property("selectedSegment").value<QQuickItem*>(), buttons[2]);
    click(host.window(), buttons[0]);
    EXPECT_EQ(control->property("selection").toInt(), 1);

    // The press on the second segment would write 2 if it got through; the selection stays at 1
    // from the press before.
    control->setEnabled(false);
    click(host.window(), buttons[1]);
    EXPECT_EQ(control->property("selection").toInt(), 1);
    EXPECT_DOUBLE_EQ(control->opacity(), 0.45);
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
}

// Assigning to a bound QML property from script removes its binding. Each control here is bound to
// its owner and also reports changes back, so the test presses first and then changes the owner: a
// control that had lost its binding would keep the pressed value.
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
    // The press left 3 and the owner then wrote 2. Reading 2 here, with the lens on the middle
    // button, shows that the binding outlived the press.
    EXPECT_EQ(control->property("selection").toInt(), 2);
    EXPECT_EQ(control->property("selectedSegment").value<QQuickItem*>(), buttons[1]);

    auto* toggle = owner->property("toggle").value<QQuickItem*>();
    // The click goes to the track, as the switch takes no press elsewhere. The owner's value turns
    // true through onToggled and is then set back from outside, which the switch has to follow.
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
    // The control is 200 wide and the track 34, so the track starts at 166.
    EXPECT_EQ(track->x(), 200 - 34); // the switch stands at the trailing edge
    // Only the track takes the press: a click on the label leaves the switch as it is.
    auto* label = control->property("contentItem").value<QQuickItem*>();
    ASSERT_TRUE(label);
    // The point lies 10 points in from the label's left edge, away from the track at the other
    // end. The press and release are built by hand because click would aim at the label's centre.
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
    click(host.window(), track);
    EXPECT_TRUE(control->property("checked").toBool());
    EXPECT_DOUBLE_EQ(control->opacity(), 0.45);
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
}

TEST_F(ControlsTest, aPressedKnobStaysInsideTheTrackWhileItStretches) {
    appearance.setAnimationsEnabled(true);
    // The appearance was changed after the theme had been set up with the rig, so the theme has to
    // read it again. The assertion stops the test if motion is still off, as the knob's stretch
    // would then not be animated.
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
    host.render(500);
    auto* track = host.root()->property("indicator").value<QQuickItem*>();
    QQuickItem* knob = nullptr;
    for (QQuickItem* child : track->childItems())
        if (child->objectName() == QLatin1String("knob")) knob = child;
    ASSERT_TRUE(knob);
    // At rest and switched on, the knob is 16 wide and starts at 16, so its right edge is at 32, 2
    // points short of the track's end at 34.
    EXPECT_EQ(knob->x() + knob->width(), 32);

    // Hold the pointer down: the knob grows leftwards from the trailing inset, never past it.
    QPointF p = track->mapToScene(QPointF(track->width() / 2, track->height() / 2));
    QMouseEvent press(QEvent::MouseButtonPress, p, host.window()->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(host.window(), &press);
    double widest = 0;
    // The edge is sampled every 10 ms over about 250 ms, because a spring that overshoots does so
    // only on the way and would look right once settled. The limit of 32.01 leaves room for
    // rounding.
    for (int i = 0; i < 25; ++i) {
        test::pump(10);
        widest = std::max(widest, knob->x() + knob->width());
    }
    EXPECT_LE(widest, 32.01);
    // Stretched from 16 to 20 points, the knob has to start at 12 to keep its right edge at 32.
    EXPECT_EQ(knob->width(), 20);
    EXPECT_EQ(knob->x(), 12);
    QMouseEvent release(QEvent::MouseButtonRelease, p, host.window()->mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(host.window(), &release);
    // This test runs on real time, so the pump must outlast the spring. The switch was on, and the
    // release turns it off: the knob ends at the left inset of 2, back at its width of 16.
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
    // Key events sent to a window go to the item that has focus in it, so the window is made
    // active first and given a moment to take that in.
    host.window()->requestActivate();
    test::pump(20);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(host.window(), &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(host.window(), &release);
    test::pump(20);
    EXPECT_EQ(host.root()->property("cancelled").toInt(), 1);
    EXPECT_EQ(host.root()->property("quitted").toInt(), 0);
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
}

namespace {

// Pass in buttons what is held after the event: the left button for a press or a move, none for a
// release. A move has no button of its own, so its button is NoButton. The event is delivered
// before the call returns, and nothing is pumped.
void mouse(QQuickWindow* window, QEvent::Type type, QPointF p, Qt::MouseButtons buttons) {
    Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, p, window->mapToGlobal(p), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &event);
}

QPointF centreOf(QQuickItem* item) {
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
}

// Looks at direct children only and gives null when none has the name, so callers assert the
// result before they use it.
QQuickItem* childNamed(QQuickItem* parent, const char* name) {
    for (QQuickItem* child : parent->childItems())
        if (child->objectName() == QLatin1String(name)) return child;
    return nullptr;
}

// A parent comes before its children and siblings keep their order, so callers can pick a button
// by its index: the segments in the order of the options, or Cancel before Quit.
std::vector<QQuickItem*> buttonsOf(QQuickItem* root) {
    std::vector<QQuickItem*> buttons;
    std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
        if (item->inherits("QQuickAbstractButton")) buttons.push_back(item);
        for (QQuickItem* c : item->childItems())
            collect(c);
    };
    collect(root);
    return buttons;
}

/// The controls with motion on, every animation driven by a clock the test moves.
class MovingControlsTest : public ::testing::Test, public test::ViewRig {
protected:
    // With reduced motion values would jump to their end, and the checks for a position strictly
    // between two ends would fail for a reason hard to see.
    void SetUp() override { ASSERT_FALSE(theme.reduceMotion()); }
    void TearDown() override { Theme::setShared(nullptr); }

    test::SteppedAnimations clock;
};

} // namespace

TEST_F(MovingControlsTest, aSwitchFlipsOnATapAndNotWhenDragged) {
    // The limit is the straight distance from the press: (6, 8) is exactly 10 away and still a
    // tap, while (11, 0) is beyond it. The last case goes 12 away and returns to the start, which
    // shows that a press once given up does not come back.
    struct Case {
        const char* name;
        std::vector<QPointF> moves; ///< from where the press went down, in points
        bool flips;
    } cases[] = {
        {"a tap", {}, true},
        {"a tap that wobbles", {{3, 4}, {-2, 1}}, true},
        {"exactly 10 points away", {{6, 8}}, true},
        {"dragged along the track", {{11, 0}}, false},
        {"dragged off the track and back", {{0, 12}, {0, 0}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::MessageCollector messages;
        test::ViewHost host(engine);
        ASSERT_TRUE(host.loadText(R"(
import QtQuick
import Tavrix.UI
Item {
    property bool on: false
    property alias toggle: toggle
    width: 60
    height: 60
    MotionSwitch {
        id: toggle
        x: 13
        y: 20
        showsLabel: false
        checked: parent.on
        onToggled: parent.on = checked
    }
}
)"));
        host.render(20);
        auto* toggle = host.root()->property("toggle").value<QQuickItem*>();
        auto* track = toggle->property("indicator").value<QQuickItem*>();
        QQuickItem* knob = childNamed(track, "knob");
        ASSERT_TRUE(knob);
        // The switch stands inside a larger item, which leaves room around the track for a drag
        // that goes off it and still stays in the window.
        QPointF down = centreOf(track);

        // Held down, the knob stretches; once the pointer strays more than 10 points it lets go.
        mouse(host.window(), QEvent::MouseButtonPress, down, Qt::LeftButton);
        clock.step(200);
        EXPECT_EQ(knob->width(), 20);
        // Keeps the pointer's final place, so that the release happens where the last move ended,
        // or at the press itself when there were no moves.
        QPointF last = down;
        for (QPointF move : c.moves) {
            last = down + move;
            mouse(host.window(), QEvent::MouseMove, last, Qt::LeftButton);
        }
        clock.step(200);
        // Checked before the release: a press that still counts keeps the knob at 20, and one that
        // has been given up has already let it shrink to 16.
        EXPECT_EQ(knob->width(), c.flips ? 20 : 16);
        mouse(host.window(), QEvent::MouseButtonRelease, last, Qt::NoButton);
        // The value changes within the release event itself, before the clock moves, so only the
        // knob's travel is left to animate.
        EXPECT_EQ(host.root()->property("on").toBool(), c.flips);

        // The knob springs across: part of the way after a few frames, at the far inset once settled.
        clock.step(48);
        // The knob rests at 2 when off and at 34 - 2 - 16 = 16 when on. After 48 ms it must be
        // strictly between them. A dragged switch has no travel to check.
        if (c.flips) {
            EXPECT_GT(knob->x(), 2);
            EXPECT_LT(knob->x(), 16);
        }
        clock.step(1000);
        EXPECT_EQ(knob->x(), c.flips ? 16 : 2);
        EXPECT_EQ(knob->width(), 16);
        EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
    }
}

TEST_F(MovingControlsTest, aPressSlidesTheLensAndAChangeFromElsewhereMovesItAtOnce) {
    test::MessageCollector messages;
    test::ViewHost host(engine);
    ASSERT_TRUE(host.loadText(R"(
import QtQuick
import Tavrix.UI
Item {
    property int chosen: 1
    property alias segmented: segmented
    width: 240
    height: 40
    GlassSegmented {
        id: segmented
        options: [{value: 1, title: "One"}, {value: 2, title: "Two"}, {value: 3, title: "Three"}]
        selection: parent.chosen
        onSelectionChanged: parent.chosen = selection
    }
}
)"));
    host.render(20);
    QQuickItem* owner = host.root();
    auto* control = owner->property("segmented").value<QQuickItem*>();
    QQuickItem* lens = childNamed(control, "lens");
    ASSERT_TRUE(lens);
    auto buttons = buttonsOf(control);
    ASSERT_EQ(buttons.size(), 3u);
    // The lens lies 2 points to the right of its button's own x. The position is read at each
    // call, so it follows the current layout.
    auto lensAt = [&](int i) { return 2 + buttons[i]->x(); };
    EXPECT_EQ(lens->x(), lensAt(0));

    // A press: the lens slides across the middle segment in one spring.
    click(host.window(), buttons[2]);
    EXPECT_EQ(owner->property("chosen").toInt(), 3);
    // A lens that jumped would already be at the third button, and one that did not move would
    // still be at the first; 64 ms into the slide it has to be in between.
    clock.step(64);
    EXPECT_GT(lens->x(), lensAt(0));
    EXPECT_LT(lens->x(), lensAt(2));
    clock.step(1000);
    EXPECT_EQ(lens->x(), lensAt(2));
    EXPECT_EQ(lens->width(), buttons[2]->width());

    // The owner changes the value, also half-way through a slide: the lens is there at once.
    owner->setProperty("chosen", 2);
    // The clock is not stepped between the owner's change and this check, so any animation would
    // still show the lens at the third segment.
    EXPECT_EQ(lens->x(), lensAt(1));
    EXPECT_EQ(lens->width(), buttons[1]->width());
    click(host.window(), buttons[0]);
    clock.step(64);
    owner->setProperty("chosen", 3);
    EXPECT_EQ(lens->x(), lensAt(2));
    // The owner's change came in the middle of a slide to the first segment. Another second on the
    // clock shows that the broken-off slide does not go on and pull the lens away.
    clock.step(1000);
    EXPECT_EQ(lens->x(), lensAt(2));

    // Dragged from one segment to another and let go there, a press chooses nothing; a press that wobbles
    // inside its segment still chooses it.
    mouse(host.window(), QEvent::MouseButtonPress, centreOf(buttons[0]), Qt::LeftButton);
    mouse(host.window(), QEvent::MouseMove, centreOf(buttons[1]), Qt::LeftButton);
    mouse(host.window(), QEvent::MouseButtonRelease, centreOf(buttons[1]), Qt::NoButton);
    clock.step(1000);
    // The press began on the first segment and ended on the second; the value stays at the owner's
    // 3, so neither of them was chosen.
    EXPECT_EQ(owner->property("chosen").toInt(), 3);
    EXPECT_EQ(lens->x(), lensAt(2));
    mouse(host.window(), QEvent::MouseButtonPress, centreOf(buttons[1]), Qt::LeftButton);
    mouse(host.window(), QEvent::MouseMove, centreOf(buttons[1]) + QPointF(3, 2), Qt::LeftButton);
    mouse(host.window(), QEvent::MouseButtonRelease, centreOf(buttons[1]) + QPointF(3, 2), Qt::NoButton);
    clock.step(1000);
    EXPECT_EQ(owner->property("chosen").toInt(), 2);
    EXPECT_EQ(lens->x(), lensAt(1));
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
}

TEST_F(MovingControlsTest, theQuitQuestionFadesInAndOut) {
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
    QQuickItem* question = host.root();
    // No time is spent here, so that the first fade-in has not run out before inFlight looks at
    // it.
    host.render(0);
    auto buttons = buttonsOf(question);
    ASSERT_EQ(buttons.size(), 2u); // Cancel, Quit
    auto escape = [&] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(host.window(), &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(host.window(), &release);
    };
    // Steps 48 ms into a fade and expects an opacity strictly between 0 and 1. It serves both
    // directions, so the question also has to stay visible while it fades out.
    auto inFlight = [&] {
        clock.step(48);
        EXPECT_GT(question->opacity(), 0);
        EXPECT_LT(question->opacity(), 1);
        EXPECT_TRUE(question->isVisible());
    };

    inFlight();
    clock.step(300);
    EXPECT_EQ(question->opacity(), 1);

    question->setProperty("shown", false);
    // The clock has not moved since shown was cleared, so the question is still on screen when the
    // Quit button is clicked. It has to refuse at once, not only when the fade ends.
    click(host.window(), buttons[1]); // going away, it takes no more answers
    EXPECT_EQ(question->property("quitted").toInt(), 0);
    inFlight();
    clock.step(300);
    EXPECT_EQ(question->opacity(), 0);
    EXPECT_FALSE(question->isVisible());
    // Once hidden, the question must leave Escape alone as well, so the count stays at 0.
    escape();
    EXPECT_EQ(question->property("cancelled").toInt(), 0);

    question->setProperty("shown", true);
    inFlight();
    clock.step(300);
    EXPECT_EQ(question->opacity(), 1);
    host.window()->requestActivate();
    test::pump(20);
    escape();
    // Shown again, it takes answers as before. Both counts end at exactly 1, so the click and the
    // Escape it refused earlier were dropped and not kept for later.
    EXPECT_EQ(question->property("cancelled").toInt(), 1);
    click(host.window(), buttons[1]);
    EXPECT_EQ(question->property("quitted").toInt(), 1);
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
}
