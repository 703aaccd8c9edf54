#pragma once

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>

namespace tavrix {

/// One thread that runs posted jobs one at a time, in the order they were posted. Stopping (or destroying)
/// runs the jobs already posted, then joins; jobs posted after that are dropped. A posted job that throws is
/// reported on standard error and the thread goes on with the next one.
class SerialWorker {
public:
    SerialWorker() : thread_([this] { run(); }) {}
    /// A worker whose thread carries the last component of `label` as its name (at most 15 characters).
    explicit SerialWorker(std::string_view label) : SerialWorker() {
        std::string name(label.substr(label.rfind('.') + 1).substr(0, 15));
        pthread_setname_np(thread_.native_handle(), name.c_str());
        std::lock_guard lock(mutex_);
        label_ = label;
    }
    ~SerialWorker() { stop(); }
    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;

    void post(std::function<void()> job) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
            jobs_.push_back(std::move(job));
        }
        wake_.notify_one();
    }

    /// Posts `job`; the future carries its result (or its exception).
    template <class F> auto submit(F job) -> std::future<std::invoke_result_t<F>> {
        auto task = std::make_shared<std::packaged_task<std::invoke_result_t<F>()>>(std::move(job));
        auto future = task->get_future();
        post([task] { (*task)(); });
        return future;
    }

    /// Runs `job` on the worker and waits for it; does nothing once the worker is stopped.
    void sync(const std::function<void()>& job) {
        auto done = submit([&job] { job(); });
        try {
            done.get();
        } catch (const std::future_error&) {
            // Dropped: the worker had stopped.
        }
    }

    /// Runs every job already posted, then ends the thread.
    void stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        if (thread_.joinable()) thread_.join();
    }

private:
    void run() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
                if (jobs_.empty()) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            // A job that throws (a caller's callback) must not take the thread down, nor fail unseen.
            try {
                job();
            } catch (const std::exception& e) {
                report(e.what());
            } catch (...) {
                report("an exception that is not a std::exception");
            }
        }
    }

    void report(const char* what) {
        std::string label;
        {
            std::lock_guard lock(mutex_);
            label = label_.empty() ? std::string("worker") : label_;
        }
        std::fprintf(stderr, "Tavrix: a job on %s failed: %s\n", label.c_str(), what);
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::string label_; // under mutex_: set once the thread already runs
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::thread thread_; // last: starts once the members above exist
};

} // namespace tavrix
