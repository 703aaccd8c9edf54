#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tavrix {

/// Summed byte counters of the physical interfaces since each came up.
struct NetworkSnapshot {
    std::uint64_t bytesIn = 0;
    std::uint64_t bytesOut = 0;
    bool operator==(const NetworkSnapshot&) const = default;
};

enum class ConnectionKind { wifi, wired, cellular, other, offline };

/// "wifi", "wired", "cellular", "other", "offline".
std::string_view rawValue(ConnectionKind kind);
/// "Wi-Fi", "Wired", "Hotspot", "Connected", "Offline".
std::string_view title(ConnectionKind kind);
/// The kind with that raw value; absent for any other text.
std::optional<ConnectionKind> connectionKind(std::string_view raw);

} // namespace tavrix
