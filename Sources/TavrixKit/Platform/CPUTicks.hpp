#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace tavrix::platform {

/// One logical core's cumulative tick counters. They wrap at 2^32, as the kernel's own counters do.
struct CoreTicks {
    std::uint32_t user = 0;
    std::uint32_t system = 0;
    std::uint32_t idle = 0;
    std::uint32_t nice = 0;

    bool operator==(const CoreTicks&) const = default;
};

/// Per-core tick counters and the load averages.
class CPUTicks {
public:
    virtual ~CPUTicks() = default;

    /// Every logical core's counters in the kernel's core order. Absent when they cannot be read;
    /// empty when the kernel lists no processor.
    virtual std::optional<std::vector<CoreTicks>> perCoreTicks() = 0;

    /// The 1-, 5- and 15-minute load averages; absent when they cannot be read.
    virtual std::optional<std::array<double, 3>> loadAverage() = 0;
};

/// The running system's tick counters (the Linux backend over "/").
CPUTicks& systemCPUTicks();

} // namespace tavrix::platform
