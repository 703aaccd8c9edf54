#pragma once

#include <map>
#include <optional>
#include <string>

namespace tavrix {

/// Average power per energy channel, in watts.
struct ComponentPower {
    std::map<std::string, double> watts;

    std::optional<double> cpu() const;
    std::optional<double> gpu() const;
    std::optional<double> neuralEngine() const;
    std::optional<double> memory() const;

    bool operator==(const ComponentPower&) const = default;
};

} // namespace tavrix
