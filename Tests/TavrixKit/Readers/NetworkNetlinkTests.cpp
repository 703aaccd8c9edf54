/*
 * Tests how rtnetlink replies become a network path and how a monitor follows that path. The
 * helpers build messages byte by byte: routeBody encodes a Route, netlinkMessage wraps it,
 * parseNetlinkReply reads it back, and pathFromRoutes joins the routes with the links to give a
 * state. Dumps from the fixture folder go through the same steps. The last tests use the running
 * kernel: one compares the result with /proc, another changes routes inside a private network
 * namespace and waits for the reports.
 */
#include "TavrixKit/Platform/Linux/LinuxNetworkInterfaces.hpp"
#include "TavrixKit/Platform/Linux/LinuxPathMonitor.hpp"
#include "TavrixKit/Platform/Linux/LinuxText.hpp"
#include "TavrixKit/Readers/NetworkPath.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <sched.h>
#include <set>
#include <thread>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>

using namespace tavrix;
using namespace tavrix::platform;
using namespace std::chrono_literals;

namespace {

const std::filesystem::path kFixtures = std::filesystem::path(TAVRIX_FIXTURES) / "net";

using Bytes = std::vector<std::uint8_t>;

// Copies the object's bytes as they lie in memory, which suits netlink because its headers and
// integers are in host byte order. T has to be trivially copyable.
template <class T> void append(Bytes& bytes, const T& value) {
    const auto* raw = reinterpret_cast<const std::uint8_t*>(&value);
    bytes.insert(bytes.end(), raw, raw + sizeof value);
}
// Rounds the size up to a multiple of 4, the alignment netlink uses, and fills with zeros: 5
// becomes 8, while 8 stays 8.
void pad(Bytes& bytes) {
    bytes.resize((bytes.size() + 3) & ~std::size_t{3});
}

// The stored length counts the header and payload but not the padding. The name "eth0" with its
// zero byte gives 4 + 5 = 9, and the attribute then takes up 12 bytes.
Bytes attribute(std::uint16_t type, const Bytes& payload) {
    Bytes out;
    append(out, rtattr{static_cast<unsigned short>(sizeof(rtattr) + payload.size()), type});
    out.insert(out.end(), payload.begin(), payload.end());
    pad(out);
    return out;
}
Bytes u32(std::uint32_t value) {
    Bytes out;
    append(out, value);
    return out;
}

// As in attribute, the length leaves out the padding. The default flag marks the message as one
// part of a longer reply, which NLMSG_DONE ends.
Bytes netlinkMessage(std::uint16_t type, const Bytes& body, std::uint32_t sequence = 1,
                     std::uint16_t flags = NLM_F_MULTI) {
    Bytes out;
    append(out, nlmsghdr{static_cast<std::uint32_t>(sizeof(nlmsghdr) + body.size()), type, flags, sequence, 0});
    out.insert(out.end(), body.begin(), body.end());
    pad(out);
    return out;
}

// A route in short form, which routeBody turns into bytes. Untouched, it is an IPv4 unicast
// default route in the main table that names no interface. An optional field left unset produces
// no attribute at all, which is not the same as sending 0. The setters return the object so that a
// test case fits in one expression.
struct Route {
    std::uint8_t family = AF_INET;
    std::uint8_t destinationLength = 0;
    std::uint8_t table = RT_TABLE_MAIN;
    std::uint8_t type = RTN_UNICAST;
    std::uint32_t flags = 0;
    std::optional<std::uint32_t> oif;
    std::optional<std::uint32_t> priority;
    std::optional<std::uint32_t> longTable;
    // Flags belong to the single hop, so one hop can be dead while the route stays usable through
    // another.
    std::vector<std::pair<std::int32_t, std::uint8_t>> hops; // RTA_MULTIPATH (index, flags)

