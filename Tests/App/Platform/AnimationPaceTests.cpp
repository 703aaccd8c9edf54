#include "Platform/AnimationPace.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QVariantAnimation>

using tavrix::app::AnimationPace;
using tavrix::app::drawsOnCpu;
using tavrix::app::paceAnimations;

TEST(AnimationPace, onlyTheSoftwareSceneGraphIsPaced) {
    struct Case {
        bool softwareChosen;
        const char* quickBackend;
        bool expected;
    };
    const Case cases[] = {
        {true, "", true},          // picked for a machine without a GPU
        {false, "software", true}, // named by the user
        {false, " softwarecontext ", true},
        {false, "", false}, // a GPU: Qt's own driver
        {false, "rhi", false},
        {false, "Software", false}, // Qt reads the name as written
    };
    for (const auto& c : cases)
        EXPECT_EQ(drawsOnCpu(c.softwareChosen, QString::fromUtf8(c.quickBackend)), c.expected)
            << c.softwareChosen << " / " << c.quickBackend;
}

TEST(AnimationPace, anAnimationTakesOneFramePerIntervalAndStillEndsOnItsValue) {
    AnimationPace pace(AnimationPace::cpuInterval);
    pace.install();
    QVariantAnimation animation;
    animation.setStartValue(0.0);
    animation.setEndValue(1.0);
    animation.setDuration(330);
    int frames = 0;
    QObject::connect(&animation, &QVariantAnimation::valueChanged, [&] { ++frames; });
    QEventLoop loop;
    QObject::connect(&animation, &QAbstractAnimation::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(10'000, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    animation.start();
    loop.exec();
    pace.uninstall();

    EXPECT_EQ(animation.state(), QAbstractAnimation::Stopped);
    EXPECT_DOUBLE_EQ(animation.currentValue().toDouble(), 1.0);
    EXPECT_GE(clock.elapsed(), 330 - AnimationPace::cpuInterval);
    // At the screen's rate this is some 20 frames; at the pace at most one per interval, the first and the
    // last (a slow machine only makes them fewer).
    EXPECT_LE(frames, 330 / AnimationPace::cpuInterval + 2);
    EXPECT_GE(frames, 2);
}

TEST(AnimationPace, theApplicationsPaceHandsBackToQtWhenTheEventLoopEnds) {
    paceAnimations(true);
    auto* pace = QCoreApplication::instance()->findChild<AnimationPace*>();
    ASSERT_TRUE(pace);
    QVariantAnimation animation;
    animation.setStartValue(0.0);
    animation.setEndValue(1.0);
    animation.setDuration(60'000);
    animation.start();
    auto pump = [](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    };
    pump(100);
    ASSERT_TRUE(pace->isRunning());

    // Handing back restarts Qt's own timer; left to the application's teardown, there is no loop for it.
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();
    EXPECT_FALSE(pace->isRunning());
    const int before = animation.currentTime();
    pump(100);
    EXPECT_GT(animation.currentTime(), before); // Qt's own driver carries the animation on
    animation.stop();
}
