#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavrix::platform {

/// One channel of an energy sample: its name, unit label ("mJ", "uJ", "nJ"...) and cumulative counter.
struct EnergyChannel {
    std::optional<std::string> name;
    std::optional<std::string> unit;
    std::int64_t value = 0;

    bool operator==(const EnergyChannel&) const = default;
};

/// A subscription to the machine's energy counters.
class EnergyReport {
public:
    virtual ~EnergyReport() = default;
    /// One sample of every subscribed channel; absent when no sample could be taken.
    virtual std::optional<std::vector<EnergyChannel>> sample() = 0;
};

} // namespace tavrix::platform
