/*
 * Turns a status tone into pill colours and a usage fraction into a drawn bar width.
 */
#include "Vocabulary/PillsAndMeters.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix::app {

PillColors pillColors(Metric::Tone tone) {
    switch (tone) {
    case Metric::Tone::good:
        return {Palette::pillGoodForeground, Palette::pillGoodBackground};
    case Metric::Tone::warning:
        return {Palette::pillWarningForeground, Palette::pillWarningBackground};
    case Metric::Tone::neutral:
        break;
    }
    return {Color::secondary, Palette::pillNeutralBackground};
}

double meterFillWidth(double barWidth, double fraction) {
    double clamped = std::isnan(fraction) ? 0 : std::clamp(fraction, 0.0, 1.0);
    // The minimum applies last: a 200-point bar at 0.01 gives 2, drawn as 3, even for a zero
    // fraction.
    return std::max(3.0, barWidth * clamped);
}

} // namespace tavrix::app
