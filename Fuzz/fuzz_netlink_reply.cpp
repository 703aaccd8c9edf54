// rtnetlink replies and events as the kernel would send them: every length is checked against its container.
#include "TavrixKit/Platform/Linux/LinuxPathMonitor.hpp"
#include "TavrixKit/Readers/NetworkPath.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavrix::platform;
    const std::span<const std::uint8_t> bytes(data, size);
    auto reply = parseNetlinkReply(bytes);

    // The sequence filter sees the same bytes.
    std::uint32_t sequence = 0;
    if (size >= 12) std::memcpy(&sequence, data + 8, sizeof sequence);
    auto ours = parseNetlinkReply(bytes, sequence);
    if (ours.routes.size() > reply.routes.size() || ours.links.size() > reply.links.size()) __builtin_trap();

    auto path = pathFromRoutes(reply.routes, reply.links, [](std::string_view name) {
        return name.empty() ? InterfaceType::other : static_cast<InterfaceType>(name.front() % 5);
    });
    if (!path.satisfied && !path.interfaces.empty()) __builtin_trap();
    (void)tavrix::NetworkPath::kind(path);
    return 0;
}
