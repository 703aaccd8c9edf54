#pragma once

#include "TavrixKit/Support/Scheduler.hpp"

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace tavrix {

/// One thread for work that may wait on the sound server: posted jobs run one at a time in the order they
/// were posted, and it is the `Scheduler` of whatever runs there (its timers run on the same thread, between
/// jobs). Its clock is the continuous clock (CLOCK_BOOTTIME, counting through a suspend). A job that throws is reported
/// on standard error and the thread goes on. Stopping (or destroying) runs the jobs already posted, drops the timers,
/// then joins; later posts are dropped.
class AudioWorker final : public Scheduler {
public:
    explicit AudioWorker(std::string_view name = "tavrix.sound");
    ~AudioWorker() override;
    AudioWorker(const AudioWorker&) = delete;
    AudioWorker& operator=(const AudioWorker&) = delete;

    void post(std::function<void()> job);
    /// Runs `job` on the worker and waits for it (at once when called on the worker); does nothing once the
    /// worker is stopped.
    void sync(const std::function<void()>& job);
    void stop();
    bool isWorkerThread() const { return std::this_thread::get_id() == thread_.get_id(); }

    MonoTime now() const override;
    TimerId after(Seconds delay, std::function<void()> job) override;
    void cancel(TimerId id) override;

private:
    void run();
    void runGuarded(const std::function<void()>& job);

    std::string name_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::multimap<MonoTime, TimerId> due_;
    std::map<TimerId, std::function<void()>> timers_;
    TimerId nextTimer_ = 0;
    bool stopping_ = false;
    std::thread thread_; // last: starts once the members above exist
};

} // namespace tavrix
