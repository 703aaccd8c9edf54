#pragma once

#include "TavrixKit/Platform/BluetoothControl.hpp"

#include <chrono>
#include <optional>
#include <string>

namespace tavrix::platform {

/// BlueZ's Device1 Connect and Disconnect on the system bus; the device is found by its Address. Each request
/// runs on a thread of its own with a connection of its own, so nothing of this object outlives it.
class LinuxBluetoothControl final : public BluetoothControl {
public:
    explicit LinuxBluetoothControl(std::chrono::milliseconds timeout = std::chrono::seconds(60)) : timeout_(timeout) {}
    void connect(const std::string& address, std::function<void(bool)> done) override;
    void disconnect(const std::string& address, std::function<void(bool)> done) override;

    /// Blocking forms of the two requests.
    static bool connectNow(const std::string& address, std::chrono::milliseconds timeout);
    static bool disconnectNow(const std::string& address, std::chrono::milliseconds timeout);

private:
    std::chrono::milliseconds timeout_;
};

} // namespace tavrix::platform
