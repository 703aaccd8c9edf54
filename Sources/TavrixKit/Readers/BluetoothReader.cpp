/*
 * Builds Bluetooth snapshots from two kinds of input: a controller value from the platform layer,
 * or JSON text in the "SPBluetoothDataType" layout. read() gets the devices, asks them for the
 * controller and passes it to snapshot(), returning nothing as soon as a step yields nothing.
 * parse() does not touch that path and fills both device lists through devices(). Both ways trim
 * the names and add a battery entry only when a level is present.
 */
#include "TavrixKit/Readers/BluetoothReader.hpp"

#include "TavrixKit/Platform/BluetoothDevices.hpp"
#include "TavrixKit/Support/UTF8.hpp"

#include <array>
#include <charconv>
#include <utility>

#include <nlohmann/json.hpp>

namespace tavrix {

using nlohmann::json;

std::optional<BluetoothDevice::Battery> BluetoothDevice::lowestBattery() const {
    const Battery* lowest = nullptr;
    const Battery* lowestCase = nullptr;
    for (const auto& battery : batteries) {
        // slot refers to one of the two pointers, so a single comparison serves both kinds, and on
        // a tie the earlier battery stays. Left 60, Right 40 and Case 10 give Right 40, since a
        // case counts only when there is nothing else.
        const Battery*& slot = battery.label == "Case" ? lowestCase : lowest;
        if (!slot || battery.percent < slot->percent) slot = &battery;
    }
    if (lowest) return *lowest;
    if (lowestCase) return *lowestCase;
    return std::nullopt;
}

namespace {

/// Leading and trailing spaces and tabs removed (names keep other white space).
std::string trimmedName(std::string_view name) {
    auto begin = name.find_first_not_of(" \t");
    if (begin == std::string_view::npos) return {};
    auto end = name.find_last_not_of(" \t");
    return std::string(name.substr(begin, end - begin + 1));
}

std::optional<std::int64_t> decimal(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // from_chars stops at the first character it cannot use without reporting an error, so the end
    // must be checked to refuse "12x". Overflow is reported through error.
    if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

/// "80%" → 80: the value's digits read as one number; absent without digits or when it overflows.
std::optional<std::int64_t> batteryPercent(std::string_view value) {
    std::string digits;
    for (char c : value) {
        if (c >= '0' && c <= '9') digits.push_back(c);
    }
    return decimal(digits);
}

/// "-52" → -52; a sign is allowed, nothing else around the digits.
std::optional<std::int64_t> signalStrength(std::string_view value) {
    // from_chars accepts a minus sign but no plus, so the plus is removed first. Requiring a digit
    // after it keeps "+-5" from being read as -5.
    if (value.size() > 1 && value[0] == '+' && value[1] >= '0' && value[1] <= '9') value.remove_prefix(1);
    return decimal(value);
}

// The pointer refers into the given object and must not outlive it. A missing key gives null.
const json* member(const json& object, const char* key) {
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::optional<std::string> stringMember(const json& object, const char* key) {
    const json* value = member(object, key);
    // The type is checked first because get<std::string>() throws on any other JSON type.
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

// The order here is the order of a device's battery entries. lowestBattery() compares against the
// label "Case", so the two spellings must agree.
constexpr std::array<std::pair<const char*, const char*>, 5> kBatteryKeys{{
    {"device_batteryLevelMain", "Battery"},
    {"device_batteryLevel", "Battery"},
    {"device_batteryLevelLeft", "Left"},
    {"device_batteryLevelRight", "Right"},
    {"device_batteryLevelCase", "Case"},
}};

} // namespace

std::optional<BluetoothSnapshot> BluetoothReader::read() {
    auto devices = platform::makeBluetoothDevices();
    if (!devices) return std::nullopt;
    return read(*devices);
}

std::optional<BluetoothSnapshot> BluetoothReader::read(platform::BluetoothDevices& devices) {
    auto controller = devices.controller();
    if (!controller) return std::nullopt;
    return snapshot(*controller);
}

BluetoothSnapshot BluetoothReader::snapshot(const platform::BluetoothController& controller) {
    BluetoothSnapshot result;
    result.isOn = controller.isOn;
    result.isDiscoverable = controller.isDiscoverable;
    result.missing = controller.missing;
    for (const auto& peer : controller.devices) {
        // A device that is both connected and paired is listed once, under connected.
        if (!peer.connected && !peer.paired) continue;
        BluetoothDevice device;
        device.name = trimmedName(peer.name);
        device.kind = peer.kind;
        if (peer.batteryPercent) device.batteries.push_back({"Battery", *peer.batteryPercent});
        device.address = peer.address;
        device.rssi = peer.rssi;
        (peer.connected ? result.connected : result.paired).push_back(std::move(device));
    }
    return result;
}

std::optional<BluetoothSnapshot> BluetoothReader::parse(std::string_view output) {
    // With exceptions off, malformed text yields a discarded value, which is not an object, so the
    // next test covers bad syntax and a wrong top level alike.
    json document = json::parse(output.begin(), output.end(), nullptr, /*allow_exceptions=*/false);
    if (!document.is_object()) return std::nullopt;
    const json* list = member(document, "SPBluetoothDataType");
    if (!list || !list->is_array() || list->empty()) return std::nullopt;
    const json& entry = list->front();
    if (!entry.is_object()) return std::nullopt;

    // Takes the place of missing controller properties, so the lookups below find nothing and the
    // device lists are still read.
    static const json kEmpty = json::object();
    const json* properties = member(entry, "controller_properties");
    if (!properties || !properties->is_object()) properties = &kEmpty;

    BluetoothSnapshot result;
    // An absent value differs from any string, so a missing state counts as on, while discoverable
    // needs an explicit "attrib_on".
    result.isOn = stringMember(*properties, "controller_state") != "attrib_off";
    result.isDiscoverable = stringMember(*properties, "controller_discoverable") == "attrib_on";
    result.connected = devices(member(entry, "device_connected"));
    result.paired = devices(member(entry, "device_not_connected"));
    return result;
}

std::vector<BluetoothDevice> BluetoothReader::devices(const json* value) {
    if (!value || !value->is_array()) return {};
    // Checked before any device is built: one element of another type empties the whole list
    // instead of giving part of it.
    for (const auto& element : *value) {
        if (!element.is_object()) return {};
    }
    std::vector<BluetoothDevice> result;
    for (const auto& element : *value) {
        // Each key is a device's name and its value holds the properties, so one element may
        // describe several devices.
        for (auto it = element.begin(); it != element.end(); ++it) {
            const json& properties = it.value();
            if (!properties.is_object()) continue;
            BluetoothDevice device;
            device.name = trimmedName(cleanName(it.key()));
            device.kind = stringMember(properties, "device_minorType");
            for (const auto& [key, label] : kBatteryKeys) {
                auto text = stringMember(properties, key);
                if (!text) continue;
                if (auto percent = batteryPercent(*text)) device.batteries.push_back({label, *percent});
            }
            device.address = stringMember(properties, "device_address");
            // Text that is not a plain number leaves rssi absent and the device is still listed.
            if (auto text = stringMember(properties, "device_rssi")) device.rssi = signalStrength(*text);
            result.push_back(std::move(device));
        }
    }
    return result;
}

} // namespace tavrix
