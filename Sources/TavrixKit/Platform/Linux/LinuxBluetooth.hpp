#pragma once

// Bluetooth from BlueZ over the system D-Bus: one ObjectManager.GetManagedObjects call on "org.bluez" gives the
// adapters (org.bluez.Adapter1), the devices (org.bluez.Device1) and their batteries (org.bluez.Battery1).

#include "TavrixKit/Platform/BluetoothDevices.hpp"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace sdbus {
class Message;
} // namespace sdbus

namespace tavrix::platform {

class LinuxBluetooth final : public BluetoothDevices {
public:
    /// `timeout` bounds each D-Bus call, so a hung Bluetooth service never blocks the caller for long.
    explicit LinuxBluetooth(std::chrono::milliseconds timeout = std::chrono::seconds(2)) : timeout_(timeout) {}

    /// The first powered adapter (the first adapter when none is powered) and its connected and paired
    /// devices. Off with what is missing when there is no adapter, or no BlueZ or system bus to ask; absent
    /// when BlueZ does not answer in time or answers in another shape.
    std::optional<BluetoothController> controller() override;

private:
    std::chrono::milliseconds timeout_;
};

/// A readable device type from a BlueZ device icon name ("audio-headphones" → "Headphones"). Icons not in the
/// table give their last word capitalised ("input-pen" → "Pen"); an empty icon gives absent.
std::optional<std::string> bluezDeviceKind(std::string_view icon);

/// The controller described by a GetManagedObjects reply (a{oa{sa{sv}}}), read from its current position:
/// what `LinuxBluetooth::controller` makes of BlueZ's answer. Throws sdbus::Error when the reply has another
/// shape.
BluetoothController bluezController(sdbus::Message& reply);

/// Whether a D-Bus error name says the service called is not running and cannot be started (rather than
/// slow or failing).
bool isServiceMissing(std::string_view errorName);

} // namespace tavrix::platform
