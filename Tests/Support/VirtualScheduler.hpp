#pragma once

#include "TavrixKit/Support/Scheduler.hpp"

#include <map>
#include <utility>

namespace tavrix::test {

/// A scheduler on a virtual clock: nothing runs until the test advances it. Timers due at the same instant
/// run in the order they were set.
class VirtualScheduler final : public Scheduler {
public:
    MonoTime now() const override { return now_; }

    TimerId after(Seconds delay, std::function<void()> job) override {
        auto at = now_ + std::chrono::duration_cast<MonoTime::duration>(delay.count() > 0 ? delay : Seconds(0));
        TimerId id = ++lastId_;
        timers_.emplace(std::make_pair(at, id), std::move(job));
        return id;
    }

    void cancel(TimerId id) override {
        for (auto it = timers_.begin(); it != timers_.end(); ++it) {
            if (it->first.second == id) {
                timers_.erase(it);
                return;
            }
        }
    }

    /// Moves time on by `s`, running every timer that falls due on the way (also ones those timers set).
    void advance(Seconds s) {
        const MonoTime end = now_ + std::chrono::duration_cast<MonoTime::duration>(s);
        while (!timers_.empty() && timers_.begin()->first.first <= end) {
            auto node = timers_.extract(timers_.begin());
            now_ = node.key().first;
            node.mapped()();
        }
        now_ = end;
    }
    void advance(double seconds) { advance(Seconds(seconds)); }

    /// Runs whatever is due now.
    void runDue() { advance(Seconds(0)); }

    std::size_t pending() const { return timers_.size(); }

private:
    MonoTime now_ = MonoTime{} + std::chrono::hours(1);
    TimerId lastId_ = 0;
    std::map<std::pair<MonoTime, TimerId>, std::function<void()>> timers_;
};

} // namespace tavrix::test
