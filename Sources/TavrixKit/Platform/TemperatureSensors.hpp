#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tavrix::platform {

/// The temperature sensors of the machine, as an event-system client lists them.
class TemperatureSensors {
public:
    virtual ~TemperatureSensors() = default;

    /// The sensors' product names, in listing order; absent for a sensor that has none.
    virtual std::vector<std::optional<std::string>> productNames() = 0;

    /// The present temperature of the sensor at `index` of the listing, in °C; absent when it gives no event.
    virtual std::optional<double> temperature(std::size_t index) = 0;
};

} // namespace tavrix::platform
