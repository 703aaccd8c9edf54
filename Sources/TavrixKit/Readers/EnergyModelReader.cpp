/*
 * Turns running energy totals into watts: each channel's rise in joules since the previous reading
 * is divided by the time between the two. sample() fetches the channels, scales them with
 * energyUnitScale and compares them with previous_, which the new reading then replaces.
 * ComponentPower picks channels out of the result by exact name. Since sample() changes previous_
 * without a lock, calls on one reader must not overlap.
 */
#include "TavrixKit/Readers/EnergyModelReader.hpp"

#include "TavrixKit/Platform/EnergyReport.hpp"

namespace tavrix {

template <class Pick> std::optional<double> ComponentPower::sum(Pick pick) const {
    // The total stays empty until a name matches; 2.0 W for "GPU" and 0.5 W for "GPU Energy" give
    // 2.5. A channel whose counter did not rise has no entry in watts, so an idle component also
    // reads as absent.
    std::optional<double> total;
    for (const auto& [name, w] : watts)
        if (pick(name)) total = total.value_or(0) + w;
    return total;
}

std::optional<double> ComponentPower::cpu() const {
    return sum([](const std::string& n) { return n == "CPU Energy"; });
}
std::optional<double> ComponentPower::gpu() const {
    return sum([](const std::string& n) { return n == "GPU" || n == "GPU Energy"; });
}
std::optional<double> ComponentPower::neuralEngine() const {
    return sum([](const std::string& n) { return n == "ANE"; });
}
std::optional<double> ComponentPower::memory() const {
    return sum([](const std::string& n) { return n == "DRAM"; });
}

double energyUnitScale(std::string_view unit) {
    constexpr std::string_view kSpaces = " \t\n\r\f\v";
    auto b = unit.find_first_not_of(kSpaces);
    // For " mJ " the first kept character is at 1 and the last at 2, so the length is 2. Blank
    // text becomes empty and ends at scale 0.
    unit = b == std::string_view::npos ? std::string_view{} : unit.substr(b, unit.find_last_not_of(kSpaces) - b + 1);
    if (unit == "mJ") return 0.001;
    if (unit == "uJ" || unit == "\u00b5J") return 0.000001;
    if (unit == "nJ") return 0.000000001;
    return 0;
}

std::unique_ptr<EnergyModelReader> EnergyModelReader::create(std::unique_ptr<platform::EnergyReport> report,
                                                             const Clock& clock) {
    // The check belongs here because the constructor makes none and sample() dereferences report_.
    if (!report) return nullptr;
    return std::make_unique<EnergyModelReader>(std::move(report), clock);
}

EnergyModelReader::EnergyModelReader(std::unique_ptr<platform::EnergyReport> report, const Clock& clock)
    : report_(std::move(report)), clock_(clock) {}

EnergyModelReader::~EnergyModelReader() = default;

std::optional<ComponentPower> EnergyModelReader::sample() {
    auto channels = report_->sample();
    // A failed fetch keeps the old baseline, so the next good one averages over the longer
    // interval.
    if (!channels) return std::nullopt;

    // Intervals are measured on the monotonic clock: a wall clock set back or forward would give a false rate.
    Reading now{{}, clock_.monotonicNow()};
    for (const auto& channel : *channels) {
        if (!channel.name) continue;
        double scale = energyUnitScale(channel.unit.value_or(""));
        // Channels that share a name are added together. An unknown unit has scale 0 and adds no
        // joules.
        now.joules[*channel.name] += scale * static_cast<double>(channel.value);
    }

    if (!previous_) {
        previous_ = std::move(now);
        return std::nullopt;
    }
    const double dt = Seconds(now.time - previous_->time).count();
    // Guards the division below: without a positive interval the new reading only becomes the
    // baseline.
    if (!(dt > 0)) {
        previous_ = std::move(now);
        return std::nullopt;
    }
    ComponentPower power;
    for (const auto& [name, joules] : now.joules) {
        auto before = previous_->joules.find(name);
        // A channel that is new, unchanged or lower than before (a counter that restarted) gets no
        // entry, so watts never holds a negative rate. From 5 J to 8 J in 2 s gives 1.5 W.
        if (before != previous_->joules.end() && before->second < joules)
            power.watts[name] = (joules - before->second) / dt;
    }
    previous_ = std::move(now);
    return power;
}

} // namespace tavrix
