#pragma once

// The Bluetooth controller and the devices it knows, as the Bluetooth reader consumes them. The Linux
// backend asks BlueZ over the system D-Bus (Platform/Linux/LinuxBluetooth.hpp); tests use FakeBluetooth.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavrix::platform {

/// One device the controller knows.
struct BluetoothPeer {
    std::string name;                           ///< the name shown to the user, as the system reports it
    std::optional<std::string> kind;            ///< a readable device type ("Headphones", "Keyboard"...)
    std::optional<std::string> address;         ///< "AA:BB:CC:DD:EE:FF"
    std::optional<std::int64_t> rssi;           ///< dBm, when the system knows it
    std::optional<std::int64_t> batteryPercent; ///< the device's reported battery level
    bool connected = false;
    bool paired = false;

    bool operator==(const BluetoothPeer&) const = default;
};

/// The controller's state and its devices (connected, paired, or neither).
struct BluetoothController {
    bool isOn = false;
    bool isDiscoverable = false;
    std::vector<BluetoothPeer> devices;

    bool operator==(const BluetoothController&) const = default;
};

class BluetoothDevices {
public:
    virtual ~BluetoothDevices() = default;
    /// Blocking. Absent when the machine has no controller or the Bluetooth service does not answer.
    virtual std::optional<BluetoothController> controller() = 0;
};

/// The system's Bluetooth service.
std::unique_ptr<BluetoothDevices> makeBluetoothDevices();

} // namespace tavrix::platform
