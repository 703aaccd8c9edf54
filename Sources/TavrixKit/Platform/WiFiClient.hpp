#pragma once

#include <cstdint>
#include <optional>

namespace tavrix::platform {

/// What the default Wi-Fi interface reports at one moment.
struct WiFiInterfaceState {
    bool powerOn = false;
    std::int64_t rssiValue = 0;     ///< dBm; 0 while not associated
    double transmitRate = 0;        ///< Mbit/s
    std::int64_t activePHYMode = 0; ///< 0 none, 1 802.11a, 2 b, 3 g, 4 n, 5 ac, 6 ax, 7 be
    /// Band of the current channel: 0 unknown, 1 2.4 GHz, 2 5 GHz, 3 6 GHz; absent when there is no channel.
    std::optional<std::int64_t> channelBand;
    bool operator==(const WiFiInterfaceState&) const = default;
};

/// The system's Wi-Fi client.
class WiFiClient {
public:
    virtual ~WiFiClient() = default;
    /// The default Wi-Fi interface; absent when the machine has none.
    virtual std::optional<WiFiInterfaceState> defaultInterface() = 0;
};

} // namespace tavrix::platform
