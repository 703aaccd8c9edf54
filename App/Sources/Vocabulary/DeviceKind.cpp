#include "Vocabulary/DeviceKind.hpp"

#include "TavrixKit/Readers/AppGrouping.hpp"

#include <string_view>

namespace tavrix::app::DeviceKind {

namespace {

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

} // namespace

std::string symbol(const BluetoothDevice& device) {
    const std::string k = device.kind ? AppGrouping::lowercased(*device.kind) : std::string();
    const std::string n = AppGrouping::lowercased(device.name);
    // The kind tests come before the name tests of the same product family, so "Headphones" never reads as a
    // phone and a keyboard named after a tablet stays a keyboard.
    if (contains(k, "headphone") || contains(k, "headset") || contains(n, "airpods")) return "headphones";
    if (contains(k, "keyboard")) return "keyboard";
    if (contains(k, "mouse")) return "computermouse";
    if (contains(k, "trackpad")) return "rectangle.and.hand.point.up.left";
    if (contains(k, "speaker")) return "hifispeaker";
    if (contains(k, "gamepad") || contains(k, "game") || contains(k, "joystick")) return "gamecontroller";
    if (contains(n, "ipad")) return "ipad";
    if (contains(n, "iphone") || contains(k, "phone")) return "iphone";
    return "dot.radiowaves.left.and.right";
}

std::optional<std::string> label(const BluetoothDevice& device) {
    if (device.kind && !device.kind->empty()) return *device.kind;
    const std::string n = AppGrouping::lowercased(device.name);
    if (contains(n, "ipad")) return "Tablet";
    if (contains(n, "iphone")) return "Phone";
    return std::nullopt;
}

} // namespace tavrix::app::DeviceKind
