/*
 * Drives the notch controller against fake screens, a fake window host, a map of settings and a
 * virtual clock, so hovering, timeouts and hot-plugging run without real waiting. A test builds a
 * rig, alters its screens or settings and then starts it; pointer moves and direct calls go in,
 * and time passes when the clock is advanced. Results come back as the model's mode and sizes, and
 * as counters kept by the callbacks handed over at start. The last two tests need no rig: they
 * check functions that turn a frame and pointer into a polling interval, and a shape and radius
 * into a window region.
 */
#include "Notch/NotchController.hpp"
#include "Notch/NotchHost.hpp"
#include "Notch/NotchPanel.hpp"
#include "Support/FakeNotchHost.hpp"
#include "Support/FakeScreens.hpp"
#include "Support/VirtualScheduler.hpp"
#include "TestSettings.hpp"

#include <QQuickWindow>
#include <QRegion>
#include <gtest/gtest.h>

#include <cmath>

using namespace tavrix;
using namespace tavrix::app;

namespace {

/// The built-in screen: 1512 wide, a 200 × 32 notch at its top centre, below an external screen.
ScreenInfo builtIn() {
    // The frame starts at x 0, so the notch spans 656 to 856 with its centre at 756; the literal
    // points and rectangles in the tests below rest on these numbers.
    return notchedScreen(QStringLiteral("built-in"), QRectF(0, 0, 1512, 982), QSizeF(200, 32));
}

// The key stays the same whatever the title, so the alerts "one" and "two" further down differ by
// title alone, and two calls with one title give equal alerts.
SystemAlert sampleAlert(std::string title = "Editor is using a lot of CPU") {
    SystemAlert a;
    a.kind = AlertKind::appCPU;
    a.key = "appCPU|/editor";
    a.title = std::move(title);
    a.body = "85% for 5 minutes";
    a.appName = "Editor";
    a.bundlePath = "/editor.desktop";
    return a;
}

// Bundles the fakes, the controller under test and what its callbacks report. The callbacks
// capture this object's address, so a rig must stay where it was built: after a copy or move they
// would still count on the old one.
struct Rig {
    test::FakeScreens screens;
    test::FakeNotchHost host;
    test::VirtualScheduler clock;
    test::MapSettings settings;
    // Takes its collaborators by reference and is therefore declared after them: members are built
    // in order and destroyed in reverse, which keeps all four alive for as long as the controller.
    NotchController notch{screens, host, clock, settings};
    // A balance, not a total: raised on appearance and lowered on disappearance, so 1 means one
    // open panel and 0 means each opening was matched by a closing.
    int views = 0;
    int bluetoothRefreshes = 0;
    int soundPages = 0;
    bool devices = false;
    // Empty until the controller reports for the first time. An empty optional does not equal
    // false, so the checks for false also prove that the call was made.
    std::optional<bool> nowPlaying;
    std::vector<std::string> quits, toasts, opened;
    int settingsOpened = 0;

    Rig() { screens.list = {builtIn()}; }

    NotchServices services() {
        NotchServices s;
        s.viewAppeared = [this] { ++views; };
        s.viewDisappeared = [this] { --views; };
        s.refreshBluetooth = [this] { ++bluetoothRefreshes; };
        // Evaluated when the controller asks, so a test can flip the flag while the panel is open.
        s.noDevices = [this] { return !devices; };
        s.setNowPlayingWanted = [this](bool w) { nowPlaying = w; };
        s.soundPageAppeared = [this] { ++soundPages; };
        s.soundPageGone = [this] { --soundPages; };
        s.quit = [this](const std::string& b) { quits.push_back(b); };
        s.quitWithToast = [this](const std::string& id) { toasts.push_back(id); };
        return s;
    }
    // Separate from the constructor, so a test can change screens and settings first. It may be
    // called again on the same rig, which hands over a new set of callbacks.
    void start() {
        notch.start(
            services(), [this](const std::string& s) { opened.push_back(s); }, [this] { ++settingsOpened; });
    }
    NotchModel::Mode::Kind mode() { return notch.model().mode().kind; }
    QPointF onNotch() const { return {756, 10}; }
    QPointF away() const { return {100, 600}; }
};

} // namespace

