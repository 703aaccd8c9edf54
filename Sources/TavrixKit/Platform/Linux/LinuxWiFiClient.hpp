#pragma once

#include "TavrixKit/Platform/WiFiClient.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace tavrix::platform {

/// A wireless interface found in sysfs.
struct WirelessInterface {
    std::string name;
    std::int32_t index = 0;
    bool poweredOn = false; ///< no rfkill switch of its radio is blocked
    bool operator==(const WirelessInterface&) const = default;
};

/// The default wireless interface under ROOT/sys/class/net: the first one that is up, else the first, by name.
/// Absent when there is none.
std::optional<WirelessInterface> findWirelessInterface(const std::filesystem::path& root);

/// The rate of a station's transmissions, as nl80211 reports it (NL80211_STA_INFO_TX_BITRATE).
struct StationRate {
    std::optional<std::uint32_t> bitrate; ///< 100 kbit/s (RATE_INFO_BITRATE32, else RATE_INFO_BITRATE)
    bool ht = false;                      ///< RATE_INFO_MCS: 802.11n
    bool vht = false;                     ///< RATE_INFO_VHT_MCS: 802.11ac
    bool he = false;                      ///< RATE_INFO_HE_MCS: 802.11ax
    bool eht = false;                     ///< RATE_INFO_EHT_MCS: 802.11be
    bool operator==(const StationRate&) const = default;
};

/// The access point a station interface is associated with, as nl80211 reports it.
struct StationInfo {
    std::optional<std::int8_t> signal; ///< dBm (NL80211_STA_INFO_SIGNAL)
    StationRate transmitRate;
    bool operator==(const StationInfo&) const = default;
};

/// What nl80211 answers about an interface (NL80211_CMD_GET_INTERFACE).
struct InterfaceInfo {
    std::optional<std::uint32_t> type;         ///< NL80211_ATTR_IFTYPE
    std::optional<std::uint32_t> frequencyMHz; ///< NL80211_ATTR_WIPHY_FREQ, while on a channel
    bool operator==(const InterfaceInfo&) const = default;
};

/// Decodes one nl80211 interface message (netlink and generic netlink headers, then attributes); absent when
/// its headers do not fit.
std::optional<InterfaceInfo> decodeInterfaceMessage(std::span<const std::uint8_t> message);

/// Decodes one nl80211 station message of a station dump; absent without station information.
std::optional<StationInfo> decodeStationMessage(std::span<const std::uint8_t> message);

/// PHY mode of a rate: 7 EHT, 6 HE, 5 VHT, 4 HT; legacy rates 1 (802.11a: 5 GHz and up), 2 (802.11b: at most
/// 11 Mbit/s on 2.4 GHz) or 3 (802.11g); 0 without a rate.
std::int64_t phyMode(const StationRate& rate, std::optional<std::uint32_t> frequencyMHz);

/// Band of a channel frequency: 1 for 2.4 GHz, 2 for 5 GHz, 3 above 5925 MHz (6 GHz), 0 for any other;
/// absent without a channel.
std::optional<std::int64_t> channelBand(std::optional<std::uint32_t> frequencyMHz);

/// The interface state of a wireless interface: not associated (RSSI 0) without a station or its signal.
WiFiInterfaceState wifiInterfaceState(bool poweredOn, const std::optional<StationInfo>& station,
                                      std::optional<std::uint32_t> frequencyMHz);

/// Wi-Fi client over sysfs (interfaces, rfkill) and nl80211 (station, rate, channel) through libnl-genl.
class LinuxWiFiClient final : public WiFiClient {
public:
    explicit LinuxWiFiClient(std::filesystem::path root = "/");
    std::optional<WiFiInterfaceState> defaultInterface() override;

private:
    std::filesystem::path root_;
};

} // namespace tavrix::platform