    Route& inet6() {
        family = AF_INET6;
        return *this;
    }
    Route& prefix(std::uint8_t length) {
        destinationLength = length;
        return *this;
    }
    // Table 1000 puts RT_TABLE_COMPAT in the header byte and 1000 in the attribute; table 100
    // would go into both. A parser therefore has to let the attribute win over the byte.
    Route& inTable(std::uint32_t id) { // ids past 255 only fit RTA_TABLE
        table = static_cast<std::uint8_t>(id > 255 ? std::uint32_t{RT_TABLE_COMPAT} : id);
        longTable = id;
        return *this;
    }
    Route& ofType(std::uint8_t routeType) {
        type = routeType;
        return *this;
    }
    Route& withFlags(std::uint32_t routeFlags) {
        flags = routeFlags;
        return *this;
    }
    Route& dev(std::uint32_t index) {
        oif = index;
        return *this;
    }
    Route& metric(std::uint32_t value) {
        priority = value;
        return *this;
    }
    Route& hop(std::int32_t index, std::uint8_t hopFlags = 0) {
        hops.emplace_back(index, hopFlags);
        return *this;
    }
};

Bytes routeBody(const Route& r) {
    Bytes body;
    rtmsg header{};
    header.rtm_family = r.family;
    header.rtm_dst_len = r.destinationLength;
    header.rtm_table = r.table;
    header.rtm_type = r.type;
    header.rtm_flags = r.flags;
    append(body, header);
    if (r.longTable) {
        auto a = attribute(RTA_TABLE, u32(*r.longTable));
        body.insert(body.end(), a.begin(), a.end());
    }
    if (r.oif) {
        auto a = attribute(RTA_OIF, u32(*r.oif));
        body.insert(body.end(), a.begin(), a.end());
    }
    if (r.priority) {
        auto a = attribute(RTA_PRIORITY, u32(*r.priority));
        body.insert(body.end(), a.begin(), a.end());
    }
    if (!r.hops.empty()) {
        Bytes hops;
        for (auto [index, flags] : r.hops) {
            rtnexthop hop{};
            // The length covers the hop alone, as no nested attributes follow it. The struct is 8
            // bytes, so hops can be joined without padding.
            hop.rtnh_len = sizeof hop;
            hop.rtnh_flags = flags;
            hop.rtnh_ifindex = index;
            append(hops, hop);
        }
        auto a = attribute(RTA_MULTIPATH, hops);
        body.insert(body.end(), a.begin(), a.end());
    }
    return body;
}

Bytes linkBody(std::int32_t index, const std::string& name) {
    Bytes body;
    ifinfomsg header{};
    header.ifi_index = index;
    append(body, header);
    Bytes text(name.begin(), name.end());
    // The kernel sends interface names with their ending zero byte, so the parser has to strip it.
    text.push_back(0);
    auto a = attribute(IFLA_IFNAME, text);
    body.insert(body.end(), a.begin(), a.end());
    return body;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// A fixture that cannot be read gives an empty vector and no failure here, so the tests first
// assert that there is content.
Bytes readFixture(const char* name) {
    auto text = linux_text::readFile(kFixtures / "netlink" / name);
    return text ? Bytes(text->begin(), text->end()) : Bytes{};
}

/// wlan0 = 3, eth0 = 2, wwan0 = 4, wg0 = 5
const std::vector<NetlinkLink> kLinks{
    {false, 2, 0, "eth0"}, {false, 3, 0, "wlan0"}, {false, 4, 0, "wwan0"}, {false, 5, 0, "wg0"}};

// Takes the place of the sysfs lookup, so the path tests do not depend on real interfaces. wg0
// falls through to other, as a tunnel should.
InterfaceType typeByName(std::string_view name) {
    if (name == "wlan0") return InterfaceType::wifi;
    if (name == "eth0") return InterfaceType::wiredEthernet;
    if (name == "wwan0") return InterfaceType::cellular;
    return InterfaceType::other;
}

// Sends the routes through encoding, parsing and path choice, so each case covers the whole chain.
// An empty list makes an empty buffer, which has to parse as a reply without routes and not as a
// malformed one.
ConnectionKind kindOfRoutes(const std::vector<Route>& routes) {
    Bytes bytes;
    for (const auto& route : routes) {
        auto message = netlinkMessage(RTM_NEWROUTE, routeBody(route));
        bytes.insert(bytes.end(), message.begin(), message.end());
    }
    auto reply = parseNetlinkReply(bytes);
    EXPECT_FALSE(reply.malformed);
    return NetworkPath::kind(pathFromRoutes(reply.routes, kLinks, typeByName));
}

} // namespace

TEST(NetlinkReply, decodesARealRouteAndLinkDump) {
    // The second argument is the sequence number to accept: 7 for the route dump and 8 for the
    // link dump. Messages with another number are skipped.
    const auto routes = parseNetlinkReply(readFixture("route-dump.bin"), 7);
    EXPECT_TRUE(routes.done);
    EXPECT_FALSE(routes.malformed);
    EXPECT_FALSE(routes.error);
    ASSERT_FALSE(routes.routes.empty());
    const auto& first = routes.routes.front(); // default via 192.0.2.1 dev eth0
    EXPECT_EQ(first.family, AF_INET);
    EXPECT_EQ(first.destinationLength, 0);
    EXPECT_EQ(first.table, RT_TABLE_MAIN);
    EXPECT_EQ(first.type, RTN_UNICAST);
    // A route through one interface is held as a list with one hop, the same form as a multipath
    // route, so later code has one case to handle.
    EXPECT_EQ(first.nextHops, (std::vector<NetlinkNextHop>{{4, 0}}));

    const auto links = parseNetlinkReply(readFixture("link-dump.bin"), 8);
    EXPECT_TRUE(links.done);
    EXPECT_FALSE(links.malformed);
    ASSERT_EQ(links.links.size(), 4u);
    EXPECT_EQ(links.links[0].name, "lo");
    EXPECT_EQ(links.links[3].name, "eth0");
    EXPECT_EQ(links.links[3].index, 4);

    // The two dumps are joined by index: the route leaves through 4, link 4 is eth0, and
    // typeByName calls that wired.
    auto path = pathFromRoutes(routes.routes, links.links, typeByName);
    EXPECT_EQ(path, (NetworkPathState{true, {InterfaceType::wiredEthernet}}));
    // Another dump's sequence number is not ours.
    EXPECT_TRUE(parseNetlinkReply(readFixture("route-dump.bin"), 8).routes.empty());
}

TEST(NetlinkReply, cutAnywhereItKeepsWhatCameBeforeAndSaysSo) {
    const auto bytes = readFixture("route-dump.bin");
    const auto whole = parseNetlinkReply(bytes);
    ASSERT_GT(bytes.size(), 100u);
    // Offsets at which a message starts. A cut there leaves only whole messages, so these are the
    // sizes at which a shortened reply is not malformed; 0 is one of them.
    std::set<std::size_t> boundaries;
    for (std::size_t offset = 0; offset + sizeof(nlmsghdr) <= bytes.size();) {
        boundaries.insert(offset);
        nlmsghdr header;
        // The header is copied out because a position in a byte buffer need not be aligned for
        // nlmsghdr.
        std::memcpy(&header, bytes.data() + offset, sizeof header);
        // The walk relies on a well-formed fixture, since a length of 0 would leave the offset
        // where it is.
        offset += NLMSG_ALIGN(header.nlmsg_len);
    }
    // Tries each shorter size, down to nothing. The routes found must be the first ones of the
    // whole parse, unchanged and in order, so a half-read message never shows up as a route.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        auto part = parseNetlinkReply(std::span(bytes.data(), size));
        ASSERT_LE(part.routes.size(), whole.routes.size()) << size;
        for (std::size_t i = 0; i < part.routes.size(); ++i)
            ASSERT_EQ(part.routes[i], whole.routes[i]) << size;
        ASSERT_EQ(part.malformed, !boundaries.contains(size)) << size;
    }
}

