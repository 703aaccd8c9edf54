#pragma once

#include "TavrixKit/Readers/BluetoothReader.hpp"

#include <string>

namespace tavrix::app {

/// Why there is no Bluetooth at all, as the Bluetooth page and the dropdown say it; empty when the machine has
/// it (on or off).
std::string bluetoothMissingLine(const BluetoothSnapshot& snapshot);

} // namespace tavrix::app
