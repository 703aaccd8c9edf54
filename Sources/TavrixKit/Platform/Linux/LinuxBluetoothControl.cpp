#include "TavrixKit/Platform/Linux/LinuxBluetoothControl.hpp"

#include <sdbus-c++/sdbus-c++.h>

#include <exception>
#include <map>
#include <thread>

namespace tavrix::platform {

namespace {

constexpr const char* kService = "org.bluez";
constexpr const char* kDevice = "org.bluez.Device1";

using Properties = std::map<std::string, sdbus::Variant>;
using ManagedObjects = std::map<sdbus::ObjectPath, std::map<std::string, Properties>>;

/// The object path of the device with `address`; absent when BlueZ knows none.
std::optional<std::string> devicePath(sdbus::IConnection& connection, const std::string& address,
                                      std::chrono::milliseconds timeout) {
    auto root = sdbus::createProxy(connection, kService, "/");
    ManagedObjects objects;
    root->callMethod("GetManagedObjects")
        .onInterface("org.freedesktop.DBus.ObjectManager")
        .withTimeout(timeout)
        .storeResultsTo(objects);
    for (const auto& [path, interfaces] : objects) {
        auto device = interfaces.find(kDevice);
        if (device == interfaces.end()) continue;
        auto found = device->second.find("Address");
        if (found == device->second.end() || !found->second.containsValueOfType<std::string>()) continue;
        if (found->second.get<std::string>() == address) return std::string(path);
    }
    return std::nullopt;
}

bool request(const std::string& address, const char* method, std::chrono::milliseconds timeout) {
    try {
        auto connection = sdbus::createSystemBusConnection();
        auto path = devicePath(*connection, address, timeout);
        if (!path) return false;
        auto device = sdbus::createProxy(*connection, kService, *path);
        device->callMethod(method).onInterface(kDevice).withTimeout(timeout);
        if (std::string(method) == "Disconnect") return true;
        sdbus::Variant connected;
        device->callMethod("Get")
            .onInterface("org.freedesktop.DBus.Properties")
            .withTimeout(timeout)
            .withArguments(std::string(kDevice), std::string("Connected"))
            .storeResultsTo(connected);
        return connected.containsValueOfType<bool>() && connected.get<bool>();
    } catch (const std::exception&) {
        return false; // no bus, no BlueZ, a refusal, a time-out or a reply of another type
    }
}

/// Hands the result to the caller's callback on a thread of ours, which nothing may leave by an exception.
void answer(const std::function<void(bool)>& done, bool result) {
    try {
        done(result);
    } catch (...) {
    }
}

} // namespace

bool LinuxBluetoothControl::connectNow(const std::string& address, std::chrono::milliseconds timeout) {
    return request(address, "Connect", timeout);
}

bool LinuxBluetoothControl::disconnectNow(const std::string& address, std::chrono::milliseconds timeout) {
    return request(address, "Disconnect", timeout);
}

void LinuxBluetoothControl::connect(const std::string& address, std::function<void(bool)> done) {
    std::thread([address, done = std::move(done), timeout = timeout_] {
        answer(done, connectNow(address, timeout));
    }).detach();
}

void LinuxBluetoothControl::disconnect(const std::string& address, std::function<void(bool)> done) {
    std::thread([address, done = std::move(done), timeout = timeout_] {
        answer(done, disconnectNow(address, timeout));
    }).detach();
}

std::unique_ptr<BluetoothControl> makeBluetoothControl() {
    return std::make_unique<LinuxBluetoothControl>();
}

} // namespace tavrix::platform
