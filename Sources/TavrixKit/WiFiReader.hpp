#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

namespace tavrix {

/// The current Wi-Fi link.
struct WiFiLink {
    std::int64_t rssi = 0;               ///< dBm, negative
    double linkSpeed = 0;                ///< transmit rate, Mbit/s
    std::optional<std::string> standard; ///< "Wi-Fi 6" …

    /// "Strong", "Good", "Fair" or "Weak".
    const char* signal() const {
        if (rssi >= -55) return "Strong";
        if (rssi >= -67) return "Good";
        if (rssi >= -75) return "Fair";
        return "Weak";
    }
    /// (rssi + 90) ÷ 60 clamped to 0…1.
    double signalFraction() const { return std::clamp((static_cast<double>(rssi) + 90.0) / 60.0, 0.0, 1.0); }

    bool operator==(const WiFiLink&) const = default;
};

} // namespace tavrix