TEST(NetlinkReply, errorsAcknowledgementsAndBadLengths) {
    Bytes error;
    // The kernel reports a failure as a negative errno at the start of the body, and the parser
    // gives it back as positive. A value of 0 is an acknowledgement and so no error.
    append(error, std::int32_t{-EPERM});
    EXPECT_EQ(parseNetlinkReply(netlinkMessage(NLMSG_ERROR, error)).error, EPERM);
    Bytes ack;
    append(ack, std::int32_t{0});
    EXPECT_EQ(parseNetlinkReply(netlinkMessage(NLMSG_ERROR, ack)).error, std::nullopt);
    Bytes weird;
    // INT32_MIN has no positive counterpart in 32 bits, so negating it would overflow. The parser
    // has to answer with EPROTO instead.
    append(weird, std::int32_t{INT32_MIN});
    EXPECT_EQ(parseNetlinkReply(netlinkMessage(NLMSG_ERROR, weird)).error, EPROTO);

    // A message length shorter than its header, or past the datagram.
    auto shortLength = netlinkMessage(NLMSG_DONE, u32(0));
    // On a little-endian machine this is the low byte of the message length: 16 + 4 = 20 becomes
    // 8, less than the header alone.
    shortLength[0] = 8;
    EXPECT_TRUE(parseNetlinkReply(shortLength).malformed);
    EXPECT_FALSE(parseNetlinkReply(shortLength).done);
    auto longLength = netlinkMessage(NLMSG_DONE, u32(0));
    // The message now claims 200 bytes in a buffer of 20.
    longLength[0] = 200;
    EXPECT_TRUE(parseNetlinkReply(longLength).malformed);

    // An attribute longer than its message; a route body shorter than rtmsg.
    auto badAttribute = routeBody(Route().dev(2));
    // The first attribute follows rtmsg directly, so this byte belongs to its length: 8 becomes
    // 60, with only 8 bytes left in the body.
    badAttribute[sizeof(rtmsg)] = 60;
    EXPECT_TRUE(parseNetlinkReply(netlinkMessage(RTM_NEWROUTE, badAttribute)).malformed);
    EXPECT_TRUE(parseNetlinkReply(netlinkMessage(RTM_NEWROUTE, u32(0))).malformed);

    // The kernel sets NLM_F_DUMP_INTR when the table changed during a dump, so the parts may not
    // fit together. The parser passes this on for the caller to decide.
    auto interrupted = netlinkMessage(RTM_NEWROUTE, routeBody(Route().dev(2)), 1, NLM_F_MULTI | NLM_F_DUMP_INTR);
    EXPECT_TRUE(parseNetlinkReply(interrupted).interrupted);
}

