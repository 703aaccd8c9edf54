#pragma once

#include "TavrixKit/Platform/NetworkInterfaces.hpp"
#include "TavrixKit/Platform/Policy/NetworkInterfaceRule.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix {

/// Summed byte counters of the physical interfaces since each came up.
struct NetworkSnapshot {
    std::uint64_t bytesIn = 0;
    std::uint64_t bytesOut = 0;
    bool operator==(const NetworkSnapshot&) const = default;
};

enum class ConnectionKind { wifi, wired, cellular, other, offline };

using platform::WiredPort;

/// "wifi", "wired", "cellular", "other", "offline".
std::string_view rawValue(ConnectionKind kind);
/// "Wi-Fi", "Wired", "Hotspot", "Connected", "Offline".
std::string_view title(ConnectionKind kind);
/// The kind with that raw value; absent for any other text.
std::optional<ConnectionKind> connectionKind(std::string_view raw);

// Which interfaces the totals count ------------------------------------------------------------------------------

/// By name: Ethernet-style interfaces, whose names begin "en" (Wi-Fi and wired ports alike).
bool isEthernetStyleName(std::string_view name);

// By the kernel's facts, which say the same of the machine's own ports: LinuxInterfaceFacts, isPhysicalInterface
// (Platform/Policy).

// The routing sysctl's interface list ------------------------------------------------------------------------------

/// The fields of one interface message (RTM_IFINFO2) of the NET_RT_IFLIST2 list.
struct InterfaceMessage {
    std::uint16_t index = 0;
    std::uint64_t bytesIn = 0;
    std::uint64_t bytesOut = 0;
    bool operator==(const InterfaceMessage&) const = default;
};

/// Walks a NET_RT_IFLIST2 buffer (little-endian routing messages) and returns its interface messages in order.
std::vector<InterfaceMessage> walkInterfaceMessages(std::span<const std::uint8_t> buffer);

/// The interfaces of a NET_RT_IFLIST2 buffer that count: each message's index is named by `nameOf`
/// (if_indextoname); unnamed interfaces and names not beginning "en" are left out.
std::vector<platform::InterfaceCounters>
ethernetStyleInterfaces(std::span<const std::uint8_t> buffer,
                        const std::function<std::optional<std::string>(std::uint16_t index)>& nameOf);

/// Sums the byte counters of the machine's own network interfaces.
class NetworkReader {
public:
    explicit NetworkReader(std::shared_ptr<platform::NetworkInterfaces> interfaces);

    /// The totals (0 and 0 when no interface counts); absent when the interface list cannot be read.
    std::optional<NetworkSnapshot> read() const;
    /// The wired port in use; absent when none is up.
    std::optional<WiredPort> wiredPort() const;

private:
    std::shared_ptr<platform::NetworkInterfaces> interfaces_;
};

} // namespace tavrix
