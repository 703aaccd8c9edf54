// BlueZ's GetManagedObjects reply (a{oa{sa{sv}}}) written from the input (see DBusText.hpp), decoded as the
// Bluetooth backend decodes it, then turned into the snapshot the app shows: whatever the objects and the
// types of their properties, the result is a controller of named devices, or nothing.
#include "DBusText.hpp"
#include "FuzzCheck.hpp"

#include "TavrixKit/Platform/Linux/LinuxBluetooth.hpp"
#include "TavrixKit/Readers/BluetoothReader.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace tavrix;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto message =
        fuzz::DBusText::message(std::string_view(reinterpret_cast<const char*>(data), size), "a{oa{sa{sv}}}");
    if (!message) return 0;
    std::optional<platform::BluetoothController> controller;
    try {
        controller = platform::bluezController(*message);
    } catch (const sdbus::Error&) {
        return 0; // a reply of another shape: no Bluetooth this time
    }
    if (!controller) return 0;
    if (controller->missing != platform::BluetoothMissing::nothing)
        require(!controller->isOn && controller->devices.empty());
    for (const auto& device : controller->devices) {
        require(!device.name.empty());
        if (device.address) require(!device.address->empty());
        if (device.kind) require(!device.kind->empty());
        if (device.batteryPercent) require(*device.batteryPercent >= 0 && *device.batteryPercent <= 255);
        if (device.rssi) require(*device.rssi >= INT16_MIN && *device.rssi <= INT16_MAX);
    }
    auto snapshot = BluetoothReader::snapshot(*controller);
    for (const auto& device : snapshot.connected) {
        auto lowest = device.lowestBattery();
        require(lowest.has_value() != device.batteries.empty());
    }
    return 0;
}
