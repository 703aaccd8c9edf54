/*
 * Turns a sound level into bar heights, with random jitter while moving and at half the rate when
 * saving energy.
 */
#include "Notch/LevelMeter.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix::app {

LevelMeter::LevelMeter(std::function<double()> random, std::function<bool()> savingEnergy)
    : random_(std::move(random)), savingEnergy_(std::move(savingEnergy)) {}

double LevelMeter::loudness(double level) {
    if (!(level == level)) return 0; // not a number
    // Maps decibels to 0 to 1, from -50 dB up to -6 dB; a level of 0.1 is -20 dB and gives about
    // 0.68. The floor keeps the logarithm finite at zero.
    const double n = (20 * std::log10(std::max(level, 0.00001)) + 50) / 44;
    if (!(n > 0)) return 0;
    return std::min(1.0, n);
}

std::optional<double> LevelMeter::tick(double level, bool moving) {
    ++ticks_;
    // The energy state is asked for once in 30 ticks and kept in between.
    if (ticks_ % 30 == 1) onBattery_ = savingEnergy_ && savingEnergy_();
    if (onBattery_ && ticks_ % 2 == 0) return std::nullopt;
    const double duration = onBattery_ ? 1.0 / 3 : 1.0 / 6;
    const double n = loudness(level);
    for (std::size_t i = 0; i < heights_.size(); ++i) {
        const double jitter = moving && random_ ? 0.75 + 0.4 * std::clamp(random_(), 0.0, 1.0) : 1.0;
        const double h = std::min(1.0, jitter * n * weights[i]);
        heights_[i] = std::max(h, minimum);
    }
    return duration;
}

} // namespace tavrix::app
