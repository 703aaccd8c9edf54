// The sound router's thread: posted jobs and timers run there in order, a cancelled timer never runs, a job
// that throws leaves the thread running, and `sync` waits for its job.
#include "TavrixKit/Audio/AudioWorker.hpp"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

using namespace tavrix;
using namespace std::chrono_literals;

TEST(AudioWorker, runsJobsAndTimersOnItsThreadInOrder) {
    std::mutex mutex;
    std::string order;
    bool elsewhere = false;
    auto note = [&](char c) {
        std::lock_guard lock(mutex);
        order += c;
    };
    {
        AudioWorker worker("tavrix.test");
        const auto caller = std::this_thread::get_id();
        std::promise<void> last;
        worker.after(Seconds(0.06), [&] {
            note('c');
            last.set_value();
        });
        const auto cancelled = worker.after(Seconds(0.03), [&] { note('x'); });
        worker.after(Seconds(0.02), [&] { note('b'); });
        worker.cancel(cancelled);
        worker.post([] { throw std::runtime_error("a failing job"); });
        worker.post([&] {
            note('a');
            elsewhere = std::this_thread::get_id() != caller && worker.isWorkerThread();
        });
        ASSERT_EQ(last.get_future().wait_for(5s), std::future_status::ready);
        worker.sync([&] { note('d'); });
        EXPECT_EQ(order, "abcd");
        worker.stop();
        worker.post([&] { note('z'); }); // after the stop: dropped
        worker.sync([&] { note('z'); });
    }
    EXPECT_EQ(order, "abcd");
    EXPECT_TRUE(elsewhere);
}
