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

/// A wired port that is up: what the system knows of the connection it makes.
struct WiredPort {
    std::string name;                   ///< the interface ("enp3s0")
    std::optional<std::string> address; ///< its IPv4 address, else a global IPv6 one; absent with neither
    std::optional<std::int64_t> speed;  ///< the link speed in Mbit/s; absent where the driver does not say
    bool operator==(const WiredPort&) const = default;
};

/// The machine's own network ports (Wi-Fi, wired, cellular modem) and their byte counters.
/// Which interfaces count is the backend's rule (see `isEthernetStyleName` and `isPhysicalInterface`).
class NetworkInterfaces {
public:
    virtual ~NetworkInterfaces() = default;
    /// The counted interfaces; absent when the interface list cannot be read.
    virtual std::optional<std::vector<InterfaceCounters>> countedInterfaces() = 0;
    /// The wired port in use: the first one up that has an address, else the first one up; absent when no
    /// wired port is up.
    virtual std::optional<WiredPort> wiredPort() = 0;
};

} // namespace tavrix::platform
