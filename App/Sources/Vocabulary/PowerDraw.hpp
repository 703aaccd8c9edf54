#pragma once

#include "TavrixKit/Live/LiveSnapshot.hpp"

#include <optional>

namespace tavrix::app {

/// The machine's present power draw in watts, the one figure every surface shows: on battery power the
/// battery's discharge rate when it is above 0.1 W, else the system's power, else the battery's rate,
/// else absent.
std::optional<double> powerDraw(const LiveSnapshot& snapshot);

} // namespace tavrix::app
