#pragma once

#include "TavrixKit/Readers/BluetoothReader.hpp"

#include <optional>
#include <string>

namespace tavrix::app {

/// The symbol and the short kind label shown beside a Bluetooth device's name, decided by its reported kind
/// and, for a few well-known products, its name. Pure; callable from any thread.
namespace DeviceKind {

/// Always a symbol name; the radio-waves symbol when nothing matches.
std::string symbol(const BluetoothDevice& device);
/// The kind as reported, else "Tablet" or "Phone" from the name, else none (callers show "Device").
std::optional<std::string> label(const BluetoothDevice& device);

} // namespace DeviceKind

} // namespace tavrix::app
