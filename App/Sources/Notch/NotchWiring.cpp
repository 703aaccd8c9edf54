/*
 * Connects the notch to the monitor's Bluetooth state through two callbacks and one signal.
 */
#include "Notch/NotchWiring.hpp"

#include "Monitor.hpp"

namespace tavrix::app {

void wireBluetooth(NotchServices& services, Monitor& monitor, NotchController& notch) {
    // Both callbacks hold `monitor` by reference, so it must outlive them.
    services.refreshBluetooth = [&monitor] { monitor.refreshBluetooth(); };
    services.noDevices = [&monitor] {
        const auto& bluetooth = monitor.bluetooth();
        // No reading yet counts as no devices.
        return !bluetooth || bluetooth->connected.empty();
    };
    QObject::connect(&monitor, &Monitor::bluetoothChanged, &notch, &NotchController::bluetoothChanged,
                     Qt::UniqueConnection);
}

} // namespace tavrix::app
