/*
 * Keeps the latest connection kind that a path monitor reports. The first current() starts the
 * monitor; each report then passes through kind() and store() into kind_, which current() copies
 * out under the same lock.
 */
#include "TavrixKit/Readers/NetworkPath.hpp"

#include <array>
#include <utility>

namespace tavrix {

NetworkPath::NetworkPath(std::unique_ptr<platform::PathMonitor> monitor) : monitor_(std::move(monitor)) {}

NetworkPath::~NetworkPath() {
    // Stop the monitor first: its thread calls back into this object.
    monitor_.reset();
}

ConnectionKind NetworkPath::current() {
    std::call_once(started_, [this] {
        // lock_ is not yet held here, so a monitor that reports from within start() can enter
        // store() without a deadlock. Without a monitor the kind stays other.
        if (monitor_) monitor_->start([this](const platform::NetworkPathState& path) { store(kind(path)); });
    });
    std::lock_guard guard(lock_);
    return kind_;
}

void NetworkPath::store(ConnectionKind kind) {
    std::lock_guard guard(lock_);
    kind_ = kind;
}

ConnectionKind NetworkPath::kind(const platform::NetworkPathState& path) {
    using platform::InterfaceType;
    if (!path.satisfied) return ConnectionKind::offline;
    // The order decides when a path uses several types: one with both Wi-Fi and wired Ethernet
    // counts as wifi.
    constexpr std::array<std::pair<InterfaceType, ConnectionKind>, 3> kOrder{{
        {InterfaceType::wifi, ConnectionKind::wifi},
        {InterfaceType::wiredEthernet, ConnectionKind::wired},
        {InterfaceType::cellular, ConnectionKind::cellular},
    }};
    for (const auto& [type, kind] : kOrder)
        if (path.uses(type)) return kind;
    return ConnectionKind::other;
}

} // namespace tavrix
