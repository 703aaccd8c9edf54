/*
 * Maps the snapshot's missing part to one sentence; the switch has no default, so an unlisted
 * value also yields empty text.
 */
#include "Vocabulary/BluetoothMissing.hpp"

namespace tavrix::app {

std::string bluetoothMissingLine(const BluetoothSnapshot& snapshot) {
    switch (snapshot.missing) {
    case BluetoothMissing::adapter:
        return "This computer has no Bluetooth adapter.";
    case BluetoothMissing::service:
        return "The Bluetooth service isn’t running.";
    case BluetoothMissing::nothing:
        break;
    }
    return {};
}

} // namespace tavrix::app
