#pragma once

#include "TavrixKit/Platform/PathMonitor.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tavrix::platform {

// rtnetlink messages, decoded from the bytes of one netlink datagram --------------------------------------------

struct NetlinkNextHop {
    std::int32_t interfaceIndex = 0;
    std::uint8_t flags = 0; ///< RTNH_F_*
    bool operator==(const NetlinkNextHop&) const = default;
};

/// RTM_NEWROUTE / RTM_DELROUTE.
struct NetlinkRoute {
    bool removed = false;
    std::uint8_t family = 0;
    std::uint8_t destinationLength = 0;
    std::uint8_t type = 0;   ///< RTN_*
    std::uint32_t table = 0; ///< RTA_TABLE, else rtm_table
    std::uint32_t flags = 0; ///< rtm_flags
    std::optional<std::uint32_t> priority;
    std::vector<NetlinkNextHop> nextHops; ///< RTA_OIF, or each hop of RTA_MULTIPATH
    bool usesNextHopObject = false;       ///< RTA_NH_ID: the interface is not in the message
    bool operator==(const NetlinkRoute&) const = default;
};

/// RTM_NEWLINK / RTM_DELLINK.
struct NetlinkLink {
    bool removed = false;
    std::int32_t index = 0;
    std::uint32_t flags = 0; ///< IFF_*
    std::string name;        ///< IFLA_IFNAME
    bool operator==(const NetlinkLink&) const = default;
};

struct NetlinkReply {
    std::vector<NetlinkRoute> routes;
    std::vector<NetlinkLink> links;
    bool done = false;        ///< NLMSG_DONE seen
    bool interrupted = false; ///< NLM_F_DUMP_INTR: the dump changed while it was taken
    bool malformed = false;   ///< a length ran past its container; what came before it is kept
    std::optional<int> error; ///< errno of an NLMSG_ERROR (an acknowledgement is not an error)
};

/// Decodes the netlink messages of one datagram. With `sequence`, messages of other sequence numbers are skipped.
NetlinkReply parseNetlinkReply(std::span<const std::uint8_t> bytes, std::optional<std::uint32_t> sequence = {});

/// The path the default routes of the main table make: satisfied when there is a usable default unicast route;
/// it uses the interfaces of the preferred (lowest-metric) default routes of each address family.
NetworkPathState pathFromRoutes(const std::vector<NetlinkRoute>& routes, const std::vector<NetlinkLink>& links,
                                const std::function<InterfaceType(std::string_view name)>& typeOf);

/// Dumps links and routes over rtnetlink and returns the path they make; absent when the dump fails.
/// Interface types come from ROOT/sys/class/net.
std::optional<NetworkPathState> readNetworkPath(const std::filesystem::path& root = "/");

/// Path monitor over rtnetlink: reports the path on start and again whenever routes or links change
/// (RTMGRP_LINK, RTMGRP_IPV4_ROUTE, RTMGRP_IPV6_ROUTE), from a thread of its own that stops on destruction.
class LinuxPathMonitor final : public PathMonitor {
public:
    explicit LinuxPathMonitor(std::filesystem::path root = "/");
    ~LinuxPathMonitor() override;
    LinuxPathMonitor(const LinuxPathMonitor&) = delete;
    LinuxPathMonitor& operator=(const LinuxPathMonitor&) = delete;

    void start(Handler handler) override;

private:
    void run(Handler handler);

    std::filesystem::path root_;
    int wakeFd_ = -1;
    std::thread thread_;
};

} // namespace tavrix::platform
