/*
 * Reads the default Wi-Fi interface through the client and names the Wi-Fi generation of its link.
 */
#include "TavrixKit/Readers/WiFiReader.hpp"

#include <utility>

namespace tavrix {

namespace {
constexpr std::int64_t kBand6GHz = 3;
}

std::optional<std::string> wifiStandard(std::int64_t phyMode, std::optional<std::int64_t> channelBand) {
    switch (phyMode) {
    case 1:
    case 2:
    case 3:
        return "Wi-Fi";
    case 4:
        return "Wi-Fi 4";
    case 5:
        return "Wi-Fi 5";
    case 6:
        // An absent band never equals a number, so mode 6 without a known band is reported as
        // plain "Wi-Fi 6".
        return channelBand == kBand6GHz ? "Wi-Fi 6E" : "Wi-Fi 6";
    default:
        // Modes above 7 are also named "Wi-Fi 7"; zero and negative modes have no name.
        if (phyMode >= 7) return "Wi-Fi 7";
        return std::nullopt;
    }
}

WiFiReader::WiFiReader(std::shared_ptr<platform::WiFiClient> client) : client_(std::move(client)) {}

std::optional<WiFiLink> WiFiReader::read() const {
    // A null client is treated like a missing interface.
    auto interface = client_ ? client_->defaultInterface() : std::nullopt;
    if (!interface || !interface->powerOn) return std::nullopt;
    if (interface->rssiValue == 0) return std::nullopt;
    return WiFiLink{interface->rssiValue, interface->transmitRate,
                    wifiStandard(interface->activePHYMode, interface->channelBand)};
}

} // namespace tavrix
