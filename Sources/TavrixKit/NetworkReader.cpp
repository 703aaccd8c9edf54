/*
 * Keeps each connection kind's two texts in one table, indexed by kind and searched by raw value.
 */
#include "TavrixKit/NetworkReader.hpp"

#include <array>
#include <utility>

namespace tavrix {

namespace {
// Rows must follow the order of `ConnectionKind`: `cellular` is 2, so it reads the third row.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kKinds{{
    {"wifi", "Wi-Fi"},
    {"wired", "Wired"},
    {"cellular", "Hotspot"},
    {"other", "Connected"},
    {"offline", "Offline"},
}};
} // namespace

std::string_view rawValue(ConnectionKind kind) {
    return kKinds[static_cast<std::size_t>(kind)].first;
}
std::string_view title(ConnectionKind kind) {
    return kKinds[static_cast<std::size_t>(kind)].second;
}

std::optional<ConnectionKind> connectionKind(std::string_view raw) {
    // The match is exact, so "WiFi" gives no kind.
    for (std::size_t i = 0; i < kKinds.size(); ++i)
        if (kKinds[i].first == raw) return static_cast<ConnectionKind>(i);
    return std::nullopt;
}

} // namespace tavrix
