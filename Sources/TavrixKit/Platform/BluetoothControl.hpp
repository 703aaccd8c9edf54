#pragma once

// Connecting and disconnecting a Bluetooth device named by its address. On Linux
// (Platform/Linux/LinuxBluetoothControl.hpp) BlueZ's Device1 Connect and Disconnect on the system bus.

#include <functional>
#include <memory>
#include <string>

namespace tavrix::platform {

class BluetoothControl {
public:
    virtual ~BluetoothControl() = default;
    /// Connects the device with `address` ("AA:BB:CC:DD:EE:FF"); `done` gets true when the connection was
    /// made and the device reports itself connected, false when no device has that address or it failed.
    /// `done` runs on the service's own thread, at most once; it may never run when the device never answers.
    virtual void connect(const std::string& address, std::function<void(bool)> done) = 0;
    /// Closes the device's connection; true when the request was accepted.
    virtual void disconnect(const std::string& address, std::function<void(bool)> done) = 0;
};

std::unique_ptr<BluetoothControl> makeBluetoothControl();

} // namespace tavrix::platform
