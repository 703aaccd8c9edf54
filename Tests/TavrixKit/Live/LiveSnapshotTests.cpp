/*
 * These tests pin the value rules of the snapshot types: default fields, equality that looks into
 * children, exact raw strings, and memory arithmetic that stays at or above zero.
 */
#include "TavrixKit/Live/LiveSnapshot.hpp"

#include <gtest/gtest.h>

using namespace tavrix;

TEST(AppUsage, initialiserLeavesEveryOtherFieldAtItsDefault) {
    AppUsage u({AppIdentity::Kind::app, "/usr/share/applications/x.desktop"}, "X", "/usr/share/applications/x.desktop",
               0.5, 1024, 2);
    EXPECT_EQ(u.id(), "/usr/share/applications/x.desktop");
    EXPECT_EQ(u.diskReadRate, 0);
    EXPECT_FALSE(u.gpu || u.watts || u.flag || u.note || u.cpuAverage || u.memoryChange || u.memoryShare);
    EXPECT_TRUE(u.children.empty());
}

TEST(AppUsage, rowsDifferingOnlyInAChildAreUnequal) {
    AppUsage a({AppIdentity::Kind::tool, "t"}, "t", std::nullopt, 1, 1, 2);
    AppUsage b = a;
    a.children.push_back(AppUsage({AppIdentity::Kind::tool, "t|p"}, "p × 2", std::nullopt, 1, 1, 2));
    b.children.push_back(AppUsage({AppIdentity::Kind::tool, "t|p"}, "p × 2", std::nullopt, 1, 2, 2));
    // The children differ only in memory, 1 against 2, so equality has to compare the nested rows
    // and not just ids or counts.
    EXPECT_NE(a, b);
    b.children[0].memory = 1;
    EXPECT_EQ(a, b);
}

TEST(ConnectionKind, rawValuesAndTitles) {
    EXPECT_EQ(title(ConnectionKind::cellular), "Hotspot");
    EXPECT_EQ(rawValue(ConnectionKind::offline), "offline");
    EXPECT_EQ(connectionKind("wired"), ConnectionKind::wired);
    EXPECT_EQ(connectionKind("Wired"), std::nullopt);
}

TEST(MemorySnapshot, freeNeverWraps) {
    MemorySnapshot m;
    m.total = 100;
    m.app = 60;
    m.wired = 20;
    m.cached = 30;
    // The parts add up to 60 + 20 + 30 = 110, over the total of 100, so a plain unsigned
    // subtraction would wrap to a huge number.
    EXPECT_EQ(m.free(), 0u);
    EXPECT_EQ(m.available(), 30u);
}
