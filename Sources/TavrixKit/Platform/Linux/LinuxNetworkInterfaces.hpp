#pragma once

#include "TavrixKit/Platform/NetworkInterfaces.hpp"
#include "TavrixKit/Platform/Policy/NetworkInterfaceRule.hpp"

#include <filesystem>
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

/// Byte counters of the physical interfaces (isPhysicalInterface) from /sys/class/net/*/statistics.
class LinuxNetworkInterfaces final : public NetworkInterfaces {
public:
    explicit LinuxNetworkInterfaces(std::filesystem::path root = "/");
    std::optional<std::vector<InterfaceCounters>> countedInterfaces() override;

private:
    std::filesystem::path root_;
    std::mutex mutex_;
    std::vector<std::string> listed_;   ///< the interface names of the last listing
    std::vector<std::string> physical_; ///< those of them that count
};

} // namespace tavrix::platform
