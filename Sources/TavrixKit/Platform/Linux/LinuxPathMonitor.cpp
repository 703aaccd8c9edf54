/*
 * Finds out which kinds of interface carry the default route and reports it again when that
 * changes. A read goes through dump, which asks the kernel over rtnetlink for its links and then
 * its routes, parseNetlinkReply, which decodes each datagram, and pathFromRoutes, which picks the
 * preferred default routes. The monitor thread repeats that read whenever its second, subscribed
 * socket signals a change; the messages on that socket are thrown away, since they only say that a
 * new dump is due. The destructor ends the thread through the eventfd that start creates.
 */
#include "TavrixKit/Platform/Linux/LinuxPathMonitor.hpp"

#include "TavrixKit/Platform/Linux/LinuxNetlink.hpp"

#include "TavrixKit/Platform/Linux/LinuxNetworkInterfaces.hpp"
#include "TavrixKit/Platform/Policy/NetworkInterfaceRule.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <iterator>
#include <map>
#include <system_error>
#include <utility>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace tavrix::platform {

namespace {

using Bytes = std::span<const std::uint8_t>;

// Netlink pads messages, attributes and next hops to four bytes: a length of 5 takes up 8, a
// length of 8 stays 8.
constexpr std::size_t align4(std::size_t length) {
    return (length + 3) & ~std::size_t{3};
}

// Copies instead of casting, because a position in the byte buffer need not be aligned for T.
// Nothing is checked here: the caller must know that sizeof(T) bytes follow the offset.
template <class T> T load(Bytes bytes, std::size_t offset = 0) {
    T value{};
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

/// Calls f(type, payload) for each rtattr of `bytes`; false when an attribute's length runs past the end.
template <class F> bool forEachAttribute(Bytes bytes, F&& f) {
    std::size_t offset = 0;
    // The subtraction cannot wrap, because the step at the end of the loop never takes the offset
    // past the size. Fewer than four bytes at the end are ignored.
    while (bytes.size() - offset >= sizeof(rtattr)) {
        const auto length = load<std::uint16_t>(bytes, offset);
        const auto type = load<std::uint16_t>(bytes, offset + 2);
        if (length < sizeof(rtattr) || length > bytes.size() - offset) return false;
        // The top two bits of the type are flags (nested, network byte order); without the mask a
        // flagged attribute would match no RTA_ or IFLA_ constant.
        f(static_cast<std::uint16_t>(type & NLA_TYPE_MASK),
          bytes.subspan(offset + sizeof(rtattr), length - sizeof(rtattr)));
        // The last attribute may come without its padding, so the step is capped at what is left:
        // a length of 6 with 6 bytes left moves by 6, not 8.
        offset += std::min(align4(length), bytes.size() - offset);
    }
    return true;
}

std::optional<std::uint32_t> u32(Bytes payload) {
    if (payload.size() < sizeof(std::uint32_t)) return std::nullopt;
    return load<std::uint32_t>(payload);
}

// Reads the array inside RTA_MULTIPATH. The length of a hop also covers attributes nested in it,
// such as its gateway, which are stepped over unread. Hops read before a bad length stay in the
// list.
bool parseNextHops(Bytes bytes, std::vector<NetlinkNextHop>& hops) {
    std::size_t offset = 0;
    while (bytes.size() - offset >= sizeof(rtnexthop)) {
        const auto length = load<std::uint16_t>(bytes, offset);
        if (length < sizeof(rtnexthop) || length > bytes.size() - offset) return false;
        hops.push_back({load<std::int32_t>(bytes, offset + offsetof(rtnexthop, rtnh_ifindex)),
                        load<std::uint8_t>(bytes, offset + offsetof(rtnexthop, rtnh_flags))});
        offset += std::min(align4(length), bytes.size() - offset);
    }
    return true;
}

// A payload too short for the fixed header adds no route. After a broken attribute the route is
// still added with what was decoded so far, and false tells the caller to mark the reply
// malformed.
bool parseRoute(Bytes payload, bool removed, NetlinkReply& reply) {
    if (payload.size() < sizeof(rtmsg)) return false;
    const auto header = load<rtmsg>(payload);
    NetlinkRoute route;
    route.removed = removed;
    route.family = header.rtm_family;
    route.destinationLength = header.rtm_dst_len;
    route.type = header.rtm_type;
    route.table = header.rtm_table;
    route.flags = header.rtm_flags;
    bool hopsWellFormed = true;
    const bool wellFormed =
        forEachAttribute(payload.subspan(align4(sizeof(rtmsg))), [&](std::uint16_t type, Bytes data) {
            switch (type) {
            case RTA_TABLE:
                // The header field has only 8 bits, so a table number above 255 fits only in this
                // attribute, which therefore overrides the header.
                if (auto table = u32(data)) route.table = *table;
                break;
            case RTA_PRIORITY:
                route.priority = u32(data);
                break;
            case RTA_OIF:
                // A single interface has no hop flags of its own, hence 0; its state is judged by
                // the flags of the route.
                if (auto index = u32(data)) route.nextHops.push_back({static_cast<std::int32_t>(*index), 0});
                break;
            case RTA_MULTIPATH:
                // The call stands left of && so that it runs, and gathers its hops, even when an
                // earlier attribute was bad.
                hopsWellFormed = parseNextHops(data, route.nextHops) && hopsWellFormed;
                break;
            case RTA_NH_ID:
                route.usesNextHopObject = true;
                break;
            default:
                break;
            }
        });
    reply.routes.push_back(std::move(route));
    return wellFormed && hopsWellFormed;
}

bool parseLink(Bytes payload, bool removed, NetlinkReply& reply) {
    if (payload.size() < sizeof(ifinfomsg)) return false;
    const auto header = load<ifinfomsg>(payload);
    NetlinkLink link;
    link.removed = removed;
    link.index = header.ifi_index;
    link.flags = header.ifi_flags;
    const bool wellFormed =
        forEachAttribute(payload.subspan(align4(sizeof(ifinfomsg))), [&](std::uint16_t type, Bytes data) {
            if (type != IFLA_IFNAME) return;
            const auto* text = reinterpret_cast<const char*>(data.data());
            // Bounded by the payload, so a name without a terminating zero is not read past its
            // end.
            link.name.assign(text, ::strnlen(text, data.size()));
        });
    reply.links.push_back(std::move(link));
    return wellFormed;
}

// Serves both rtm_flags and the flags of a hop, since the kernel uses the same RTNH_F_ bits in
// both.
bool usableHop(std::uint32_t flags) {
    return (flags & (RTNH_F_DEAD | RTNH_F_LINKDOWN)) == 0;
}

} // namespace

NetlinkReply parseNetlinkReply(Bytes bytes, std::optional<std::uint32_t> sequence) {
    NetlinkReply reply;
    std::size_t offset = 0;
    while (bytes.size() - offset >= sizeof(nlmsghdr)) {
        const auto header = load<nlmsghdr>(bytes, offset);
        // Must come before the subspan below: a shorter length would wrap the subtraction, a
        // longer one would reach past the datagram. A length of 0 would also keep the loop in
        // place.
        if (header.nlmsg_len < sizeof(nlmsghdr) || header.nlmsg_len > bytes.size() - offset) {
            reply.malformed = true;
            break;
        }
        const Bytes payload = bytes.subspan(offset + sizeof(nlmsghdr), header.nlmsg_len - sizeof(nlmsghdr));
        // The offset moves on before the sequence check, so that a skipped message does not come
        // round again.
        offset += std::min(align4(header.nlmsg_len), bytes.size() - offset);
        if (sequence && header.nlmsg_seq != *sequence) continue;
        if (header.nlmsg_flags & NLM_F_DUMP_INTR) reply.interrupted = true;
        bool wellFormed = true;
        switch (header.nlmsg_type) {
        case NLMSG_DONE:
            reply.done = true;
            break;
        case NLMSG_ERROR:
            // The payload starts with a negative errno, or 0 for an acknowledgement: -1 is stored
            // as 1, while a positive code becomes EPROTO.
            if (payload.size() < sizeof(std::int32_t)) {
                wellFormed = false;
            } else if (auto code = load<std::int32_t>(payload); code != 0) {
                // -INT_MIN does not exist; any negative code is an errno.
                reply.error = code < 0 && code != INT32_MIN ? -code : EPROTO;
            }
            break;
        case RTM_NEWROUTE:
        case RTM_DELROUTE:
            wellFormed = parseRoute(payload, header.nlmsg_type == RTM_DELROUTE, reply);
            break;
        case RTM_NEWLINK:
        case RTM_DELLINK:
            wellFormed = parseLink(payload, header.nlmsg_type == RTM_DELLINK, reply);
            break;
        default:
            break;
        }
        if (!wellFormed) reply.malformed = true;
    }
    // Catches a tail too short to be a header, such as 3 stray bytes after the last message.
    if (offset != bytes.size()) reply.malformed = true;
    return reply;
}

NetworkPathState pathFromRoutes(const std::vector<NetlinkRoute>& routes, const std::vector<NetlinkLink>& links,
                                const std::function<InterfaceType(std::string_view name)>& typeOf) {
    // Entries are applied in order, so for one index the last link wins and a removal takes the
    // name away again.
    std::map<std::int32_t, std::string> names;
    for (const auto& link : links) {
        if (link.removed)
            names.erase(link.index);
        else
            names[link.index] = link.name;
    }

    // A destination length of 0 makes it a default route; RTN_UNICAST leaves out defaults that
    // only reject or drop traffic. A route with a next hop object passes on its own flags, any
    // other needs at least one live hop, so one without hops is not usable.
    auto usable = [](const NetlinkRoute& route) {
        if (route.removed || route.destinationLength != 0 || route.type != RTN_UNICAST) return false;
        if (route.table != RT_TABLE_MAIN || !usableHop(route.flags)) return false;
        if (route.usesNextHopObject) return true;
        return std::any_of(route.nextHops.begin(), route.nextHops.end(),
                           [](const NetlinkNextHop& hop) { return usableHop(hop.flags); });
    };

    NetworkPathState path;
    auto use = [&](InterfaceType type) {
        if (!path.uses(type)) path.interfaces.push_back(type);
    };
    // Metrics are compared only within a family. With IPv4 defaults at 100 and 600 and an IPv6
    // default at 1024, the path uses the interfaces of the 100 and the 1024 route. The IPv4 types
    // come first in the list.
    for (const std::uint8_t family : {std::uint8_t{AF_INET}, std::uint8_t{AF_INET6}}) {
        // A route without a priority counts as metric 0 and so beats one with a higher metric.
        // Routes that tie for the lowest are all used below.
        std::optional<std::uint32_t> best;
        for (const auto& route : routes)
            if (route.family == family && usable(route))
                best = std::min(best.value_or(UINT32_MAX), route.priority.value_or(0));
        if (!best) continue;
        path.satisfied = true;
        for (const auto& route : routes) {
            if (route.family != family || !usable(route) || route.priority.value_or(0) != *best) continue;
            if (route.usesNextHopObject && route.nextHops.empty()) use(InterfaceType::other);
            for (const auto& hop : route.nextHops) {
                // A multipath route is usable with one live hop, so its dead hops still have to be
                // left out here.
                if (!usableHop(hop.flags)) continue;
                auto name = names.find(hop.interfaceIndex);
                // The links were dumped before the routes, so a route can name an interface that
                // is not in the list; it counts as other.
                use(name == names.end() ? InterfaceType::other : typeOf(name->second));
            }
        }
    }
    return path;
}

namespace {

/// A netlink socket closed on scope exit.
class Socket {
public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor twice.
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

/// Sends one dump request (RTM_GETLINK or RTM_GETROUTE) and gathers its reply until NLMSG_DONE.
std::optional<NetlinkReply> dump(int fd, std::uint16_t type, std::uint32_t sequence) {
    // Either body starts right behind the header, and nlmsg_len decides how much is sent: 16 + 12
    // = 28 bytes for routes, 16 + 16 = 32 for links. The family byte stays 0 (AF_UNSPEC), so one
    // route dump brings both IPv4 and IPv6.
    struct {
        nlmsghdr header;
        union {
            rtmsg route;
            ifinfomsg link;
        } body;
    } request{};
    const std::size_t bodySize = type == RTM_GETROUTE ? sizeof(rtmsg) : sizeof(ifinfomsg);
    request.header.nlmsg_len = static_cast<std::uint32_t>(NLMSG_LENGTH(bodySize));
    request.header.nlmsg_type = type;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = sequence;
    // A port id of 0 addresses the kernel.
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(fd, &request, request.header.nlmsg_len, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0)
        return std::nullopt;

    NetlinkReply all;
    std::vector<std::uint8_t> buffer(64 * 1024);
    // A dump usually spans several datagrams. One bad part discards everything gathered, because a
    // table with gaps could yield a wrong path; an interruption flagged in one part marks the
    // whole result.
    for (;;) {
        auto reply = receiveFromKernel(fd, buffer);
        if (!reply) return std::nullopt;
        auto part = parseNetlinkReply(*reply, sequence);
        if (part.malformed || part.error) return std::nullopt;
        all.interrupted = all.interrupted || part.interrupted;
        std::move(part.routes.begin(), part.routes.end(), std::back_inserter(all.routes));
        std::move(part.links.begin(), part.links.end(), std::back_inserter(all.links));
        if (part.done) {
            all.done = true;
            return all;
        }
    }
}

/// A non-blocking rtnetlink socket subscribed to link and route changes; -1 when that fails.
int subscribedSocket() {
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (fd < 0) return -1;
    sockaddr_nl groups{};
    groups.nl_family = AF_NETLINK;
    groups.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&groups), sizeof groups) < 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

constexpr int kDumpAttempts = 3;
// Pause after the first event of a burst, before the tables are read again.
constexpr int kSettleMilliseconds = 100;

} // namespace

std::optional<NetworkPathState> readNetworkPath(const std::filesystem::path& root) {
    // Shared by all callers and atomic, so that concurrent reads also draw different numbers, by
    // which dump tells its own reply from others.
    static std::atomic<std::uint32_t> sequences{1};
    for (int attempt = 0; attempt < kDumpAttempts; ++attempt) {
        // Each attempt opens a new socket, so nothing left from an interrupted dump can reach the
        // next one.
        Socket socket(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE));
        if (socket.fd() < 0) return std::nullopt;
        timeval timeout{2, 0}; // a kernel that never answers must not hang the monitor
        ::setsockopt(socket.fd(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        // The first dump has to be read to its end before the second starts, since both use this
        // socket.
        auto links = dump(socket.fd(), RTM_GETLINK, sequences++);
        if (!links) return std::nullopt;
        auto routes = dump(socket.fd(), RTM_GETROUTE, sequences++);
        if (!routes) return std::nullopt;
        // An interrupted dump can mix old and new entries, so both tables are taken again. After
        // the last attempt the result is absent, not a possibly mixed path.
        if (links->interrupted || routes->interrupted) continue;
        return pathFromRoutes(routes->routes, links->links, [&root](std::string_view name) {
            return tavrix::interfaceType(readInterfaceFacts(root, name));
        });
    }
    return std::nullopt;
}

LinuxPathMonitor::LinuxPathMonitor(std::filesystem::path root) : root_(std::move(root)) {}

// Waits for a handler call in progress, so the handler must not destroy the monitor: the thread
// would join itself. The descriptor is closed only after the join, because the thread polls it
// until then.
LinuxPathMonitor::~LinuxPathMonitor() {
    if (thread_.joinable()) {
        const std::uint64_t one = 1;
        while (::write(wakeFd_, &one, sizeof one) < 0 && errno == EINTR) {
        }
        thread_.join();
    }
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

// The descriptor doubles as the mark of a started monitor: later calls do nothing, even when the
// thread could not be created. Only after a failed eventfd can start be tried again.
void LinuxPathMonitor::start(Handler handler) {
    if (wakeFd_ >= 0 || !handler) return;
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0) return;
    try {
        thread_ = std::thread([this, handler = std::move(handler)] { run(handler); });
    } catch (const std::system_error&) {
        // No thread, no reports: the kind stays what it was before the first report.
    }
}

// Runs on the monitor's thread, and so does each handler call. The descriptor it polls was set
// before the thread was created.
void LinuxPathMonitor::run(Handler handler) {
    // Subscribe before the first dump so that no change between the two goes unseen.
    // Without events (no socket or no subscription) the first report is all there is.
    Socket events(subscribedSocket());

    std::optional<NetworkPathState> reported;
    // A failed read keeps the last reported path. The first successful read always differs from
    // the empty value, so an unsatisfied path is reported too.
    auto evaluate = [&] {
        auto path = readNetworkPath(root_);
        if (path && path != reported) {
            reported = path;
            handler(*path);
        }
    };
    // ENOBUFS only says that messages were lost; others may still be queued, so reading goes on
    // until the socket is empty.
    auto drain = [&] {
        std::array<std::uint8_t, 16 * 1024> sink{};
        for (;;) {
            const ssize_t got = ::recv(events.fd(), sink.data(), sink.size(), MSG_DONTWAIT);
            if (got < 0 && (errno == EINTR || errno == ENOBUFS)) continue;
            if (got <= 0) return;
        }
    };

    evaluate();
    std::array<pollfd, 2> watched{{{wakeFd_, POLLIN, 0}, {events.fd(), POLLIN, 0}}};
    // Without an event socket only the eventfd is watched, and the thread just waits for the
    // destructor.
    const nfds_t count = events.fd() >= 0 ? 2 : 1;
    for (;;) {
        if (::poll(watched.data(), count, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Any event on the eventfd means stop, so its counter is never read, and it is checked
        // before the changes.
        if (watched[0].revents) return;
        if (count < 2 || watched[1].revents == 0) continue;
        // POLLERR is ENOBUFS: events were lost, which the next dump makes up for.
        // Changes come in bursts (a link going up adds addresses and routes): let one settle, then read once.
        drain();
        // Watches only the eventfd, so that destruction does not have to wait out the pause. Three
        // changes within these 100 ms lead to one read, not three.
        if (::poll(watched.data(), 1, kSettleMilliseconds) > 0) return;
        // Has to come before the read, not after it: a change that arrives during the dump then
        // stays queued and wakes the next poll.
        drain();
        evaluate();
    }
}

} // namespace tavrix::platform
