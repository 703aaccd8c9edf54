#pragma once

#include "TavrixKit/Platform/BluetoothDevices.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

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

using platform::BluetoothMissing;

struct BluetoothSnapshot {
    bool isOn = false;
    std::vector<BluetoothDevice> connected;
    std::vector<BluetoothDevice> paired;
    bool isDiscoverable = false;
    /// What the machine lacks to have Bluetooth (then it is off); `nothing` when an adapter answered.
    BluetoothMissing missing = BluetoothMissing::nothing;

    bool operator==(const BluetoothSnapshot&) const = default;
};

/// Lists the Bluetooth devices with their batteries. Stateless.
class BluetoothReader {
public:
    BluetoothReader() = delete;

    /// Blocking (up to a few seconds when the Bluetooth service is slow): the system's devices; an off
    /// snapshot that says what is missing when the machine has no adapter or no Bluetooth service. Absent
    /// when the Bluetooth service does not answer.
    static std::optional<BluetoothSnapshot> read();
    static std::optional<BluetoothSnapshot> read(platform::BluetoothDevices& devices);

    /// The snapshot of what the system reports: connected devices, then paired ones that are not
    /// connected (devices that are neither are left out); the battery level becomes one "Battery" entry.
    static BluetoothSnapshot snapshot(const platform::BluetoothController& controller);

    /// The system profiler's "SPBluetoothDataType" JSON output; absent when it is not JSON of that shape.
    static std::optional<BluetoothSnapshot> parse(std::string_view output);

private:
    /// The devices of one "device_connected" / "device_not_connected" list; empty unless a list of objects.
    static std::vector<BluetoothDevice> devices(const nlohmann::json* value);
};

} // namespace tavrix
