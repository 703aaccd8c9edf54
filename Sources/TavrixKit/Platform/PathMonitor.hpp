#pragma once

#include <algorithm>
#include <functional>
#include <vector>

namespace tavrix::platform {

/// The kinds of interface a network path can use.
enum class InterfaceType { wifi, wiredEthernet, cellular, loopback, other };

/// One state of the system's network path.
struct NetworkPathState {
    bool satisfied = false;                ///< the path can reach the network
    std::vector<InterfaceType> interfaces; ///< the kinds of interface it uses

    bool uses(InterfaceType type) const {
        return std::find(interfaces.begin(), interfaces.end(), type) != interfaces.end();
    }
    bool operator==(const NetworkPathState&) const = default;
};

/// Watches the system's network path and reports each state to a handler.
class PathMonitor {
public:
    using Handler = std::function<void(const NetworkPathState&)>;
    virtual ~PathMonitor() = default;
    /// Starts reporting: the current state first, then every change, each on the monitor's own thread.
    /// Called at most once. The handler is not called any more once the monitor is destroyed.
    virtual void start(Handler handler) = 0;
};

} // namespace tavrix::platform
