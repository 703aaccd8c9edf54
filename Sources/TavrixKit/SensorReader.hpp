#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tavrix {

struct TemperatureReading {
    std::string name;
    double celsius = 0;
    bool operator==(const TemperatureReading&) const = default;
};

/// The readings of one sensor sweep, in the order they were read.
struct TemperatureSnapshot {
    std::vector<TemperatureReading> all;

    /// Hottest CPU-die sensor; absent when there is none.
    std::optional<double> cpu() const;
    /// Hottest battery sensor; absent when there is none.
    std::optional<double> battery() const;

    bool operator==(const TemperatureSnapshot&) const = default;
};

} // namespace tavrix
