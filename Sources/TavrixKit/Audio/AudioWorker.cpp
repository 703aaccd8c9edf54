#include "TavrixKit/Audio/AudioWorker.hpp"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <future>
#include <pthread.h>
#include <time.h>

namespace tavrix {

AudioWorker::AudioWorker(std::string_view name) : name_(name), thread_([this] { run(); }) {
    std::string label(name.substr(name.rfind('.') + 1).substr(0, 15));
    pthread_setname_np(thread_.native_handle(), label.c_str());
}

AudioWorker::~AudioWorker() {
    stop();
}

void AudioWorker::post(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void AudioWorker::sync(const std::function<void()>& job) {
    if (isWorkerThread()) {
        runGuarded(job);
        return;
    }
    auto done = std::make_shared<std::promise<void>>();
    auto finished = done->get_future();
    // Only the job holds the promise: a job dropped after the stop breaks it, and the wait ends.
    post([this, &job, done = std::move(done)] {
        runGuarded(job);
        done->set_value();
    });
    // A job posted after the stop is dropped with its promise, which then reports a broken promise.
    try {
        finished.get();
    } catch (const std::future_error&) {
    }
}

void AudioWorker::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable() && !isWorkerThread()) thread_.join();
}

MonoTime AudioWorker::now() const {
    timespec ts{};
    ::clock_gettime(CLOCK_BOOTTIME, &ts);
    return MonoTime(std::chrono::duration_cast<MonoTime::duration>(std::chrono::seconds(ts.tv_sec) +
                                                                   std::chrono::nanoseconds(ts.tv_nsec)));
}

Scheduler::TimerId AudioWorker::after(Seconds delay, std::function<void()> job) {
    const auto at =
        now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::max(delay, Seconds(0)));
    TimerId id;
    {
        std::lock_guard lock(mutex_);
        id = ++nextTimer_;
        timers_.emplace(id, std::move(job));
        due_.emplace(at, id);
    }
    wake_.notify_one();
    return id;
}

void AudioWorker::cancel(TimerId id) {
    std::lock_guard lock(mutex_);
    timers_.erase(id); // its entry in `due_` finds nothing when it comes up
}

void AudioWorker::runGuarded(const std::function<void()>& job) {
    try {
        job();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Tavrix: a job on %s failed: %s\n", name_.c_str(), e.what());
    } catch (...) {
        std::fprintf(stderr, "Tavrix: a job on %s failed\n", name_.c_str());
    }
}

void AudioWorker::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (!jobs_.empty()) {
            auto job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            runGuarded(job);
            job = nullptr; // what it holds goes before the lock is taken again
            lock.lock();
            continue;
        }
        if (stopping_) {
            timers_.clear();
            due_.clear();
            return;
        }
        if (!due_.empty() && due_.begin()->first <= now()) {
            const TimerId id = due_.begin()->second;
            due_.erase(due_.begin());
            auto timer = timers_.find(id);
            if (timer == timers_.end()) continue;
            auto job = std::move(timer->second);
            timers_.erase(timer);
            lock.unlock();
            runGuarded(job);
            job = nullptr;
            lock.lock();
            continue;
        }
        if (due_.empty()) {
            wake_.wait(lock);
        } else {
            // The wait itself does not count a suspend: woken at least every few seconds, a timer that fell
            // due meanwhile runs soon after the machine wakes.
            const auto left =
                std::min<std::chrono::steady_clock::duration>(due_.begin()->first - now(), std::chrono::seconds(5));
            wake_.wait_for(lock, left);
        }
    }
}

} // namespace tavrix