// An external screen stands first in the list, so the controller has to pick the screen by its
// notch and not by its position.
TEST(NotchPlacement, panelHangsCentredOnTheNotch) {
    Rig r;
    r.screens.list = {test::plainScreen(QRectF(-1920, 0, 1920, 1080)), builtIn()};
    r.screens.list[1].frame.moveLeft(0);
    r.start();
    ASSERT_TRUE(r.host.panel);
    // The 660 wide frame is centred on 756, so its left edge is 756 - 330 = 426, and it hangs from
    // the top edge of the screen.
    EXPECT_EQ(r.host.frame, QRectF(756 - 330, 0, 660, 326));
    EXPECT_EQ(r.notch.notchRect(), QRectF(656, 0, 200, 32));
    EXPECT_EQ(r.notch.model().notchSize(), QSizeF(200, 32));
    // At rest the shape is the notch plus a 90 wide wing on both sides: 200 + 2 × 90 = 380.
    EXPECT_EQ(r.notch.model().shapeSize(), QSizeF(380, 32));
    EXPECT_EQ(r.nowPlaying, true);
    EXPECT_EQ(r.host.watches, 1);
    EXPECT_TRUE(r.host.ignores); // at rest clicks reach what lies below
}

TEST(NotchPlacement, hiddenWithoutANotchScreenOrWhenSwitchedOff) {
    struct Case {
        const char* name;
        std::vector<ScreenInfo> screens;
        bool enabled;
    };
    // The notch is described partly by the free strips beside it; with one of them unknown the
    // screen is treated as having no notch.
    ScreenInfo missingStrip = builtIn();
    missingStrip.auxiliaryTopRightWidth.reset();
    const Case cases[] = {
        {"no screens", {}, true},
        {"plain screens", {test::plainScreen(QRectF(0, 0, 1920, 1080))}, true},
        {"missing strip", {missingStrip}, true},
        {"switched off", {builtIn()}, false},
    };
    for (const auto& c : cases) {
        Rig r;
        r.screens.list = c.screens;
        if (!c.enabled) r.settings.set("notchEnabled", false);
        r.start();
        EXPECT_FALSE(r.host.panel) << c.name;
        EXPECT_EQ(r.nowPlaying, false) << c.name;
        EXPECT_EQ(r.host.watches, 0) << c.name;
        // A refused alert returns false, which tells the caller that the banner was not shown.
        EXPECT_FALSE(r.notch.show(sampleAlert())) << c.name;
        r.notch.showIntro();
        EXPECT_EQ(r.mode(), NotchModel::Mode::rest) << c.name;
    }
}

TEST(NotchPlacement, followsHotPlugAndSettings) {
    Rig r;
    r.screens.list = {};
    r.start();
    EXPECT_FALSE(r.host.panel);
    // Unlike assigning the list, set() reaches the running controller: the panel appears without a
    // call to layout().
    r.screens.set({test::plainScreen(QRectF(0, 0, 1920, 1080)), builtIn()});
    EXPECT_TRUE(r.host.panel);
    r.notch.layout();
    EXPECT_EQ(r.host.panelsMade, 1); // re-placed in place
    EXPECT_EQ(r.host.watches, 1);    // no second watch
    // With both hover and alerts off there is nothing to follow the pointer for, so the watch ends
    // while the panel itself stays.
    r.settings.set("notchPeek", false);
    r.settings.set("notchAlerts", false);
    r.notch.layout();
    EXPECT_TRUE(r.host.panel);
    EXPECT_EQ(r.host.watches, 0);
    r.settings.set("notchStyle", "gauges");
    r.settings.set("notchLabels", false);
    r.settings.set("notchValues", false);
    r.notch.layout();
    // The gauges style without labels narrows the wing from 90 to 44.
    EXPECT_EQ(r.notch.model().wing(), 44);
    EXPECT_FALSE(r.notch.model().showsValues());
    EXPECT_EQ(r.nowPlaying, false);
    r.screens.set({});
    EXPECT_FALSE(r.host.panel);
    // A second start replaces the callbacks and adds no second screen observer.
    r.start();
    r.screens.set({builtIn()});
    // The first panel came with the hot plug and went when the list was emptied; this plug makes
    // the second.
    EXPECT_EQ(r.host.panelsMade, 2);
}

