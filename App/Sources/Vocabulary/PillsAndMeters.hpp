#pragma once

#include "Vocabulary/Metric.hpp"
#include "Vocabulary/Palette.hpp"

namespace tavrix::app {

/// The colours of a status pill by tone.
struct PillColors {
    AdaptiveColor foreground;
    AdaptiveColor background;
};
PillColors pillColors(Metric::Tone tone);

/// The filled width of a usage bar: the bar's width × the fraction clamped to 0…1, never below 3 points.
double meterFillWidth(double barWidth, double fraction);

} // namespace tavrix::app
