#pragma once

#include "TavrixKit/Platform/CPUTicks.hpp"
#include "TavrixKit/Platform/SystemValues.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace tavrix {

/// CPU load since the previous reading, as fractions of all cores' ticks.
struct CPUSnapshot {
    struct LoadAverage {
        double one = 0;
        double five = 0;
        double fifteen = 0;
        bool operator==(const LoadAverage&) const = default;
    };

    double user = 0;             ///< user + nice, 0…1
    double system = 0;           ///< system, 0…1
    double idle = 0;             ///< idle, 0…1
    std::vector<double> perCore; ///< busy ÷ all ticks per logical core, kernel order
    LoadAverage loadAverage;
    std::int64_t performanceCores = 0;
    std::int64_t efficiencyCores = 0;

    /// The machine's CPU load as a fraction of all cores together.
    double total() const { return user + system; }

    bool operator==(const CPUSnapshot&) const = default;
};

/// Turns the cumulative per-core tick counters into the shares of time since the previous call.
/// Not safe for concurrent calls: its owner calls it from one context at a time.
class CPUSampler {
public:
    explicit CPUSampler(platform::CPUTicks& ticks = platform::systemCPUTicks(),
                        platform::SystemValues& values = platform::systemValues());

    /// One reading covering the time since the previous call (since boot on the first call, or after the
    /// number of cores changed). Absent when the counters cannot be read (the previous reading is kept) or
    /// when no tick elapsed on any core (the new reading replaces the previous one).
    std::optional<CPUSnapshot> sample();

private:
    platform::CPUTicks& ticks_;
    platform::SystemValues& values_;
    std::vector<platform::CoreTicks> previous_;
};

} // namespace tavrix
