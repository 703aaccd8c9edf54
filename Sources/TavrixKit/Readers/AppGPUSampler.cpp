/*
 * Turns running GPU times per pid into shares of elapsed time, by comparing each reading with the
 * one kept from the previous call. The first call only sets that baseline and returns an empty
 * map. Every call replaces the baseline, even when the clock has not advanced.
 */
#include "TavrixKit/Readers/AppGPUSampler.hpp"

#include <chrono>
#include <utility>

namespace tavrix {

namespace {

std::uint64_t monotonicNanoseconds(const Clock& clock) {
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(clock.monotonicNow().time_since_epoch()).count();
    return ns > 0 ? static_cast<std::uint64_t>(ns) : 0;
}

} // namespace

AppGPUSampler::AppGPUSampler(std::shared_ptr<platform::GPUClients> clients, const Clock& clock)
    : clients_(std::move(clients)), clock_(clock) {}

platform::GPUTimes AppGPUSampler::readGPUTime(platform::GPUClients& clients) {
    return clients.gpuTime();
}

std::unordered_map<std::int32_t, double> AppGPUSampler::sample() {
    std::uint64_t now = monotonicNanoseconds(clock_);
    platform::GPUTimes times = clients_ ? readGPUTime(*clients_) : platform::GPUTimes{};

    std::unordered_map<std::int32_t, double> shares;
    if (previous_ && now > previous_->at) {
        double interval = static_cast<double>(now - previous_->at);
        for (const auto& [pid, time] : times) {
            auto before = previous_->times.find(pid);
            // A pid new to this reading is its own baseline, so it gets no share yet.
            std::uint64_t earlier = before != previous_->times.end() ? before->second : time;
            // Skips a time that fell, where the unsigned difference would wrap; 30 gained over 100
            // gives 0.3.
            if (time > earlier) shares[pid] = static_cast<double>(time - earlier) / interval;
        }
    }
    previous_ = Reading{std::move(times), now};
    return shares;
}

} // namespace tavrix
