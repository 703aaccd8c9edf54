#include "Platform/WindowPlacement.hpp"

#include <gtest/gtest.h>

#include <optional>

using namespace tavrix::app;

// gtest finds it by the argument's namespace (the global one).
static void PrintTo(const QRect& r, std::ostream* os) {
    *os << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}

TEST(WindowPlacement, windowsOpenInsideTheFreeAreaAndShrinkNoFurtherThanTheirMinimum) {
    const QMargins titleBar(0, 32, 0, 0);
    const QMargins none;
    struct Case {
        const char* name;
        QSize wanted;
        QSize minimum;
        QRect area;
        QMargins frame;
        std::optional<QPoint> at;
        QRect expected;
    };
    const Case cases[] = {
        // The main window on a 1280×800 screen with a 30 px panel on top: as tall as the room, centred across.
        {"main, 1280x800 with a top panel",
         {1180, 820},
         {980, 640},
         {0, 30, 1280, 770},
         titleBar,
         {},
         {50, 62, 1180, 738}},
        {"main, a large screen", {1180, 820}, {980, 640}, {0, 0, 1920, 1080}, none, {}, {370, 130, 1180, 820}},
        // A dock on the left moves the centre with the area.
        {"main, a dock on the left", {1180, 820}, {980, 640}, {64, 0, 1216, 800}, none, {}, {82, 0, 1180, 800}},
        // The settings window on the Notch pane: 821 tall does not fit, it shortens.
        {"settings, a tall pane", {520, 821}, {520, 300}, {0, 0, 1280, 800}, titleBar, {}, {380, 32, 520, 768}},
        // A screen smaller than the minimum: the minimum, at the room's top left so the title bar shows.
        {"main, a screen below its minimum",
         {1180, 820},
         {980, 640},
         {0, 0, 1024, 600},
         titleBar,
         {},
         {0, 32, 1024, 640}},
        {"fixed onboarding, a small screen", {640, 580}, {640, 580}, {0, 0, 600, 500}, none, {}, {0, 0, 640, 580}},
        // The second screen of two.
        {"main, the right screen", {1180, 820}, {980, 640}, {1280, 0, 1920, 1050}, none, {}, {1650, 115, 1180, 820}},
        // A window on screen keeps its place while it fits, and moves back inside when it would not.
        {"kept", {520, 640}, {520, 300}, {0, 0, 1280, 800}, titleBar, QPoint(100, 100), {100, 100, 520, 640}},
        // It grows and shrinks downward: its top stays, and a pane taller than the room below it scrolls.
        {"kept, past the bottom right",
         {520, 640},
         {520, 300},
         {0, 0, 1280, 800},
         titleBar,
         QPoint(1000, 500),
         {760, 500, 520, 300}},
        {"kept, too low even for its minimum",
         {520, 640},
         {520, 300},
         {0, 0, 1280, 800},
         titleBar,
         QPoint(100, 600),
         {100, 500, 520, 300}},
        {"kept, shrunk", {520, 380}, {520, 300}, {0, 0, 1280, 800}, titleBar, QPoint(380, 120), {380, 120, 520, 380}},
        {"kept, title bar above the top",
         {520, 400},
         {520, 300},
         {0, 24, 1280, 776},
         titleBar,
         QPoint(10, 0),
         {10, 56, 520, 400}},
        {"kept, grown taller than the room",
         {520, 900},
         {520, 300},
         {0, 0, 1280, 800},
         titleBar,
         QPoint(300, 200),
         {300, 200, 520, 600}},
        // A degenerate area (no screen geometry) still gives a window of at least a pixel.
        {"empty area", {400, 300}, {0, 0}, {0, 0, 0, 0}, none, {}, {0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        const QRect placed = WindowPlacement::fit(c.wanted, c.minimum, c.area, c.frame, c.at);
        EXPECT_EQ(placed, c.expected) << c.name;
        const QRect withFrame = placed.marginsAdded(c.frame);
        const bool fitsAtAll = !c.area.isEmpty() &&
                               c.minimum.width() + c.frame.left() + c.frame.right() <= c.area.width() &&
                               c.minimum.height() + c.frame.top() + c.frame.bottom() <= c.area.height();
        if (fitsAtAll) EXPECT_TRUE(c.area.contains(withFrame)) << c.name;
        EXPECT_GE(placed.width(), c.minimum.width()) << c.name;
        EXPECT_GE(placed.height(), c.minimum.height()) << c.name;
    }
}