TEST(NotchHover, opensAfterARestOfTheGivenTime) {
    Rig r;
    r.start();
    r.host.move(r.onNotch());
    // Stops 0.02 s short of the delay. The long advance after the pointer has left then shows that
    // the pending opening was dropped and not merely late.
    r.clock.advance(0.2);
    r.host.move(r.away()); // crossed in less than 0.22 s
    r.clock.advance(1);
    EXPECT_EQ(r.mode(), NotchModel::Mode::rest);

    // x is 576, inside the left wing, which runs from 566 to 656: the figures beside the notch
    // count as part of the hover area.
    r.host.move({656 - 80, 10}); // over the left figure
    r.clock.advance(0.22);
    EXPECT_EQ(r.mode(), NotchModel::Mode::open);
    EXPECT_EQ(r.views, 1);
    EXPECT_EQ(r.soundPages, 1);
    EXPECT_EQ(r.bluetoothRefreshes, 1);
    EXPECT_TRUE(r.notch.model().noDevices());

    Rig off;
    off.settings.set("notchPeek", false);
    off.start();
    off.host.move(off.onNotch());
    off.clock.advance(2);
    EXPECT_EQ(off.mode(), NotchModel::Mode::rest);
}

// Leaving is judged with a margin around the open shape, and closing waits about a quarter of a
// second more, so brushing past the edge does not shut the panel.
TEST(NotchHover, closesAfterThePointerLeavesTheGrownShape) {
    Rig r;
    r.devices = true;
    r.start();
    r.host.move(r.onNotch());
    r.clock.advance(0.22);
    ASSERT_EQ(r.mode(), NotchModel::Mode::open);
    EXPECT_FALSE(r.notch.model().noDevices());
    const QRectF shape = r.notch.shapeRect();
    EXPECT_EQ(shape, QRectF(756 - 310, 0, 620, 306));
    // The shape ends at x 1066. 5 points beyond still counts as inside, 9 points beyond does not,
    // so the margin lies between the two.
    r.host.move({shape.right() + 5, 100});
    r.clock.advance(2);
    EXPECT_EQ(r.mode(), NotchModel::Mode::open);
    r.host.move({shape.right() + 9, 100});
    // 0.24 s is still too early and 0.26 s is enough, which brackets the closing delay.
    r.clock.advance(0.24);
    EXPECT_EQ(r.mode(), NotchModel::Mode::open);
    r.clock.advance(0.02);
    EXPECT_EQ(r.mode(), NotchModel::Mode::rest);
    EXPECT_EQ(r.views, 0);
    EXPECT_EQ(r.soundPages, 0);

    // The watch loop closes it too, and an open pop-up keeps it open.
    r.host.move(r.onNotch());
    r.clock.advance(0.22);
    ASSERT_EQ(r.mode(), NotchModel::Mode::open);
    r.host.popup = true;
    r.host.at = r.away(); // moved without an event
    r.clock.advance(3);
    EXPECT_EQ(r.mode(), NotchModel::Mode::open);
    r.host.popup = false;
    // Gives the watch time to look at the pointer again and the closing delay time to run out.
    r.clock.advance(0.4);
    EXPECT_EQ(r.mode(), NotchModel::Mode::rest);
    EXPECT_EQ(r.views, 0);
}

TEST(NotchHover, pointerInsideTheShapeTakesClicksOnlyThere) {
    Rig r;
    r.start();
    r.host.move(r.onNotch());
    r.clock.advance(0.22);
    r.host.move({756, 200});
    EXPECT_FALSE(r.host.ignores);
    // x is 1071, 5 points past the right edge at 1066. The panel stays open there, but clicks must
    // already pass to the windows below.
    r.host.move({756 + 315, 100}); // inside the grown shape, outside the shape
    EXPECT_TRUE(r.host.ignores);
}

