#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix {

namespace platform {
class TemperatureSensors;
}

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

/// Which sensors count as the CPU die and which as the battery, by name. Registry-style sensors are
/// named "PMU tdie1", "gas gauge battery"...; the Linux backend names a sensor "<chip> <label>" ("coretemp Package
/// id 0", "k10temp Tctl", "BAT0 battery") or after its thermal zone ("cpu_thermal", "battery"). The two
/// naming schemes never meet, so both rules apply to every name.
namespace sensor_names {
/// Registry-style names: contains "tdie", case-sensitive.
bool isMacDie(std::string_view name);
/// Linux: coretemp "Package id N", "Tdie"/"Tctl" of k10temp or zenpower, CPU thermal zones ("cpu_thermal",
/// "cpu0-thermal", "x86_pkg_temp").
bool isLinuxDie(std::string_view name);
/// Both schemes: contains "battery" in any case (thermal zones of type "battery", power-supply battery
/// sensors, which the Linux backend labels "battery").
bool isBattery(std::string_view name);

bool isDie(std::string_view name);
} // namespace sensor_names

/// Reads the CPU-die and battery temperature sensors. A full sweep reads every sensor on every 12th call;
/// the calls between read only the battery sensors and the four hottest die sensors of the last sweep.
class SensorReader {
public:
    static constexpr int kSweepEvery = 12;
    static constexpr std::size_t kHottestKept = 4;

    /// Absent when the sensors cannot be listed (`sensors` is null).
    static std::unique_ptr<SensorReader> create(std::unique_ptr<platform::TemperatureSensors> sensors);

    explicit SensorReader(std::unique_ptr<platform::TemperatureSensors> sensors);
    ~SensorReader();
    SensorReader(const SensorReader&) = delete;
    SensorReader& operator=(const SensorReader&) = delete;

    /// Never fails; `all` is empty when nothing could be read.
    TemperatureSnapshot read();

    /// Values of 1 °C or less and of 150 °C or more are not real readings.
    static bool isPlausible(double celsius) { return celsius > 1.0 && celsius < 150.0; }

private:
    struct Sensor {
        std::string name;
        std::size_t service; ///< index in the client's listing
    };

    std::unique_ptr<platform::TemperatureSensors> client_;
    std::vector<Sensor> sensors_;
    std::int64_t reads_ = 0;
    std::vector<std::size_t> hottest_; ///< indices into sensors_, hottest first
};

} // namespace tavrix
