/*
 * Maps connection kinds to and from text, decodes interface counters from a raw routing buffer and
 * totals the counters of a set of interfaces. For the buffer, walkInterfaceMessages cuts it into
 * messages and ethernetStyleInterfaces names and filters them. NetworkReader does not use that
 * path itself: it sums what its interfaces_ object returns.
 */
#include "TavrixKit/Readers/NetworkReader.hpp"

#include <array>
#include <cstring>
#include <utility>

namespace tavrix {

namespace {
// Rows are indexed by the enum's numeric value, so they must stay in the order of ConnectionKind;
// a new kind needs its row at the same position.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kKinds{{
    {"wifi", "Wi-Fi"},
    {"wired", "Wired"},
    {"cellular", "Hotspot"},
    {"other", "Connected"},
    {"offline", "Offline"},
}};

// Layout of a routing message and of RTM_IFINFO2's if_msghdr2 with its 64-bit interface data.
constexpr std::size_t kInterfaceMessageSize = 112;
constexpr std::size_t kTypeOffset = 3;
constexpr std::size_t kIndexOffset = 12;
constexpr std::size_t kBytesInOffset = 96;   // if_data64.ifi_ibytes (if_data64 starts at 32)
// The eight bytes from here end at 112, the minimum message size, so the walk's size check covers
// every field it reads.
constexpr std::size_t kBytesOutOffset = 104; // if_data64.ifi_obytes
constexpr std::uint8_t kRTMIfInfo2 = 18;

// Reads byte by byte, so neither alignment nor the host's byte order matters: 0x70, 0x00 gives
// 112. The caller must make sure that offset plus sizeof(T) lies within the span. Widening each
// byte before the shift is needed for 64-bit values, where shifts go up to 56.
template <class T> T littleEndian(std::span<const std::uint8_t> bytes, std::size_t offset) {
    T value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        value |= static_cast<T>(static_cast<T>(bytes[offset + i]) << (8 * i));
    return value;
}
} // namespace

std::string_view rawValue(ConnectionKind kind) {
    return kKinds[static_cast<std::size_t>(kind)].first;
}
std::string_view title(ConnectionKind kind) {
    return kKinds[static_cast<std::size_t>(kind)].second;
}

std::optional<ConnectionKind> connectionKind(std::string_view raw) {
    // The match is exact: "wifi" is found, the title "Wi-Fi" is not.
    for (std::size_t i = 0; i < kKinds.size(); ++i)
        if (kKinds[i].first == raw) return static_cast<ConnectionKind>(i);
    return std::nullopt;
}

bool isEthernetStyleName(std::string_view name) {
    return name.starts_with("en");
}

std::vector<InterfaceMessage> walkInterfaceMessages(std::span<const std::uint8_t> buffer) {
    std::vector<InterfaceMessage> messages;
    std::size_t offset = 0;
    // offset never exceeds the buffer size at this point, so the unsigned subtraction cannot wrap.
    // A remainder below 112 bytes ends the walk.
    while (buffer.size() - offset >= kInterfaceMessageSize) {
        const auto message = buffer.subspan(offset);
        const auto length = littleEndian<std::uint16_t>(message, 0);
        // A message shorter than if_msghdr2 has no counters of its own: its "fields" would be the next message.
        if (message[kTypeOffset] == kRTMIfInfo2 && length >= kInterfaceMessageSize) {
            messages.push_back({littleEndian<std::uint16_t>(message, kIndexOffset),
                                littleEndian<std::uint64_t>(message, kBytesInOffset),
                                littleEndian<std::uint64_t>(message, kBytesOutOffset)});
        }
        // A zero length would leave offset where it is and loop forever.
        if (length == 0) break;
        // Messages of other types are stepped over by their own length, which may be below 112: a
        // 20-byte one at 0 puts the next at 20.
        offset += length;
        // A length that runs past the end stops the walk, but the message itself has already been
        // kept, since its 112 bytes were present.
        if (offset > buffer.size()) break;
    }
    return messages;
}

std::vector<platform::InterfaceCounters>
ethernetStyleInterfaces(std::span<const std::uint8_t> buffer,
                        const std::function<std::optional<std::string>(std::uint16_t index)>& nameOf) {
    std::vector<platform::InterfaceCounters> counted;
    for (const auto& message : walkInterfaceMessages(buffer)) {
        // Called once for each interface message; nameOf must hold a function, as an empty one
        // throws.
        auto name = nameOf(message.index);
        if (!name) continue;
        // Read the way a C name buffer reads: up to its first NUL.
        std::string_view cName(name->data(), ::strnlen(name->data(), name->size()));
        if (!isEthernetStyleName(cName)) continue;
        counted.push_back({std::string(cName), message.bytesIn, message.bytesOut});
    }
    return counted;
}

NetworkReader::NetworkReader(std::shared_ptr<platform::NetworkInterfaces> interfaces)
    : interfaces_(std::move(interfaces)) {}

std::optional<WiredPort> NetworkReader::wiredPort() const {
    return interfaces_ ? interfaces_->wiredPort() : std::nullopt;
}

std::optional<NetworkSnapshot> NetworkReader::read() const {
    // A missing interfaces_ object counts as an unreadable list, so the result is absent and not a
    // total of 0.
    auto list = interfaces_ ? interfaces_->countedInterfaces() : std::nullopt;
    if (!list) return std::nullopt;
    NetworkSnapshot totals;
    for (const auto& interface : *list) {
        totals.bytesIn += interface.bytesIn;
        totals.bytesOut += interface.bytesOut;
    }
    return totals;
}

} // namespace tavrix
