#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace tavrix::platform {

/// A property dictionary of the power sources: string keys, values of any type (numbers, Booleans, text,
/// nested dictionaries), as the battery's registry entry and the power-source descriptions hold them.
using PowerProperties = nlohmann::json;

/// The machine's battery entry and power-source information, with the keys and units of the smart-battery
/// registry entry: capacities in mAh, "Voltage" in mV, "Amperage"/"InstantAmperage" in mA (negative while
/// discharging), "Temperature" in hundredths of °C, times in minutes.
class PowerSources {
public:
    virtual ~PowerSources() = default;

    /// The property dictionary of the first built-in battery entry; absent when the machine has none.
    virtual std::optional<PowerProperties> smartBattery() = 0;

    /// One description per power source ("Type", "Current Capacity", "Time to Empty", "Time to Full Charge");
    /// absent when the power-source information cannot be read.
    virtual std::optional<std::vector<PowerProperties>> powerSourceDescriptions() = 0;
};

} // namespace tavrix::platform