TEST(NotchBanner, showsForEightSecondsUnlessThePointerIsOnIt) {
    Rig r;
    r.start();
    EXPECT_TRUE(r.notch.show(sampleAlert()));
    EXPECT_EQ(r.mode(), NotchModel::Mode::alert);
    EXPECT_EQ(r.notch.model().shapeSize(), QSizeF(480, 96));
    r.clock.advance(7.9);
    EXPECT_EQ(r.mode(), NotchModel::Mode::alert);
    r.clock.advance(0.1);
    EXPECT_EQ(r.mode(), NotchModel::Mode::rest);

    // With the pointer on it the banner stays, even after the pointer leaves.
    EXPECT_TRUE(r.notch.show(sampleAlert()));
    // Lies within the 480 × 96 banner. The pointer is there when the 8 s run out, which uses up
    // the timeout: it is not set again on leaving, so close() has to end this banner.
    r.host.move({756, 50});
    r.clock.advance(8);
    EXPECT_EQ(r.mode(), NotchModel::Mode::alert);
    r.host.move(r.away());
    r.clock.advance(5);
    EXPECT_EQ(r.mode(), NotchModel::Mode::alert);
    r.notch.close();
    EXPECT_EQ(r.mode(), NotchModel::Mode::rest);
}

TEST(NotchBanner, replacesAndRestartsAndRefusesWhenOff) {
    Rig r;
    r.start();
    EXPECT_TRUE(r.notch.show(sampleAlert("one")));
    r.clock.advance(6);
    EXPECT_TRUE(r.notch.show(sampleAlert("two")));
    // Now 12 s after "one" appeared: its timeout fell due at 8 s and must not take "two" down.
    r.clock.advance(6);
    EXPECT_EQ(r.notch.model().mode().shown.title, "two");
    EXPECT_TRUE(r.notch.show(sampleAlert("two"))); // the same alert: its 8 s start anew
    // At 18 s the banner is still up, although the first showing of "two" would have ended at 14
    // s; the repeat moved the end to 20 s.
    r.clock.advance(6);
    EXPECT_EQ(r.mode(), NotchModel::Mode::alert);
    r.clock.advance(2);
    EXPECT_EQ(r.mode(), NotchModel::Mode::rest);

    // An alert replaces the open panel at once; the view count falls.
    r.host.move(r.onNotch());
    r.clock.advance(0.22);
    ASSERT_EQ(r.mode(), NotchModel::Mode::open);
    EXPECT_EQ(r.views, 1);
    EXPECT_TRUE(r.notch.show(sampleAlert()));
    EXPECT_EQ(r.views, 0);

    // Takes effect on the next show() without a call to layout(), so the setting is read as each
    // alert comes in.
    r.settings.set("notchAlerts", false);
    r.notch.close();
    EXPECT_FALSE(r.notch.show(sampleAlert()));
    EXPECT_EQ(r.mode(), NotchModel::Mode::rest);
}

// The hover would open the panel at 0.22 s, but the banner comes at 0.1 s. By 0.3 s the opening
// has fallen due and must have had no effect.
TEST(NotchBanner, aPendingHoverDoesNotReplaceIt) {
    Rig r;
    r.start();
    r.host.move(r.onNotch());
    r.clock.advance(0.1);
    EXPECT_TRUE(r.notch.show(sampleAlert()));
    r.clock.advance(0.2);
    EXPECT_EQ(r.mode(), NotchModel::Mode::alert);
}

TEST(NotchBanner, actionsReachTheirCallbacks) {
    Rig r;
    r.start();
    r.notch.show(sampleAlert());
    r.notch.openSection(QStringLiteral("overview"));
    EXPECT_EQ(r.mode(), NotchModel::Mode::rest);
    EXPECT_EQ(r.opened, std::vector<std::string>{"overview"});
    r.notch.show(sampleAlert());
    // quit() serves the banner and closes it; quitApp() below serves the panel, goes through the
    // other callback and leaves it open.
    r.notch.quit(QStringLiteral("/editor.desktop"));
    EXPECT_EQ(r.quits, std::vector<std::string>{"/editor.desktop"});
    EXPECT_EQ(r.mode(), NotchModel::Mode::rest);
    r.notch.openNotchSettings();
    EXPECT_EQ(r.settingsOpened, 1);
    r.notch.showIntro();
    r.notch.quitApp(QStringLiteral("/browser.desktop"));
    EXPECT_EQ(r.toasts, std::vector<std::string>{"/browser.desktop"});
    EXPECT_EQ(r.mode(), NotchModel::Mode::open); // quitting from the panel keeps it open
}

