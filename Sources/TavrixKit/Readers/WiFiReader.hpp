#pragma once

#include "TavrixKit/Platform/WiFiClient.hpp"

#include <algorithm>
#include <cstdint>
#include <memory>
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

/// The Wi-Fi generation of a PHY mode and channel band: "Wi-Fi", "Wi-Fi 4" … "Wi-Fi 7"; absent for mode 0 or an
/// unknown mode.
std::optional<std::string> wifiStandard(std::int64_t phyMode, std::optional<std::int64_t> channelBand);

/// Reads the link of the default Wi-Fi interface.
class WiFiReader {
public:
    explicit WiFiReader(std::shared_ptr<platform::WiFiClient> client);

    /// Absent when there is no Wi-Fi interface, it is powered off, or it is not associated (RSSI 0).
    std::optional<WiFiLink> read() const;

private:
    std::shared_ptr<platform::WiFiClient> client_;
};

} // namespace tavrix
