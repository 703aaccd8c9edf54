/*
 * Reads a battery snapshot into the gauge's level, plugged flag and filled share; nothing is
 * stored between calls.
 */
#include "Vocabulary/BatteryBar.hpp"

#include <algorithm>

namespace tavrix::app {

BatteryBar::Level BatteryBar::level(const BatterySnapshot& battery) {
    // Charging is tested first: 5 % while charging is good, but 5 % on external power without
    // charging is danger.
    if (battery.isCharging) return Level::good;
    if (battery.percent < 16) return Level::danger;
    if (battery.percent <= 30) return Level::warning;
    return Level::good;
}

bool BatteryBar::plugged(const BatterySnapshot& battery) {
    return battery.isCharging || battery.onExternalPower;
}

double BatteryBar::fill(const BatterySnapshot& battery) {
    return std::clamp(static_cast<double>(battery.percent) / 100.0, 0.0, 1.0);
}

const char* BatteryBar::levelName(Level level) {
    switch (level) {
    case Level::good:
        return "good";
    case Level::warning:
        return "warning";
    case Level::danger:
        return "danger";
    }
    return "good";
}

} // namespace tavrix::app
