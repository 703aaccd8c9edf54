#pragma once

#include "Notch/NotchController.hpp"

namespace tavrix::app {

class Monitor;

/// Ties the notch to the app model's Bluetooth state: opening the panel asks the model for a fresh reading,
/// the panel's "no devices" comes from the model's latest one, and every change of it reaches the open
/// panel (a device connecting while More is shown makes room for the devices card).
void wireBluetooth(NotchServices& services, Monitor& monitor, NotchController& notch);

} // namespace tavrix::app
