#pragma once

#include <cstdint>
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

} // namespace tavrix
