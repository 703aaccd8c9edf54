#pragma once

#include "TavrixKit/Alerts/AlertRules.hpp"
#include "TavrixKit/Live/LiveSnapshot.hpp"
#include "Vocabulary/Format.hpp"
#include "Vocabulary/Metric.hpp"

#include <optional>
#include <string>

namespace tavrix::app {

/// The one "under strain" condition in force: memory pressure, a busy CPU or a hot machine.
struct Strain {
    std::string text; ///< the words on the badge: "Memory 91%", "CPU 97%", "Hot"
    Metric metric = Metric::cpu;
    std::string value; ///< the figure alone: "91%", "97%", "88°C" (or "Hot")

    bool operator==(const Strain& other) const {
        return text == other.text && static_cast<Metric::Kind>(metric) == static_cast<Metric::Kind>(other.metric) &&
               value == other.value;
    }

    /// The condition of one snapshot under the given thermal state, first rule that applies: memory pressure
    /// warning or critical; then, while the thermal state is nominal or fair, a CPU at 90 % or more; otherwise
    /// (serious or critical) heat. Absent when nothing strains the computer.
    static std::optional<Strain> detect(const LiveSnapshot& live, ThermalState thermal, DisplayUnits units = {});
};

} // namespace tavrix::app