TEST(NetlinkReply, routeFieldsAndNextHops) {
    // One buffer holds several message types. Routes and links go to separate lists, and the
    // deleted link is kept with a mark instead of being dropped, so that pathFromRoutes can act on
    // it.
    auto reply = parseNetlinkReply(concat({
        netlinkMessage(RTM_NEWROUTE, routeBody(Route().inet6().inTable(1000).metric(1024).hop(2).hop(3, RTNH_F_DEAD))),
        netlinkMessage(RTM_DELLINK, linkBody(7, "usb0")),
        netlinkMessage(NLMSG_DONE, u32(0)),
    }));
    EXPECT_TRUE(reply.done);
    EXPECT_FALSE(reply.malformed);
    ASSERT_EQ(reply.routes.size(), 1u);
    EXPECT_EQ(reply.routes[0].table, 1000u);
    EXPECT_EQ(reply.routes[0].priority, 1024u);
    EXPECT_EQ(reply.routes[0].nextHops, (std::vector<NetlinkNextHop>{{2, 0}, {3, RTNH_F_DEAD}}));
    ASSERT_EQ(reply.links.size(), 1u);
    EXPECT_TRUE(reply.links[0].removed);
    EXPECT_EQ(reply.links[0].name, "usb0");
}

TEST(NetworkPathFromRoutes, defaultRoutesMakeTheKind) {
    struct Case {
        const char* what;
        std::vector<Route> routes;
        ConnectionKind kind;
    };
    // The lower metric wins: with 600 and 100 the Wi-Fi route drops out and the kind is wired.
    // When IPv4 uses eth0 and IPv6 uses wlan0, both count and Wi-Fi ranks first. An index that no
    // link explains is still a connection, of kind other, while a route naming no interface is
    // none.
    const Case cases[] = {
        {"no route", {}, ConnectionKind::offline},
        {"only a subnet", {Route().prefix(24).dev(2)}, ConnectionKind::offline},
        {"Wi-Fi default", {Route().dev(3)}, ConnectionKind::wifi},
        {"modem default", {Route().dev(4).metric(700)}, ConnectionKind::cellular},
        {"unreachable default", {Route().ofType(RTN_UNREACHABLE).dev(2)}, ConnectionKind::offline},
        {"carrier lost", {Route().withFlags(RTNH_F_LINKDOWN).dev(2)}, ConnectionKind::offline},
        {"default only in a VPN's own table", {Route().inTable(51820).dev(5)}, ConnectionKind::offline},
        {"wired preferred by metric over Wi-Fi",
         {Route().dev(3).metric(600), Route().dev(2).metric(100)},
         ConnectionKind::wired},
        {"IPv4 wired and IPv6 Wi-Fi", {Route().dev(2), Route().inet6().dev(3)}, ConnectionKind::wifi},
        {"multipath with a dead Wi-Fi hop", {Route().hop(3, RTNH_F_DEAD).hop(2)}, ConnectionKind::wired},
        {"tunnel default", {Route().dev(5)}, ConnectionKind::other},
        {"interface unknown", {Route().dev(42)}, ConnectionKind::other},
        {"no interface at all", {Route()}, ConnectionKind::offline},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kindOfRoutes(c.routes), c.kind) << c.what;
}

