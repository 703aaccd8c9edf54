#pragma once

#include "TavrixKit/Support/Clock.hpp"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tavrix {

namespace platform {
class EnergyReport;
}

/// Average power per energy channel, in watts.
struct ComponentPower {
    std::map<std::string, double> watts;

    std::optional<double> cpu() const;          ///< "CPU Energy"
    std::optional<double> gpu() const;          ///< "GPU", "GPU Energy"
    std::optional<double> neuralEngine() const; ///< "ANE"
    std::optional<double> memory() const;       ///< "DRAM"

    bool operator==(const ComponentPower&) const = default;

private:
    template <class Pick> std::optional<double> sum(Pick pick) const;
};

/// Joules per unit of an energy counter: "mJ", "uJ"/"µJ", "nJ" (surrounding white space ignored); 0 for any
/// other unit.
double energyUnitScale(std::string_view unit);

/// Turns two successive readings of the energy counters into the average power of each channel.
class EnergyModelReader {
public:
    /// Absent when the energy counters cannot be subscribed (`report` is null).
    static std::unique_ptr<EnergyModelReader> create(std::unique_ptr<platform::EnergyReport> report,
                                                     const Clock& clock = SystemClock::shared());

    EnergyModelReader(std::unique_ptr<platform::EnergyReport> report, const Clock& clock);
    ~EnergyModelReader();
    EnergyModelReader(const EnergyModelReader&) = delete;
    EnergyModelReader& operator=(const EnergyModelReader&) = delete;

    /// Average watts per channel since the previous call; absent on the first call and whenever no interval
    /// can be measured.
    std::optional<ComponentPower> sample();

private:
    struct Reading {
        std::map<std::string, double> joules;
        MonoTime time;
    };

    std::unique_ptr<platform::EnergyReport> report_;
    const Clock& clock_;
    std::optional<Reading> previous_;
};

} // namespace tavrix
