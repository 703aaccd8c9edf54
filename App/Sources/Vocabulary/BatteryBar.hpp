#pragma once

#include "TavrixKit/Readers/PowerReader.hpp"

namespace tavrix::app {

/// The rules of the battery gauge.
struct BatteryBar {
    enum class Level { good, warning, danger };

    /// Charging is good at any charge; otherwise below 16 % is danger, 16 to 30 % warning, 31 % up good.
    static Level level(const BatterySnapshot& battery);
    /// Charging or on external power: the gauge shows the bolt and the moving band.
    static bool plugged(const BatterySnapshot& battery);
    /// The filled share of the gauge: the percent over 100, clamped to 0…1.
    static double fill(const BatterySnapshot& battery);
    /// The level's colour name in the theme ("good", "warning", "danger").
    static const char* levelName(Level level);
};

} // namespace tavrix::app