TEST(NetworkPathFromRoutes, removedRoutesAndLinksAreNotUsed) {
    // A deletion has the same body as an addition, so only the message type tells them apart.
    auto reply = parseNetlinkReply(netlinkMessage(RTM_DELROUTE, routeBody(Route().dev(2))));
    EXPECT_FALSE(pathFromRoutes(reply.routes, kLinks, typeByName).satisfied);

    std::vector<NetlinkLink> links = kLinks;
    // wlan0 is now listed once as present and once as removed. The removal has to win: the route
    // still makes the path satisfied, but its interface type is no longer known.
    links.push_back({true, 3, 0, "wlan0"});
    auto wifi = parseNetlinkReply(netlinkMessage(RTM_NEWROUTE, routeBody(Route().dev(3))));
    EXPECT_EQ(pathFromRoutes(wifi.routes, links, typeByName), (NetworkPathState{true, {InterfaceType::other}}));
}

TEST(LinuxPathMonitor, interfaceTypesFromSysfs) {
    const auto root = kFixtures / "laptop";
    struct Case {
        const char* name;
        InterfaceType type;
    };
    // Virtual interfaces come out as other, and so does gone0, which has no folder; an interface
    // that vanishes between two reads is no failure.
    const Case cases[] = {
        {"enp0s31f6", InterfaceType::wiredEthernet},
        {"wlp2s0", InterfaceType::wifi},
        {"wwan0", InterfaceType::cellular},
        {"lo", InterfaceType::loopback},
        {"tun0", InterfaceType::other},
        {"docker0", InterfaceType::other},
        {"veth1a2b3c", InterfaceType::other},
        {"br0", InterfaceType::other},
        {"gone0", InterfaceType::other},
    };
    for (const auto& c : cases)
        EXPECT_EQ(interfaceType(readInterfaceFacts(root, c.name)), c.type) << c.name;
}

namespace {

/// This machine's default routes as /proc shows them, read without netlink.
std::vector<std::string> procDefaultRouteInterfaces() {
    std::vector<std::string> interfaces;
    using namespace linux_text;
    // A route counts when it is up and is not a reject route, which only refuses packets. Both
    // files print the flags in hexadecimal, hence the base 16 below.
    constexpr unsigned kUp = 0x1, kReject = 0x200;
    if (auto text = readFile("/proc/net/route")) {
        forEachLine(*text, [&](std::string_view line) {
            std::string_view rest = line;
            // nextToken takes the token off the front of rest, so columns must be read in file
            // order, including those that are thrown away.
            auto name = nextToken(rest), destination = nextToken(rest);
            nextToken(rest); // gateway
            auto flags = parseNumber<unsigned>(nextToken(rest), 16);
            for (int i = 0; i < 3; ++i)
                nextToken(rest); // refcnt, use, metric
            auto mask = nextToken(rest);
            if (destination == "00000000" && mask == "00000000" && flags && (*flags & kUp) && !(*flags & kReject))
                interfaces.emplace_back(name);
        });
    }
    if (auto text = readFile("/proc/net/ipv6_route")) {
        forEachLine(*text, [&](std::string_view line) {
            std::string_view rest = line;
            auto destination = nextToken(rest);
            auto length = nextToken(rest);
            for (int i = 0; i < 6; ++i)
                nextToken(rest); // source, source length, next hop, metric, refcnt, use
            auto flags = parseNumber<unsigned>(nextToken(rest), 16);
            auto name = nextToken(rest);
            // This file prints an address as 32 hexadecimal digits without colons, so the default
            // destination is 32 zeros.
            if (destination == std::string(32, '0') && length == "00" && flags && (*flags & kUp) &&
                !(*flags & kReject) && name != "lo")
                interfaces.emplace_back(name);
        });
    }
    // An interface can appear twice, for instance with an IPv4 and an IPv6 default; the caller
    // looks only at the kinds.
    return interfaces;
}

/// Collects what a monitor reports, for a test to wait on.
struct Reports {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<NetworkPathState> states;

    // The handler keeps a plain pointer to this object, so Reports has to outlive the monitor. The
    // tests declare it first, which destroys it last. The lock is needed because the monitor calls
    // from its own thread.
    PathMonitor::Handler handler() {
        return [this](const NetworkPathState& state) {
            std::lock_guard guard(mutex);
            states.push_back(state);
            changed.notify_all();
        };
    }
    // Hands out the oldest report not yet taken, so repeated calls see the states in order. The
    // predicate catches a report that came before the wait and ignores wakeups with an empty
    // queue. The tests also use the absent result to show that nothing was reported.
    std::optional<NetworkPathState> next(std::chrono::milliseconds timeout = 5s) {
        std::unique_lock guard(mutex);
        if (!changed.wait_for(guard, timeout, [&] { return !states.empty(); })) return std::nullopt;
        auto state = states.front();
        states.pop_front();
        return state;
    }
};

} // namespace

