#pragma once

// The machine's thermal state. On Linux (Platform/Linux/LinuxThermalStatus.hpp): serious when a thermal zone
// has reached one of its "passive" trip points or a CPU's throttle counters grew lately (they are summed
// every few readings, not every one);
// critical at a "hot" or "critical" trip point; nominal otherwise, and whenever nothing can be read.

#include <memory>

namespace tavrix::platform {

enum class ThermalLevel { nominal, serious, critical };

class ThermalStatus {
public:
    virtual ~ThermalStatus() = default;
    /// The state now. Blocking (reads the system's thermal files); call it off the main thread.
    virtual ThermalLevel read() = 0;
};

std::unique_ptr<ThermalStatus> makeThermalStatus();

} // namespace tavrix::platform
