/*
 * Keeps jobs in a map sorted by due time and id, and wakes the event loop for the first of them.
 * Setting or cancelling a job re-arms the wake-up; when it comes, runDue() runs what is due and
 * arms again for the rest. While a pass is running, arm() does nothing, since the pass arms once
 * at its end.
 */
#include "BoottimeScheduler.hpp"

#include <QSocketNotifier>
#include <QTimer>

#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace tavrix::app {

namespace {

timespec toTimespec(MonoTime t) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
    timespec ts{};
    if (ns <= 0) {
        ts.tv_nsec = 1; // an all-zero value would disarm the timer
        return ts;
    }
    ts.tv_sec = time_t(ns / 1'000'000'000);
    ts.tv_nsec = long(ns % 1'000'000'000);
    return ts;
}

} // namespace

BoottimeScheduler::BoottimeScheduler(QObject* parent) : QObject(parent) {
    fd_ = ::timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd_ >= 0) {
        notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, [this] {
            std::uint64_t expirations = 0;
            // The read clears the timer's readiness; otherwise the notifier would keep firing. Its
            // count is not needed, as runDue() compares due times itself.
            while (::read(fd_, &expirations, sizeof expirations) < 0 && errno == EINTR) {
            }
            runDue();
        });
    }
}

BoottimeScheduler::~BoottimeScheduler() {
    // Disabled before the close, so the notifier does not watch a descriptor that is gone.
    if (notifier_) notifier_->setEnabled(false);
    if (fd_ >= 0) ::close(fd_);
}

BoottimeScheduler& BoottimeScheduler::shared() {
    // Never deleted, so it stays usable while other static objects are destroyed at exit.
    static auto* scheduler = new BoottimeScheduler();
    return *scheduler;
}

MonoTime BoottimeScheduler::boottimeNow() {
    timespec ts{};
    ::clock_gettime(CLOCK_BOOTTIME, &ts);
    return MonoTime{} + std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

MonoTime BoottimeScheduler::now() const {
    return boottimeNow();
}

Scheduler::TimerId BoottimeScheduler::after(Seconds delay, std::function<void()> job) {
    // A negative delay counts as zero. Outside a running pass even such a job waits for the event
    // loop and does not run inside this call.
    const auto wait =
        delay.count() > 0 ? std::chrono::duration_cast<MonoTime::duration>(delay) : MonoTime::duration::zero();
    const TimerId id = ++lastId_;
    jobs_.emplace(std::make_pair(boottimeNow() + wait, id), std::move(job));
    arm();
    return id;
}

void BoottimeScheduler::cancel(TimerId id) {
    // A linear search, because the map is ordered by time and not by id. An id that is unknown, or
    // whose job has begun, matches nothing.
    for (auto it = jobs_.begin(); it != jobs_.end(); ++it) {
        if (it->first.second == id) {
            jobs_.erase(it);
            arm();
            return;
        }
    }
}

void BoottimeScheduler::runDue() {
    if (running_) return; // a job that spins an event loop; the outer pass finishes the rest
    running_ = true;
    // Jobs set during this pass with no delay run in it too; time is read again after each job.
    while (!jobs_.empty() && jobs_.begin()->first.first <= boottimeNow()) {
        // Taken out of the map before the call, so the job can set or cancel others freely while
        // its own function stays alive in the node.
        auto node = jobs_.extract(jobs_.begin());
        node.mapped()();
    }
    running_ = false;
    arm();
}

void BoottimeScheduler::arm() {
    if (running_) return;
    if (fd_ < 0) {
        if (!jobs_.empty()) {
            const auto wait = jobs_.begin()->first.first - boottimeNow();
            // Rounded up so that Qt's timer does not fire before the job is due: 0.4 ms becomes 1.
            // Waits are capped at 2^30 ms, about 12 days; a wake-up that comes too early finds
            // nothing due and arms again.
            const auto ms = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
            QTimer::singleShot(int(std::max<long long>(0, std::min<long long>(ms, 1 << 30))), this,
                               [this] { runDue(); });
        }
        return;
    }
    // Left at zero when no jobs remain, which disarms the timer. The time is absolute, so one
    // already past fires at once.
    itimerspec spec{};
    if (!jobs_.empty()) spec.it_value = toTimespec(jobs_.begin()->first.first);
    ::timerfd_settime(fd_, TFD_TIMER_ABSTIME, &spec, nullptr);
}

} // namespace tavrix::app