TEST(LinuxPathMonitor, liveKindAgreesWithTheRoutingTable) {
    const auto defaults = procDefaultRouteInterfaces();
    auto path = readNetworkPath();
    ASSERT_TRUE(path) << "rtnetlink answers on every Linux machine";
    // Holds as long as the machine's routes stay the same between the two reads above.
    EXPECT_EQ(path->satisfied, !defaults.empty());

    ConnectionKind expected = ConnectionKind::offline;
    if (!defaults.empty()) {
        NetworkPathState fromProc{true, {}};
        for (const auto& name : defaults)
            fromProc.interfaces.push_back(interfaceType(readInterfaceFacts("/", name)));
        expected = NetworkPath::kind(fromProc);
        // /proc lists every default route, netlink's path only the preferred ones: the kinds agree whenever the
        // machine's default routes all go through one kind of interface, as they do here.
        if (std::all_of(fromProc.interfaces.begin(), fromProc.interfaces.end(),
                        [&](InterfaceType t) { return t == fromProc.interfaces.front(); })) {
            EXPECT_EQ(NetworkPath::kind(*path), expected);
        }
    }

    // The same through NetworkPath and its monitor thread.
    NetworkPath networkPath(std::make_unique<LinuxPathMonitor>());
    auto kind = networkPath.current();
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // current() answers other until the first report arrives, so this waits for up to 5 seconds.
    // When other is also the expected kind, the two cannot be told apart and there is no wait.
    while (kind == ConnectionKind::other && expected != ConnectionKind::other &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
        kind = networkPath.current();
    }
    // Compared with the direct netlink read and not with expected, which may differ when the
    // defaults use several kinds of interface.
    EXPECT_EQ(kind, NetworkPath::kind(*path));
}

TEST(LinuxPathMonitor, followsRouteChangesInAPrivateNetworkNamespace) {
    // Everything runs on a thread moved into a fresh network namespace: only a loopback that is down, and no
    // default route. The monitor thread started from there, and the `ip` commands, inherit that namespace.
    std::string skipped;
    std::thread scenario([&] {
        // unshare moves only the calling thread, so the rest of the test process keeps its
        // network. It needs privileges that an ordinary account may lack, and then the test is
        // skipped.
        if (::unshare(CLONE_NEWNET) != 0) {
            skipped = "cannot create a network namespace here";
            return;
        }
        Reports reports;
        auto monitor = std::make_unique<LinuxPathMonitor>();
        monitor->start(reports.handler());
        // The monitor reports the starting state without waiting for a change.
        EXPECT_EQ(reports.next(), (NetworkPathState{false, {}}));

        if (std::system("ip link set lo up && ip route add default dev lo") != 0) {
            skipped = "the ip command is not available";
            return;
        }
        // One report covers both commands: bringing lo up adds no default route, so the path
        // changes only with the second.
        EXPECT_EQ(reports.next(), (NetworkPathState{true, {InterfaceType::loopback}}));

        // A failed assertion here returns from the lambda only; the monitor is then destroyed
        // before reports.
        ASSERT_EQ(std::system("ip route del default"), 0);
        EXPECT_EQ(reports.next(), (NetworkPathState{false, {}}));

        // A change that leaves the path as it was is not reported again.
        ASSERT_EQ(std::system("ip route add 10.9.8.0/24 dev lo"), 0);
        // Silence is the passing result and uses up the whole wait, so the timeout is short.
        EXPECT_EQ(reports.next(300ms), std::nullopt);

        const auto before = std::chrono::steady_clock::now();
        monitor.reset();
        EXPECT_LT(std::chrono::steady_clock::now() - before, 1s) << "the monitor thread wakes up to stop";
    });
    scenario.join();
    // skipped is written on the other thread and read only after join, so it needs no lock.
    if (!skipped.empty()) GTEST_SKIP() << skipped;
}

TEST(LinuxPathMonitor, stopsCleanlyWhetherStartedOrNot) {
    { LinuxPathMonitor unused; }
    Reports reports;
    auto monitor = std::make_unique<LinuxPathMonitor>();
    monitor->start(reports.handler());
    monitor->start(reports.handler()); // a second start is ignored
    EXPECT_TRUE(reports.next());
    monitor.reset();
    // The queue has to be empty: no duplicate from the second start, and no late report after the
    // monitor is gone.
    EXPECT_FALSE(reports.next(100ms));
}
