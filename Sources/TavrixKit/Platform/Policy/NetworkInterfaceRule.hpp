#pragma once

// Which Linux network interfaces are the machine's own ports, and what kind each is. The byte counters
// (Platform/Linux) and the readers above them decide alike, so the rule lives here, below both.

#include "TavrixKit/Platform/PathMonitor.hpp"

#include <string>
#include <string_view>

namespace tavrix {

/// What sysfs tells about one Linux interface (/sys/class/net/NAME).
struct LinuxInterfaceFacts {
    std::string name;
    bool hasDevice = false;  ///< a "device" link: backed by hardware
    bool isLoopback = false; ///< link type 772
    bool isBridge = false;   ///< a "bridge" folder or DEVTYPE=bridge
    bool isTunTap = false;   ///< a "tun_flags" file
    bool isWireless = false; ///< a "wireless" folder or a "phy80211" link
    std::string devType;     ///< DEVTYPE of "uevent" ("wwan", "vlan"…), empty when none
};

/// The machine's own ports, i.e. interfaces backed by a device: never loopback, bridges, veth pairs, tun/tap,
/// docker or stacked interfaces (VLANs, bonds).
bool isPhysicalInterface(const LinuxInterfaceFacts& facts);

/// The path's interface type of one interface: wireless → Wi-Fi, a wwan modem → cellular, any other physical
/// interface → wired Ethernet, everything else (loopback, tunnels, bridges…) → other.
platform::InterfaceType interfaceType(const LinuxInterfaceFacts& facts);

} // namespace tavrix
