/*
 * Checks the conversions between seconds counted from 1970 and from 2001, and that advancing a
 * virtual clock moves wall and monotonic time together.
 */
#include "Support/VirtualClock.hpp"

#include <gtest/gtest.h>

using namespace tavrix;

TEST(Clock, referenceDateIsFirstOfJanuary2001) {
    EXPECT_DOUBLE_EQ(secondsSinceReferenceDate(wallTimeFromSeconds1970(978307200.0)), 0.0);
    EXPECT_DOUBLE_EQ(secondsSince1970(wallTimeFromReferenceDate(60.5)), 978307260.5);
}

TEST(Clock, virtualClockMovesBothClocksAndWallAlone) {
    test::VirtualClock clock(1000.0);
    auto mono = clock.monotonicNow();
    clock.advance(2.5);
    EXPECT_DOUBLE_EQ(secondsSince1970(clock.now()), 1002.5);
    EXPECT_EQ(clock.monotonicNow() - mono, std::chrono::milliseconds(2500));
    // Setting the wall back to 10 must leave the monotonic reading 2.5 s past its start.
    clock.setWall(10.0);
    EXPECT_EQ(clock.monotonicNow() - mono, std::chrono::milliseconds(2500));
}
