#pragma once

#include "TavrixKit/Live/LiveSnapshot.hpp"
#include "Vocabulary/Format.hpp"

#include <cstdint>
#include <string>

namespace tavrix::app {

/// The one-line diagnosis at the foot of a page: a headline and the sentence that explains it.
struct PageInsight {
    std::string headline; ///< never empty
    std::string detail;   ///< may be empty

    bool operator==(const PageInsight&) const = default;

    /// The diagnosis of each metric page for one snapshot. Pure: no state, no failure.
    static PageInsight cpu(const LiveSnapshot& snapshot, DisplayUnits units = {});
    static PageInsight memory(const LiveSnapshot& snapshot);
    static PageInsight gpu(const LiveSnapshot& snapshot);
    static PageInsight power(const LiveSnapshot& snapshot);
    static PageInsight disk(const LiveSnapshot& snapshot, DisplayUnits units = {});
    static PageInsight network(const LiveSnapshot& snapshot, DisplayUnits units = {});
};

/// A fraction as a whole percentage number ("42"), "–" when it is absent or not finite.
std::string percentNumber(std::optional<double> fraction);

/// The extra minutes the battery would last without an app drawing `appWatts` of `drawWatts`, given
/// `minutesToEmpty`: appWatts × minutes ÷ (draw − appWatts), truncated and saturated to the 64-bit range.
/// Absent when the rest of the draw is below 0.1 W or the result is not finite.
std::optional<std::int64_t> batteryGainMinutes(double appWatts, double drawWatts, std::int64_t minutesToEmpty);

} // namespace tavrix::app
