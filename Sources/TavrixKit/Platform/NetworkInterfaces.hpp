#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavrix::platform {

/// One network interface the totals count, with its cumulative byte counters since it came up.
struct InterfaceCounters {
    std::string name;
    std::uint64_t bytesIn = 0;
    std::uint64_t bytesOut = 0;
    bool operator==(const InterfaceCounters&) const = default;
};

/// The machine's own network ports (Wi-Fi, wired, cellular modem) and their byte counters.
/// Which interfaces count is the backend's rule (see `isEthernetStyleName` and `isPhysicalInterface`).
class NetworkInterfaces {
public:
    virtual ~NetworkInterfaces() = default;
    /// The counted interfaces; absent when the interface list cannot be read.
    virtual std::optional<std::vector<InterfaceCounters>> countedInterfaces() = 0;
};

} // namespace tavrix::platform
