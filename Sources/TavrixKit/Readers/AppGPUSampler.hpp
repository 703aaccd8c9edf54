#pragma once

#include "TavrixKit/Platform/GPUClients.hpp"
#include "TavrixKit/Support/Clock.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>

namespace tavrix {

/// Each process's share of GPU time since the previous call, from the cumulative GPU time the drivers keep per
/// client. Used from one context at a time.
class AppGPUSampler {
public:
    explicit AppGPUSampler(std::shared_ptr<platform::GPUClients> clients, const Clock& clock = SystemClock::shared());

    /// Share of GPU time per process since the previous call (1.0 = one GPU busy for the whole interval).
    /// Empty on the first call and when the clock did not advance; a process seen for the first time and a
    /// process whose time did not grow are left out.
    std::unordered_map<std::int32_t, double> sample();

    /// Cumulative GPU nanoseconds per process.
    static platform::GPUTimes readGPUTime(platform::GPUClients& clients);

private:
    struct Reading {
        platform::GPUTimes times;
        std::uint64_t at = 0; ///< monotonic time of the reading, nanoseconds
    };

    std::shared_ptr<platform::GPUClients> clients_;
    const Clock& clock_;
    std::optional<Reading> previous_;
};

} // namespace tavrix
