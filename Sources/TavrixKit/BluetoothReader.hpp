#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavrix {

struct BluetoothDevice {
    struct Battery {
        std::string label; ///< "Battery", "Left", "Right" or "Case"
        std::int64_t percent = 0;
        bool operator==(const Battery&) const = default;
    };

    std::string name;
    std::optional<std::string> kind;
    std::vector<Battery> batteries;
    std::optional<std::string> address;
    std::optional<std::int64_t> rssi;

    const std::string& id() const { return name; }
    /// The lowest non-case battery; the lowest case battery when all are case batteries.
    std::optional<Battery> lowestBattery() const;

    bool operator==(const BluetoothDevice&) const = default;
};

struct BluetoothSnapshot {
    bool isOn = false;
    std::vector<BluetoothDevice> connected;
    std::vector<BluetoothDevice> paired;
    bool isDiscoverable = false;

    bool operator==(const BluetoothSnapshot&) const = default;
};

} // namespace tavrix
