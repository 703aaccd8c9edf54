#include "Vocabulary/PowerDraw.hpp"

#include <cmath>

namespace tavrix::app {

std::optional<double> powerDraw(const LiveSnapshot& snapshot) {
    const auto& battery = snapshot.battery;
    // The battery's rate is signed by direction (charging or discharging); only its size counts here.
    if (battery && !battery->onExternalPower && battery->watts && std::fabs(*battery->watts) > 0.1)
        return std::fabs(*battery->watts);
    if (snapshot.systemWatts) return snapshot.systemWatts;
    if (battery && battery->watts) return std::fabs(*battery->watts);
    return std::nullopt;
}

} // namespace tavrix::app
