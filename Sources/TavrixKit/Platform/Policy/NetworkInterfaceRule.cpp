/*
 * Decides an interface's type by elimination: the physical rule runs before the wireless and wwan
 * checks, so those facts count only for an interface that passed it.
 */
#include "TavrixKit/Platform/Policy/NetworkInterfaceRule.hpp"

namespace tavrix {

bool isPhysicalInterface(const LinuxInterfaceFacts& facts) {
    if (!facts.hasDevice || facts.isLoopback || facts.isBridge || facts.isTunTap) return false;
    if (facts.devType == "bridge" || facts.devType == "vlan" || facts.devType == "bond") return false;
    const std::string_view name = facts.name;
    return !name.starts_with("veth") && !name.starts_with("docker") && name != "lo";
}

platform::InterfaceType interfaceType(const LinuxInterfaceFacts& facts) {
    using platform::InterfaceType;
    // Tested before the physical rule, which also rejects loopback and would turn it into other.
    if (facts.isLoopback) return InterfaceType::loopback;
    if (!isPhysicalInterface(facts)) return InterfaceType::other;
    if (facts.isWireless) return InterfaceType::wifi;
    if (facts.devType == "wwan") return InterfaceType::cellular;
    return InterfaceType::wiredEthernet;
}

} // namespace tavrix
