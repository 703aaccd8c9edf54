#include "TavrixKit/Platform/Linux/LinuxBluetooth.hpp"

#include "TavrixKit/Support/UTF8.hpp"

#include <array>
#include <cstdint>
#include <exception>
#include <map>
#include <utility>

#include <sdbus-c++/sdbus-c++.h>

namespace tavrix::platform {

namespace {

constexpr const char* kService = "org.bluez";
constexpr const char* kObjectManager = "org.freedesktop.DBus.ObjectManager";
constexpr const char* kAdapter = "org.bluez.Adapter1";
constexpr const char* kDevice = "org.bluez.Device1";
constexpr const char* kBattery = "org.bluez.Battery1";

using Properties = std::map<std::string, sdbus::Variant>;
using Interfaces = std::map<std::string, Properties>;
using ManagedObjects = std::map<sdbus::ObjectPath, Interfaces>;

/// A property of the expected D-Bus type; absent when missing or of another type.
template <class T> std::optional<T> property(const Properties& properties, const char* name) {
    auto it = properties.find(name);
    if (it == properties.end() || !it->second.containsValueOfType<T>()) return std::nullopt;
    return it->second.get<T>();
}

/// An off controller without devices, for a machine that lacks `what`.
BluetoothController lacking(BluetoothMissing what) {
    BluetoothController controller;
    controller.missing = what;
    return controller;
}

const Properties* interface(const Interfaces& interfaces, const char* name) {
    auto it = interfaces.find(name);
    return it == interfaces.end() ? nullptr : &it->second;
}

std::optional<std::string> nonEmptyString(const Properties& properties, const char* name) {
    auto value = property<std::string>(properties, name);
    if (!value || value->empty()) return std::nullopt;
    return value;
}

std::optional<BluetoothPeer> peer(const std::string& path, const Interfaces& interfaces, const std::string& adapter) {
    const Properties* device = interface(interfaces, kDevice);
    if (!device) return std::nullopt;
    if (auto owner = property<sdbus::ObjectPath>(*device, "Adapter")) {
        if (*owner != adapter) return std::nullopt;
    } else if (path.rfind(adapter + "/", 0) != 0) {
        return std::nullopt;
    }

    BluetoothPeer result;
    result.address = nonEmptyString(*device, "Address");
    auto name = nonEmptyString(*device, "Alias");
    if (!name) name = nonEmptyString(*device, "Name");
    if (!name) name = result.address;
    if (!name) return std::nullopt;
    result.name = cleanName(*name);
    if (auto icon = property<std::string>(*device, "Icon")) result.kind = bluezDeviceKind(*icon);
    if (auto rssi = property<std::int16_t>(*device, "RSSI")) result.rssi = *rssi;
    result.connected = property<bool>(*device, "Connected").value_or(false);
    result.paired = property<bool>(*device, "Paired").value_or(false);
    if (const Properties* battery = interface(interfaces, kBattery)) {
        if (auto percent = property<std::uint8_t>(*battery, "Percentage")) result.batteryPercent = *percent;
    }
    return result;
}

BluetoothController controllerFrom(const ManagedObjects& objects) {
    const std::string* adapterPath = nullptr;
    const Properties* adapter = nullptr;
    for (const auto& [path, interfaces] : objects) {
        const Properties* properties = interface(interfaces, kAdapter);
        if (!properties) continue;
        bool powered = property<bool>(*properties, "Powered").value_or(false);
        if (!adapter || (powered && !property<bool>(*adapter, "Powered").value_or(false))) {
            adapterPath = &path;
            adapter = properties;
        }
    }
    if (!adapter) return lacking(BluetoothMissing::adapter);

    BluetoothController result;
    result.isOn = property<bool>(*adapter, "Powered").value_or(false);
    result.isDiscoverable = property<bool>(*adapter, "Discoverable").value_or(false);
    for (const auto& [path, interfaces] : objects) {
        if (auto device = peer(path, interfaces, *adapterPath)) result.devices.push_back(std::move(*device));
    }
    return result;
}

} // namespace

bool isServiceMissing(std::string_view errorName) {
    return errorName == "org.freedesktop.DBus.Error.ServiceUnknown" ||
           errorName == "org.freedesktop.DBus.Error.NameHasNoOwner" ||
           errorName.starts_with("org.freedesktop.DBus.Error.Spawn.");
}

std::optional<BluetoothController> LinuxBluetooth::controller() {
    const BluetoothController noService = lacking(BluetoothMissing::service);
    std::unique_ptr<sdbus::IConnection> connection;
    try {
        connection = sdbus::createSystemBusConnection();
    } catch (const std::exception&) {
        return noService; // no system bus: nothing can serve Bluetooth
    }
    try {
        auto proxy = sdbus::createProxy(*connection, kService, "/");
        ManagedObjects objects;
        proxy->callMethod("GetManagedObjects")
            .onInterface(kObjectManager)
            .withTimeout(timeout_)
            .storeResultsTo(objects);
        return controllerFrom(objects);
    } catch (const sdbus::Error& error) {
        if (isServiceMissing(error.getName())) return noService;
        return std::nullopt; // a time-out or an unexpected reply: no reading this time
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<std::string> bluezDeviceKind(std::string_view icon) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 17> kKinds{{
        {"audio-headphones", "Headphones"},
        {"audio-headset", "Headset"},
        {"audio-card", "Speaker"},
        {"input-keyboard", "Keyboard"},
        {"input-mouse", "Mouse"},
        {"input-gaming", "Gamepad"},
        {"input-tablet", "Tablet"},
        {"phone", "Phone"},
        {"modem", "Modem"},
        {"computer", "Computer"},
        {"network-wireless", "Network"},
        {"camera-video", "Video Camera"},
        {"camera-photo", "Camera"},
        {"printer", "Printer"},
        {"scanner", "Scanner"},
        {"video-display", "Display"},
        {"multimedia-player", "Media Player"},
    }};
    for (const auto& [name, kind] : kKinds) {
        if (name == icon) return std::string(kind);
    }
    auto dash = icon.rfind('-');
    std::string word(dash == std::string_view::npos ? icon : icon.substr(dash + 1));
    if (word.empty()) return std::nullopt;
    if (word[0] >= 'a' && word[0] <= 'z') word[0] = static_cast<char>(word[0] - 'a' + 'A');
    return word;
}

std::unique_ptr<BluetoothDevices> makeBluetoothDevices() {
    return std::make_unique<LinuxBluetooth>();
}

BluetoothController bluezController(sdbus::Message& reply) {
    ManagedObjects objects;
    reply >> objects;
    return controllerFrom(objects);
}

} // namespace tavrix::platform
