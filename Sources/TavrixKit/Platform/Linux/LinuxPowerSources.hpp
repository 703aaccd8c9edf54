#pragma once

#include "TavrixKit/Platform/PowerSources.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix::platform {

/// One entry of /sys/class/power_supply: its folder name and the properties of its uevent file, keyed without
/// the "POWER_SUPPLY_" prefix ("TYPE", "STATUS", "CURRENT_NOW"...).
struct PowerSupply {
    std::string name;
    std::map<std::string, std::string, std::less<>> properties;

    std::optional<std::string_view> text(std::string_view key) const;
    std::optional<std::int64_t> integer(std::string_view key) const;

    /// A battery of the machine itself: type "Battery" and a scope other than "Device" (a mouse's or a
    /// keyboard's battery has scope "Device").
    bool isSystemBattery() const;
    /// A mains or USB supply of the machine that is online.
    bool isOnlineExternalPower() const;
    bool isDischarging() const { return text("STATUS") == "Discharging"; }
    bool isCharging() const { return text("STATUS") == "Charging"; }

    bool operator==(const PowerSupply&) const = default;
};

/// "POWER_SUPPLY_KEY=value" lines of a power supply's uevent file; other lines are ignored.
std::map<std::string, std::string, std::less<>> parsePowerSupplyUevent(std::string_view text);

/// Every supply under root/sys/class/power_supply, in name order. A uevent without "TYPE" (older kernels)
/// takes it from the "type" file.
std::vector<PowerSupply> readPowerSupplies(const std::filesystem::path& root);

/// A supply's present power in watts, from "POWER_NOW" (µW) or "VOLTAGE_NOW" (µV) × "CURRENT_NOW" (µA),
/// as a magnitude; absent when the driver gives neither.
std::optional<double> supplyWatts(const PowerSupply& supply);

/// Power drawn from a battery in watts: positive while discharging, negative while charging, whatever sign
/// the driver gives its current; absent when unknown.
std::optional<double> batteryWatts(const PowerSupply& battery);

/// The battery's registry properties in the smart battery's keys and units (see PowerSources).
PowerProperties batteryRegistry(const PowerSupply& battery, bool externalConnected);
/// The battery's power-source description ("Type" "InternalBattery", "Current Capacity", times in minutes).
PowerProperties batteryDescription(const PowerSupply& battery);

/// Whether the machine runs on external power: a mains or USB supply is online. When the machine lists no
/// such supply at all, a charging battery tells it.
bool onExternalPower(const std::vector<PowerSupply>& supplies);

/// The first system battery, in name order.
const PowerSupply* firstSystemBattery(const std::vector<PowerSupply>& supplies);

/// Batteries and external power from /sys/class/power_supply.
class LinuxPowerSources final : public PowerSources {
public:
    explicit LinuxPowerSources(std::filesystem::path root = "/") : root_(std::move(root)) {}

    std::optional<PowerProperties> smartBattery() override;
    std::optional<std::vector<PowerProperties>> powerSourceDescriptions() override;

private:
    std::filesystem::path root_;
};

} // namespace tavrix::platform
