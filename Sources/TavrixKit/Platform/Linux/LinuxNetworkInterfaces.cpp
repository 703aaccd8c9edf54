/*
 * Reads sysfs to give the byte counters of the physical interfaces and the wired port in use. Both
 * answers start from the same sorted listing and gather the same facts about each name, from which
 * shared rules decide the type. The choice of counted interfaces is remembered under a lock until
 * the listing changes, while the wired port is looked up afresh on each call. Addresses come from
 * a replaceable query, since sysfs does not hold them.
 */
#include "TavrixKit/Platform/Linux/LinuxNetworkInterfaces.hpp"

#include "TavrixKit/Platform/Linux/LinuxText.hpp"

#include <algorithm>
#include <system_error>
#include <utility>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

namespace tavrix::platform {

namespace fs = std::filesystem;
using namespace linux_text;

namespace {
constexpr std::int64_t kLoopbackType = 772; // ARPHRD_LOOPBACK

// The name must be a plain folder name, as a leading slash would replace the whole path.
// `readInterfaceFacts` checks this; the other callers pass names from the listing.
fs::path interfaceFolder(const fs::path& root, std::string_view name) {
    return rooted(root, "/sys/class/net") / std::string(name);
}

bool present(const fs::path& path) {
    std::error_code error;
    // This form does not throw on a filesystem error; a path that cannot be examined counts as
    // absent.
    return fs::exists(path, error);
}

std::optional<std::uint64_t> readCounter(const fs::path& path) {
    auto text = readFile(path, 64);
    if (!text) return std::nullopt;
    return parseU64(*text);
}
} // namespace

std::string parseUeventDevType(std::string_view uevent) {
    std::string devType;
    forEachLine(uevent, [&](std::string_view line) {
        auto pair = splitKeyValue(line, '=');
        // Each match overwrites the one before, so with several DEVTYPE lines the last one counts.
        if (pair && pair->first == "DEVTYPE") devType = std::string(pair->second);
    });
    return devType;
}

std::optional<std::vector<std::string>> listNetworkInterfaces(const fs::path& root) {
    std::error_code error;
    fs::directory_iterator it(rooted(root, "/sys/class/net"), error);
    if (error) return std::nullopt;
    std::vector<std::string> names;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error) return std::nullopt;
        names.push_back(it->path().filename().string());
    }
    // Directory order is not fixed. `countedInterfaces` compares whole listings, so a mere
    // reordering would look like a change, and `wiredPort` depends on the order for its choice.
    std::sort(names.begin(), names.end());
    return names;
}

LinuxInterfaceFacts readInterfaceFacts(const fs::path& root, std::string_view name) {
    LinuxInterfaceFacts facts;
    facts.name = std::string(name);
    // Interface names never hold a slash or name a folder of their own; such a name leads nowhere.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos) return facts;
    const fs::path folder = interfaceFolder(root, name);
    facts.hasDevice = present(folder / "device");
    // An unreadable type gives no value, which equals no number, so the interface is then not a
    // loopback.
    facts.isLoopback = readInteger(folder / "type") == kLoopbackType;
    facts.isBridge = present(folder / "bridge");
    facts.isTunTap = present(folder / "tun_flags");
    facts.isWireless = present(folder / "wireless") || present(folder / "phy80211");
    if (auto uevent = readFile(folder / "uevent", 4096)) facts.devType = parseUeventDevType(*uevent);
    // DEVTYPE can only add to the folder test above: either sign is enough to make it a bridge.
    if (facts.devType == "bridge") facts.isBridge = true;
    return facts;
}

std::optional<std::string> interfaceAddress(std::string_view name) {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return std::nullopt;
    std::optional<std::string> v4, v6;
    for (const ifaddrs* a = list; a; a = a->ifa_next) {
        // getifaddrs can list an interface without an address, so the pointer is tested before the
        // family is read through it.
        if (!a->ifa_addr || !a->ifa_name || name != a->ifa_name) continue;
        // Room for the longest IPv6 text with its zero byte; an IPv4 text fits too.
        char text[INET6_ADDRSTRLEN] = {};
        if (a->ifa_addr->sa_family == AF_INET && !v4) {
            const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
            if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) v4 = text;
        } else if (a->ifa_addr->sa_family == AF_INET6 && !v6) {
            const auto* in = reinterpret_cast<const sockaddr_in6*>(a->ifa_addr);
            if (!IN6_IS_ADDR_LINKLOCAL(&in->sin6_addr) && ::inet_ntop(AF_INET6, &in->sin6_addr, text, sizeof text))
                v6 = text;
        }
    }
    ::freeifaddrs(list);
    return v4 ? v4 : v6;
}

LinuxNetworkInterfaces::LinuxNetworkInterfaces(fs::path root, AddressQuery address)
    : root_(std::move(root)), address_(std::move(address)) {}

std::optional<WiredPort> LinuxNetworkInterfaces::wiredPort() {
    auto names = listNetworkInterfaces(root_);
    if (!names) return std::nullopt;
    std::optional<WiredPort> found;
    for (const auto& name : *names) {
        if (interfaceType(readInterfaceFacts(root_, name)) != InterfaceType::wiredEthernet) continue;
        const fs::path folder = interfaceFolder(root_, name);
        // An interface whose state cannot be read is passed over like one that is down.
        if (readLine(folder / "operstate") != "up") continue;
        // Calling an empty query would throw, so it is tested first and the port then has no
        // address.
        WiredPort port{.name = name, .address = address_ ? address_(name) : std::nullopt, .speed = std::nullopt};
        // The kernel reports -1 (or refuses the read) when the driver does not know the speed.
        if (auto speed = readInteger(folder / "speed"); speed && *speed > 0) port.speed = *speed;
        // A port with an address wins at once, and the first one without is kept in reserve. If
        // eth0 is up without an address and eth1 is up with one, the answer is eth1.
        if (port.address) return port;
        if (!found) found = std::move(port);
    }
    return found;
}

std::optional<std::vector<InterfaceCounters>> LinuxNetworkInterfaces::countedInterfaces() {
    auto names = listNetworkInterfaces(root_);
    if (!names) return std::nullopt;
    // Which interfaces count is decided again only when the list of interfaces changed.
    std::lock_guard lock(mutex_);
    // `listed_` starts empty, so the first listing with a name in it fills `physical_`.
    if (*names != listed_) {
        listed_ = *names;
        physical_.clear();
        for (const auto& name : listed_)
            if (isPhysicalInterface(readInterfaceFacts(root_, name))) physical_.push_back(name);
    }
    std::vector<InterfaceCounters> counted;
    // Still under the lock, because another call could rebuild `physical_` during this loop.
    for (const auto& name : physical_) {
        const fs::path statistics = interfaceFolder(root_, name) / "statistics";
        auto in = readCounter(statistics / "rx_bytes");
        auto out = readCounter(statistics / "tx_bytes");
        // An interface that went away between the listing and the read is left out.
        if (!in || !out) continue;
        counted.push_back({name, *in, *out});
    }
    return counted;
}

} // namespace tavrix::platform
