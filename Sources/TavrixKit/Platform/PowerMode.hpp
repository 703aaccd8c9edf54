#pragma once

// Whether the machine saves energy: the low-power mode and whether it runs on external power. On Linux
// (Platform/Linux/LinuxPowerMode.hpp) low power is power-profiles-daemon's active profile "power-saver";
// external power is a mains or USB supply that is online, or a machine without a system battery.

#include <memory>

namespace tavrix::platform {

struct PowerModeState {
    bool lowPower = false;
    bool externalPower = false;
    bool operator==(const PowerModeState&) const = default;
};

class PowerMode {
public:
    virtual ~PowerMode() = default;
    /// The state now. Blocking (system bus, power-supply files); call it off the main thread.
    virtual PowerModeState read() = 0;
};

std::unique_ptr<PowerMode> makePowerMode();

} // namespace tavrix::platform
