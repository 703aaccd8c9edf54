/*
 * Checks the notch's geometry, its change signal and its parsing of side settings on bare models.
 * Sizes are written as literals, so a change to the layout numbers has to be made here too.
 */
#include "Notch/NotchModel.hpp"

#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::app;

TEST(NotchModel, wingsAndShapes) {
    using S = NotchModel::Side;
    // While something plays, the right wing is 60 in each case and the left takes over a figure
    // from the right: none and stat give 90 on the left, none and icon give 36.
    struct Case {
        S left, right;
        int playing;
        bool gauges;
        double wing;
        double leftWing, rightWing;
    } cases[] = {
        {S::stat, S::stat, 0, true, 90, 90, 90},   {S::stat, S::stat, 1, true, 90, 58, 60},
        {S::stat, S::stat, 2, false, 90, 132, 60}, {S::none, S::stat, 1, true, 90, 90, 60},
        {S::stat, S::icon, 1, true, 44, 44, 60},   {S::icon, S::none, 1, true, 90, 36, 60},
        {S::none, S::icon, 1, true, 90, 36, 60},   {S::none, S::none, 1, true, 90, 0, 60},
        {S::icon, S::none, 0, true, 90, 36, 0},    {S::none, S::stat, 0, true, 44, 0, 44},
    };
    for (const auto& c : cases) {
        NotchModel m;
        m.setLeft(c.left);
        m.setRight(c.right);
        m.setPlayingCount(c.playing);
        m.setGauges(c.gauges);
        m.setWing(c.wing);
        EXPECT_EQ(m.leftWing(), c.leftWing) << int(c.left) << int(c.right) << c.playing;
        EXPECT_EQ(m.rightWing(), c.rightWing) << int(c.left) << int(c.right) << c.playing;
    }
    NotchModel fresh;
    // Two wings of 90 around a middle of 200 make 380; hiding the values leaves just the 200.
    EXPECT_EQ(fresh.shapeSize(), QSizeF(380, 32));
    fresh.setShowsValues(false);
    EXPECT_EQ(fresh.shapeSize(), QSizeF(200, 32));
    fresh.setMode(NotchModel::Mode::makeAlert({}));
    EXPECT_EQ(fresh.shapeSize(), QSizeF(480, 96));
    fresh.setMode(NotchModel::Mode::makeOpen());
    EXPECT_EQ(fresh.shapeSize(), QSizeF(620, 306));
    fresh.setPage(1);
    fresh.setNoDevices(true);
    EXPECT_EQ(fresh.shapeSize(), QSizeF(620, 164));
    // The page is still 1 with no devices, yet a detail brings the height back from 164 to 306.
    fresh.setDetail(NotchStat::gpu);
    EXPECT_EQ(fresh.shapeSize(), QSizeF(620, 306));
}

TEST(NotchModel, equalAssignmentsAreSilent) {
    NotchModel m;
    int changes = 0;
    QObject::connect(&m, &NotchModel::changed, [&] { ++changes; });
    SystemAlert a;
    a.title = "Hot";
    m.setMode(NotchModel::Mode::makeAlert(a));
    m.setMode(NotchModel::Mode::makeAlert(a));
    // These three repeat what a fresh model already holds, so the count stays at the one change
    // from the first alert.
    m.setWing(90);
    m.setDetail(std::nullopt);
    m.setSides(QStringLiteral("cpu"), QStringLiteral("gpu"));
    EXPECT_EQ(changes, 1);
    SystemAlert b = a;
    b.body = "other";
    m.setMode(NotchModel::Mode::makeAlert(b));
    EXPECT_EQ(changes, 2);
}

TEST(NotchModel, sidesFromTheirSettings) {
    EXPECT_EQ(NotchModel::side("icon"), NotchModel::Side::icon);
    EXPECT_EQ(NotchModel::side("temperature"), NotchModel::Side::stat);
    // Matching is exact and case-sensitive; an unknown word gives an empty side.
    for (const char* other : {"none", "", "Icon", "fan"})
        EXPECT_EQ(NotchModel::side(other), NotchModel::Side::none);
}
