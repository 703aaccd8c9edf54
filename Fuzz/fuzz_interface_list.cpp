// The routing sysctl's interface list (NET_RT_IFLIST2) as raw bytes: the walk must end and stay inside the buffer.
#include "TavrixKit/Readers/NetworkReader.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavrix;
    const std::span<const std::uint8_t> bytes(data, size);
    auto messages = walkInterfaceMessages(bytes);
    // The division rounds down, so 223 bytes may yield one message at most and 111 bytes none.
    if (messages.size() > size / 112) __builtin_trap();

    // The index picks the kind of answer: 4 has no name, 5 gives "en5" and 7 gives "lo0". For 6,
    // the explicit length of 4 keeps the NUL and the x after it in the name.
    auto counted = ethernetStyleInterfaces(bytes, [](std::uint16_t index) -> std::optional<std::string> {
        switch (index % 4) {
        case 0:
            return std::nullopt;
        case 1:
            return "en" + std::to_string(index);
        case 2:
            return std::string("en\0x", 4);
        default:
            return "lo0";
        }
    });
    // Interfaces may be dropped from the walked messages, never added.
    if (counted.size() > messages.size()) __builtin_trap();
    for (const auto& interface : counted)
        if (!isEthernetStyleName(interface.name)) __builtin_trap();
    return 0;
}
