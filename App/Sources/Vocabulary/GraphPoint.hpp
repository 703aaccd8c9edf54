#pragma once

#include "TavrixKit/Support/Clock.hpp"

namespace tavrix::app {

/// One point of a graph series; series are in time order, oldest first.
struct GraphPoint {
    WallTime time{};
    double value = 0; ///< a fraction 0…1 once scaled
    bool operator==(const GraphPoint&) const = default;
};

} // namespace tavrix::app