TEST(NotchHint, staysFiveSecondsThenClosesUnlessPointedAt) {
    Rig r;
    r.start();
    // Leaves the model on another page, so the check for page 0 shows that the hint turns back to
    // the first page.
    r.notch.model().setPage(1);
    r.notch.showIntro();
    EXPECT_EQ(r.mode(), NotchModel::Mode::open);
    EXPECT_EQ(r.notch.model().page(), 0);
    EXPECT_EQ(r.notch.model().hint(), std::optional<std::string>("Rest your pointer here anytime"));
    r.host.move(r.away());
    r.clock.advance(4.9);
    EXPECT_EQ(r.mode(), NotchModel::Mode::open);
    r.clock.advance(0.1);
    EXPECT_EQ(r.mode(), NotchModel::Mode::rest);
    EXPECT_FALSE(r.notch.model().hint());

    r.notch.showIntro();
    // Inside the open shape, so after 5 s the hint text goes but the panel stays under the
    // pointer.
    r.host.move({756, 100});
    r.clock.advance(5);
    EXPECT_EQ(r.mode(), NotchModel::Mode::open);
    EXPECT_FALSE(r.notch.model().hint());

    // Not at rest: nothing.
    r.notch.close();
    r.notch.show(sampleAlert());
    r.notch.showIntro();
    EXPECT_EQ(r.mode(), NotchModel::Mode::alert);
}

// The hint's 5 s end at the very moment checked here, while the banner shown at 2 s runs until 10
// s. The older timer must not close the newer content.
TEST(NotchHint, aBannerShownMeanwhileOutlivesIt) {
    Rig r;
    r.start();
    r.notch.showIntro();
    r.clock.advance(2);
    EXPECT_TRUE(r.notch.show(sampleAlert()));
    r.host.move(r.away());
    r.clock.advance(3);
    EXPECT_EQ(r.mode(), NotchModel::Mode::alert);
    EXPECT_EQ(r.views, 0);
}

TEST(NotchHint, devicesFoundWhileOpenGrowTheMorePage) {
    Rig r;
    r.start();
    r.notch.showIntro();
    r.notch.model().setPage(1);
    EXPECT_EQ(r.notch.model().shapeSize().height(), 32 + 132);
    r.devices = true;
    // The flag alone changes nothing in the model; this call makes the controller ask again and
    // the page grow from 164 to 306.
    r.notch.bluetoothChanged();
    EXPECT_EQ(r.notch.model().shapeSize().height(), 32 + 274);
}

TEST(NotchHover, openingTwiceStartsNoSecondWatch) {
    Rig r;
    r.start();
    r.notch.showIntro();
    // Counting scheduled tasks reveals a second watch loop that the view count could not show; one
    // extra task is tolerated.
    const auto pending = r.clock.pending();
    r.host.move(r.onNotch());
    r.clock.advance(0.3);
    EXPECT_EQ(r.views, 1);
    EXPECT_LE(r.clock.pending(), pending + 1);
}

// Distance is taken along x and y separately. The point (300, 500) is 130 left of the frame and
// 174 below it, about 217 in a straight line, yet it still counts as near.
TEST(NotchHover, thePointerIsLookedAtLessOftenFarFromThePanel) {
    const QRectF frame(430, 0, 660, 326); // the panel at the top centre of a 1512-wide screen
    struct Case {
        QPointF pointer;
        int interval;
    } cases[] = {
        {{756, 10}, 50},    // on the notch
        {{300, 500}, 50},   // within 200 points of the frame, below and to the left
        {{1289, 100}, 50},  // 199 points right of it
        {{1291, 100}, 150}, // 201 points right of it
        {{756, 700}, 150},  // far below
        {{20, 900}, 150},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tavrix::app::NotchPanel::pollInterval(frame, c.pointer), c.interval)
            << c.pointer.x() << "," << c.pointer.y();
    // An empty frame gives the short interval, however far away the pointer is.
    EXPECT_EQ(tavrix::app::NotchPanel::pollInterval(QRectF(), QPointF(5000, 5000)), 50); // no panel placed yet
}

