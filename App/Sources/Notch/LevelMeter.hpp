#pragma once

#include <array>
#include <functional>
#include <optional>

namespace tavrix::app {

/// The four bars of the now-playing wing: each tick turns the playing app's level into bar heights
/// (fractions of the wing's height, never below 0.18), with a little random jitter unless motion is
/// reduced. While saving energy every other tick is skipped and each change takes twice as long; that
/// state is read every 30 ticks.
class LevelMeter {
public:
    static constexpr double minimum = 0.18;
    static constexpr double tickSeconds = 1.0 / 6;
    static constexpr std::array<double, 4> weights{0.7, 1.0, 0.85, 0.6};

    /// `random`: a uniform number in [0, 1]; `savingEnergy`: the energy-saving state now.
    LevelMeter(std::function<double()> random, std::function<bool()> savingEnergy);

    /// One tick with the level now; the seconds the change animates over, or nothing for a skipped tick.
    std::optional<double> tick(double level, bool moving);

    const std::array<double, 4>& heights() const { return heights_; }
    /// A level as a loudness between 0 (−50 dB or quieter, or not a number) and 1 (−6 dB or louder).
    static double loudness(double level);

private:
    std::function<double()> random_;
    std::function<bool()> savingEnergy_;
    std::array<double, 4> heights_{minimum, minimum, minimum, minimum};
    long ticks_ = 0;
    bool onBattery_ = false;
};

} // namespace tavrix::app
