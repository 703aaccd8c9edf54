/*
 * Reduces a snapshot to at most one strain condition, testing memory, then CPU, then heat, and
 * returning at the first that applies.
 */
#include "Strain.hpp"

#include "TavrixKit/Support/DecimalText.hpp"

#include <cmath>

namespace tavrix::app {

std::optional<Strain> Strain::detect(const LiveSnapshot& live, ThermalState thermal, DisplayUnits units) {
    if (live.memory &&
        (live.memory->pressure == MemoryPressure::warning || live.memory->pressure == MemoryPressure::critical)) {
        // A total of 0 counts as 1 to avoid dividing by zero.
        double total = live.memory->total == 0 ? 1.0 : static_cast<double>(live.memory->total);
        double share = std::round(static_cast<double>(live.memory->used()) / total * 100); // halves away from zero
        std::string p = decimalText(share, 0) + "%";
        return Strain{"Memory " + p, Metric::memory, p};
    }
    if (thermal == ThermalState::nominal || thermal == ThermalState::fair) {
        if (!live.cpu) return std::nullopt;
        double load = live.cpu->user + live.cpu->system;
        // The load is a fraction: 0.55 user and 0.36 system give 0.91, shown as "CPU 91%". Written
        // as a negation, the test also rejects a load that is not a number.
        if (!(load >= 0.9)) return std::nullopt;
        std::string v = decimalText(load * 100, 0) + "%";
        return Strain{"CPU " + v, Metric::cpu, v};
    }
    std::string value = "Hot";
    if (live.cpuTemperature) {
        Figure figure = Format::temperature(live.cpuTemperature, units);
        value = figure.value + figure.unit;
    }
    return Strain{"Hot", Metric::temperature, value};
}

} // namespace tavrix::app
