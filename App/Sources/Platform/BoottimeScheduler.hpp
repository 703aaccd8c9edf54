#pragma once

#include "TavrixKit/Support/Scheduler.hpp"

#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <utility>

class QSocketNotifier;

namespace tavrix::app {

/// The app's main-thread scheduler. Its clock is CLOCK_BOOTTIME, which keeps counting while the computer
/// sleeps and never moves back when the wall clock is set; one CLOCK_BOOTTIME timerfd, armed for the earliest
/// job and watched by a socket notifier, wakes the event loop. Jobs run on the thread that created the
/// scheduler, in the order of their due times (jobs due at the same instant in the order they were set).
/// Without a timerfd (it could not be created) Qt timers wake it instead; jobs still run by the continuous
/// clock, only possibly late after a suspend.
class BoottimeScheduler final : public QObject, public Scheduler {
    Q_OBJECT
public:
    explicit BoottimeScheduler(QObject* parent = nullptr);
    ~BoottimeScheduler() override;

    /// One scheduler for the app's main thread, created on first use there.
    static BoottimeScheduler& shared();

    MonoTime now() const override;
    TimerId after(Seconds delay, std::function<void()> job) override;
    void cancel(TimerId id) override;

    /// The continuous clock's reading as a time point (CLOCK_BOOTTIME since boot).
    static MonoTime boottimeNow();

private:
    void runDue();
    void arm();

    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    TimerId lastId_ = 0;
    bool running_ = false;
    std::map<std::pair<MonoTime, TimerId>, std::function<void()>> jobs_;
};

} // namespace tavrix::app
