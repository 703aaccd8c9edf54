/*
 * Derives one sweep from the host's size: a 200-point host gives width 70, from -70 to 200.
 */
#include "Vocabulary/ChargeFlow.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix::app {

ChargeFlow::Band ChargeFlow::band(double hostWidth, double hostHeight) {
    // The negated tests also catch NaN, which compares false.
    if (!(hostWidth > 0) || !(hostHeight > 0) || !std::isfinite(hostWidth)) return {};
    double w = std::max(share * hostWidth, minimumWidth);
    return {w, -w, hostWidth};
}

} // namespace tavrix::app
