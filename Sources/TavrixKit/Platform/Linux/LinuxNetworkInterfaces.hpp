#pragma once

#include "TavrixKit/Platform/NetworkInterfaces.hpp"
#include "TavrixKit/Platform/Policy/NetworkInterfaceRule.hpp"

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix::platform {

/// DEVTYPE of a sysfs "uevent" file ("wwan", "vlan"…); empty when it has none.
std::string parseUeventDevType(std::string_view uevent);

/// The interface names under ROOT/sys/class/net, sorted; absent when that folder cannot be read.
std::optional<std::vector<std::string>> listNetworkInterfaces(const std::filesystem::path& root);

/// What ROOT/sys/class/net/NAME tells about one interface.
LinuxInterfaceFacts readInterfaceFacts(const std::filesystem::path& root, std::string_view name);

/// The address of an interface (getifaddrs): its first IPv4 address, else its first IPv6 address that is not
/// link-local; absent with neither.
std::optional<std::string> interfaceAddress(std::string_view name);
using AddressQuery = std::function<std::optional<std::string>(std::string_view name)>;

/// Byte counters of the physical interfaces (isPhysicalInterface) from /sys/class/net/*/statistics; the wired
/// port in use among the interfaces of type wired Ethernet whose operstate is "up", with its link speed from
/// /sys/class/net/NAME/speed (a speed below 1 is none).
class LinuxNetworkInterfaces final : public NetworkInterfaces {
public:
    /// `address` answers for the interfaces under `root`; by default getifaddrs.
    explicit LinuxNetworkInterfaces(std::filesystem::path root = "/", AddressQuery address = interfaceAddress);
    std::optional<std::vector<InterfaceCounters>> countedInterfaces() override;
    std::optional<WiredPort> wiredPort() override;

private:
    std::filesystem::path root_;
    AddressQuery address_;
    std::mutex mutex_;
    std::vector<std::string> listed_;   ///< the interface names of the last listing
    std::vector<std::string> physical_; ///< those of them that count
};

} // namespace tavrix::platform
