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

/// What the machine lacks to have Bluetooth at all.
enum class BluetoothMissing {
    nothing, ///< an adapter answered
    adapter, ///< the Bluetooth service runs but knows no adapter
    service, ///< the Bluetooth service is not running (or there is no system bus to reach it)
};

/// The controller's state and its devices (connected, paired, or neither). Without Bluetooth: off, no
/// devices, and what is missing.
struct BluetoothController {
    bool isOn = false;
    bool isDiscoverable = false;
    std::vector<BluetoothPeer> devices;
    BluetoothMissing missing = BluetoothMissing::nothing;

    bool operator==(const BluetoothController&) const = default;
};

class BluetoothDevices {
public:
    virtual ~BluetoothDevices() = default;
    /// Blocking. An off controller that says what is missing when the machine has no adapter or no
    /// Bluetooth service; absent when the service does not answer (in time, or as expected).
    virtual std::optional<BluetoothController> controller() = 0;
};

/// The system's Bluetooth service.
std::unique_ptr<BluetoothDevices> makeBluetoothDevices();

} // namespace tavrix::platform
