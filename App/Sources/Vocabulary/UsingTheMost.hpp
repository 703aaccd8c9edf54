#pragma once

#include "TavrixKit/Live/LiveSnapshot.hpp"

#include <vector>

namespace tavrix::app {

/// The apps ranked by the larger of their share of the processor and of the memory, highest first; equal
/// scores keep the snapshot's order. Apps under "/System/Library/" are left out.
std::vector<AppUsage> usingTheMost(const LiveSnapshot& snapshot);

} // namespace tavrix::app
