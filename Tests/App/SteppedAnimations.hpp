#pragma once

#include <QAnimationDriver>
#include <QCoreApplication>
#include <QVariantAnimation>

namespace tavrix::test {

/// Drives every Qt animation by a clock the test moves: while it lives, animations advance only in `step`, so
/// a test can look at a spring half-way without waiting on the wall clock (or being late under valgrind).
class SteppedAnimations : public QAnimationDriver {
public:
    SteppedAnimations() {
        install();
        // Qt lets the wall clock run while no animation does; one endless animation keeps time on this clock.
        keepAlive_.setStartValue(0.0);
        keepAlive_.setEndValue(1.0);
        keepAlive_.setDuration(1000);
        keepAlive_.setLoopCount(-1);
        keepAlive_.start();
    }
    ~SteppedAnimations() override {
        keepAlive_.stop();
        uninstall();
    }

    /// Moves the animation clock on by `ms` in frames of at most 16 ms, handling events between frames.
    void step(int ms) {
        while (ms > 0) {
            int frame = ms < 16 ? ms : 16;
            now_ += frame;
            ms -= frame;
            advance();
            QCoreApplication::processEvents();
        }
    }
    /// Qt counts from each start of the driver.
    qint64 elapsed() const override { return now_ - started_; }
    void start() override {
        started_ = now_;
        QAnimationDriver::start();
    }

private:
    qint64 now_ = 0;
    qint64 started_ = 0;
    QVariantAnimation keepAlive_;
};

} // namespace tavrix::test
