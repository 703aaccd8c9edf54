#pragma once

#include <optional>
#include <vector>

namespace tavrix {

/// Fan speeds and power figures of the management controller.
struct SMCSnapshot {
    std::vector<double> fanRPM;         ///< one per fan that answered, in fan order
    std::optional<double> systemWatts;  ///< "PSTR"
    std::optional<double> batteryWatts; ///< "PPBR"
    std::optional<double> chargerWatts; ///< "PDTR"

    bool operator==(const SMCSnapshot&) const = default;
};

} // namespace tavrix
