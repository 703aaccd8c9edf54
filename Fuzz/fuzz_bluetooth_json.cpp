// The system profiler's Bluetooth JSON: whatever the bytes, the reader gives a snapshot whose names are
// trimmed and whose lowest battery is one of the device's batteries, or nothing.
#include "TavrixKit/Readers/BluetoothReader.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void check(const tavrix::BluetoothDevice& device) {
    if (!device.name.empty() && (device.name.front() == ' ' || device.name.front() == '\t' ||
                                 device.name.back() == ' ' || device.name.back() == '\t'))
        std::abort();
    auto lowest = device.lowestBattery();
    if (lowest.has_value() == device.batteries.empty()) std::abort();
    if (!lowest) return;
    if (std::find(device.batteries.begin(), device.batteries.end(), *lowest) == device.batteries.end()) std::abort();
    for (const auto& battery : device.batteries) {
        if (battery.percent < 0) std::abort();
        if (battery.label != "Case" && battery.percent < lowest->percent) std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto snapshot = tavrix::BluetoothReader::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!snapshot) return 0;
    for (const auto& device : snapshot->connected)
        check(device);
    for (const auto& device : snapshot->paired)
        check(device);
    return 0;
}
