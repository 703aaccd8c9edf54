#pragma once

#include "TavrixKit/Platform/TemperatureSensors.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix::platform {

/// One temperature source: its name and the file that holds its value in millidegrees Celsius.
struct TemperatureSource {
    std::string name;
    std::filesystem::path input;

    bool operator==(const TemperatureSource&) const = default;
};

/// The name of an hwmon temperature: "<chip> <label>" ("coretemp Package id 0", "k10temp Tctl"); without a
/// label, "<chip> battery" for a battery's own chip and "<chip> temp<N>" otherwise.
std::string hwmonSensorName(std::string_view chip, std::optional<std::string_view> label, unsigned channel,
                            bool chipIsBattery);

/// A thermal zone's hwmon chip is named after the zone's type with '-' turned into '_'.
std::string thermalZoneChipName(std::string_view zoneType);

/// The temperature sources under root: thermal zones (named after their type), then hwmon temperature
/// inputs in chip and channel order. Left out: hwmon chips that mirror a thermal zone, chips of device-scope
/// power supplies (a mouse's battery), and the "Tctl" of an AMD chip that also reports "Tdie" (Tctl may carry
/// a fan-control offset).
std::vector<TemperatureSource> listTemperatureSources(const std::filesystem::path& root);

/// Temperatures from hwmon and thermal zones.
class LinuxTemperatureSensors final : public TemperatureSensors {
public:
    /// Absent when root has no temperature source at all.
    static std::unique_ptr<LinuxTemperatureSensors> open(const std::filesystem::path& root = "/");

    explicit LinuxTemperatureSensors(std::vector<TemperatureSource> sources) : sources_(std::move(sources)) {}

    std::vector<std::optional<std::string>> productNames() override;
    std::optional<double> temperature(std::size_t index) override;

private:
    std::vector<TemperatureSource> sources_;
};

} // namespace tavrix::platform
