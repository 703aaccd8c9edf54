/*
 * Runs a BoottimeScheduler for real and checks that jobs run in due order without the cancelled
 * one, and that its clock agrees with the kernel's CLOCK_BOOTTIME. The ordering test lets each job
 * append a letter to one string and turns the Qt event loop through spinUntil until four letters
 * are there.
 */
#include "Platform/BoottimeScheduler.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <string>

namespace tavrix::app {
namespace {

void spinUntil(const std::function<bool()>& done, int limitMs = 2000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
}

TEST(BoottimeScheduler, runsJobsInDueOrderAndSkipsCancelledOnes) {
    BoottimeScheduler scheduler;
    std::string order;
    const MonoTime start = scheduler.now();
    scheduler.after(Seconds(0.06), [&] { order += "c"; });
    scheduler.after(Seconds(0.02), [&] { order += "a"; });
    const auto dropped = scheduler.after(Seconds(0.03), [&] { order += "x"; });
    // Due at once, it schedules b some 40 ms later, between a at 20 ms and c at 60 ms, hence
    // "0abc".
    scheduler.after(Seconds(0), [&] {
        order += "0";
        scheduler.after(Seconds(0.04), [&] { order += "b"; });
    });
    scheduler.cancel(dropped);
    scheduler.cancel(dropped); // harmless the second time

    // Had x run, the fourth letter would come early and the string would read "0axb".
    spinUntil([&] { return order.size() == 4; });
    EXPECT_EQ(order, "0abc");
    EXPECT_GE(scheduler.now() - start, std::chrono::milliseconds(60));
}

TEST(BoottimeScheduler, clockFollowsBoottime) {
    timespec ts{};
    ::clock_gettime(CLOCK_BOOTTIME, &ts);
    const auto boottime = std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
    const auto reading = BoottimeScheduler::boottimeNow().time_since_epoch();
    EXPECT_LT(std::chrono::abs(reading - boottime), std::chrono::milliseconds(100));
}

} // namespace
} // namespace tavrix::app