TEST(NotchPanelShape, theWindowShapeCutsTheBottomCornersAndKeepsTheRestWhole) {
    // The three looks of the shape, as the view draws them in the 660-wide panel.
    struct Case {
        QRectF shape;
        double radius;
    } cases[] = {
        {{140, 0, 380, 32}, 14},         // rest
        {{90, 0, 480, 96}, 26},          // an alert's banner
        {{20, 0, 620, 306}, 30},         // open
        {{100.4, 0, 400.3, 60.6}, 20.5}, // mid-way, in fractions of a pixel
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.radius);
        const QRegion region = NotchPanel::shapeRegion(c.shape, c.radius);
        const QRect box = c.shape.toRect();
        const int left = box.left(), right = box.left() + box.width() - 1;
        const int top = box.top(), bottom = box.top() + box.height() - 1;
        // Rounded up so the rows and columns compared below stay clear of the arc: a radius of
        // 20.5 gives 21.
        const int r = static_cast<int>(std::ceil(c.radius));
        EXPECT_EQ(region.boundingRect(), box);
        // Whole: every row above the corners, and every column between them.
        EXPECT_EQ(region.intersected(QRect(left, top, box.width(), box.height() - r)),
                  QRegion(left, top, box.width(), box.height() - r));
        EXPECT_EQ(region.intersected(QRect(left + r, top, box.width() - 2 * r, box.height())),
                  QRegion(left + r, top, box.width() - 2 * r, box.height()));
        // Cut: the bottom corners, out to the arc on both sides alike.
        const int diagonal = static_cast<int>(c.radius * (1 - std::sqrt(0.5))); // the arc's middle, from the corner
        for (int side : {0, 1}) {
            // Counts inwards from the chosen side and upwards from the bottom, so both corners
            // face the same checks.
            auto at = [&](int in, int up) { return QPoint(side ? right - in : left + in, bottom - up); };
            EXPECT_FALSE(region.contains(at(0, 0)));
            EXPECT_FALSE(region.contains(at(diagonal - 2, diagonal - 2)));
            EXPECT_TRUE(region.contains(at(diagonal + 2, diagonal + 2)));
            EXPECT_TRUE(region.contains(at(0, r)));
            EXPECT_TRUE(region.contains(at(r, 0)));
            EXPECT_TRUE(region.contains(QPoint(side ? right : left, top))); // square top corners
        }
        // What the two corners take is the area outside quarter circles, to within a pixel a row.
        long long area = 0;
        // The rectangles of a region do not overlap, so their areas can simply be added.
        for (const QRect& rect : region)
            area += static_cast<long long>(rect.width()) * rect.height();
        // A square corner loses 1 - π/4 of its area to the arc. For a radius of 14 the two corners
        // take about 84 pixels, and the tolerance is 14.
        const double cut = 2 * (1 - M_PI / 4) * c.radius * c.radius;
        EXPECT_NEAR(static_cast<double>(box.width()) * box.height() - static_cast<double>(area), cut, c.radius);
    }
    // A radius beyond the shape's height or half its width rounds no further than the shape allows.
    const QRegion flat = NotchPanel::shapeRegion(QRectF(0, 0, 40, 10), 30);
    EXPECT_EQ(flat.boundingRect(), QRect(0, 0, 40, 10));
    EXPECT_TRUE(flat.contains(QPoint(0, 0)));
    EXPECT_FALSE(flat.contains(QPoint(0, 9)));
    // A shape without width yields an empty region, whatever the radius.
    EXPECT_TRUE(NotchPanel::shapeRegion(QRectF(10, 0, 0, 32), 14).isEmpty());
    // No radius: the plain rectangle.
    EXPECT_EQ(NotchPanel::shapeRegion(QRectF(5, 0, 50, 20), 0), QRegion(5, 0, 50, 20));
}
