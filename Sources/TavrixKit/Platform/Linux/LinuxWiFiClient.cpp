/*
 * Reports the state of the machine's wireless interface, using /sys to find it and its rfkill
 * switches, and nl80211 over generic netlink for the connection. defaultInterface() picks an
 * interface, asks for its type and frequency, then for its peer station, and hands the answers to
 * wifiInterfaceState(). The callbacks pass raw messages to the decode functions, which work on
 * bytes alone and need no socket. Once a powered-on interface is found, failed queries yield a
 * "not associated" state rather than an absent one.
 */
#include "TavrixKit/Platform/Linux/LinuxWiFiClient.hpp"

#include "TavrixKit/Platform/Linux/LinuxNetworkInterfaces.hpp"
#include "TavrixKit/Platform/Linux/LinuxText.hpp"

#include <cstdint>
#include <cstring>
#include <system_error>
#include <utility>
#include <vector>

#include <linux/nl80211.h>
#include <netlink/attr.h>
#include <netlink/genl/ctrl.h>
#include <netlink/genl/genl.h>
#include <netlink/msg.h>
#include <netlink/netlink.h>
#include <sys/socket.h>
#include <sys/time.h>

namespace tavrix::platform {

namespace fs = std::filesystem;
using namespace linux_text;

namespace {

constexpr std::uint32_t k6GHzStart = 5925;       // channels above this frequency are 6 GHz
constexpr std::uint32_t kLegacyBRateLimit = 110; // 11 Mbit/s, in 100 kbit/s

/// True when any rfkill switch of the interface's radio is on (soft or hard blocked).
bool radioBlocked(const fs::path& interface) {
    std::error_code error;
    // The error-code form does not throw; an interface whose radio folder cannot be opened counts
    // as not blocked.
    fs::directory_iterator it(interface / "phy80211", error);
    if (error) return false;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error) break;
        if (!it->path().filename().string().starts_with("rfkill")) continue;
        if (readInteger(it->path() / "soft").value_or(0) != 0 || readInteger(it->path() / "hard").value_or(0) != 0)
            return true;
    }
    return false;
}

// libnl resources, freed on scope exit.
struct Socket {
    nl_sock* sock = nl_socket_alloc();
    ~Socket() {
        if (sock) nl_socket_free(sock);
    }
};
struct Message {
    nl_msg* msg = nlmsg_alloc();
    ~Message() {
        if (msg) nlmsg_free(msg);
    }
};
struct Callbacks {
    nl_cb* cb = nl_cb_alloc(NL_CB_DEFAULT);
    ~Callbacks() {
        if (cb) nl_cb_put(cb);
    }
};

template <class T> std::optional<T> value(nlattr* attribute) {
    // The size is checked before the copy so that a short attribute cannot be read past its end.
    // An attribute missing from the parsed table is a null pointer and gives an absent value.
    if (!attribute || nla_len(attribute) < static_cast<int>(sizeof(T))) return std::nullopt;
    T out{};
    std::memcpy(&out, nla_data(attribute), sizeof out);
    return out;
}

// Ends a dump: the zero it writes through the context pointer is what stops the receive loop in
// ask().
int finished(nl_msg*, void* status) {
    *static_cast<int*>(status) = 0;
    return NL_SKIP;
}
int acknowledged(nl_msg*, void* status) {
    *static_cast<int*>(status) = 0;
    return NL_STOP;
}
// A non-negative code is turned into -1, so that neither success (0) nor "still waiting" (1) can
// be left in the status.
int failed(sockaddr_nl*, nlmsgerr* error, void* status) {
    *static_cast<int*>(status) = error->error < 0 ? error->error : -1;
    return NL_STOP;
}

/// Sends one nl80211 command for an interface and feeds each answer to `onAnswer`; false on any error.
bool ask(nl_sock* sock, int family, std::uint8_t command, int flags, std::int32_t index, nl_recvmsg_msg_cb_t onAnswer,
         void* context) {
    Message message;
    Callbacks callbacks;
    if (!message.msg || !callbacks.cb) return false;
    if (!genlmsg_put(message.msg, NL_AUTO_PORT, NL_AUTO_SEQ, family, 0, flags, command, 0)) return false;
    if (nla_put_u32(message.msg, NL80211_ATTR_IFINDEX, static_cast<std::uint32_t>(index)) < 0) return false;
    // 1 means still waiting, 0 finished and a negative value failed. The three callbacks below
    // write it through its address while ask() is receiving.
    int status = 1;
    nl_cb_set(callbacks.cb, NL_CB_VALID, NL_CB_CUSTOM, onAnswer, context);
    nl_cb_set(callbacks.cb, NL_CB_FINISH, NL_CB_CUSTOM, finished, &status);
    nl_cb_set(callbacks.cb, NL_CB_ACK, NL_CB_CUSTOM, acknowledged, &status);
    nl_cb_err(callbacks.cb, NL_CB_CUSTOM, failed, &status);
    // By default libnl requests an acknowledgement when sending, which ends a single-answer
    // command; a dump ends with its finish message instead. Without either, the loop below would
    // go on until a receive times out or fails.
    if (nl_send_auto(sock, message.msg) < 0) return false;
    // 0 is a receive that timed out: give up rather than wait again.
    while (status > 0)
        if (nl_recvmsgs_report(sock, callbacks.cb) <= 0) return false;
    return status == 0;
}

/// The message as an aligned nlmsghdr whose length lies within the bytes; absent when it does not.
std::optional<std::vector<std::uint32_t>> alignedMessage(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < NLMSG_HDRLEN + GENL_HDRLEN) return std::nullopt;
    // Whole 32-bit words give the alignment that the cast to nlmsghdr needs, which a byte span
    // does not promise. The size is rounded up: 21 bytes take (21 + 3) / 4 = 6 words, the last
    // padded with zeros.
    std::vector<std::uint32_t> words((bytes.size() + 3) / 4);
    std::memcpy(words.data(), bytes.data(), bytes.size());
    const auto* header = reinterpret_cast<const nlmsghdr*>(words.data());
    // The parser relies on the length in the header, so it must cover both headers and stay within
    // the bytes really received.
    if (header->nlmsg_len < NLMSG_HDRLEN + GENL_HDRLEN || header->nlmsg_len > bytes.size()) return std::nullopt;
    return words;
}

int onInterface(nl_msg* msg, void* context) {
    const nlmsghdr* header = nlmsg_hdr(msg);
    *static_cast<std::optional<InterfaceInfo>*>(context) =
        decodeInterfaceMessage({reinterpret_cast<const std::uint8_t*>(header), header->nlmsg_len});
    return NL_SKIP;
}

int onStation(nl_msg* msg, void* context) {
    auto& station = *static_cast<std::optional<StationInfo>*>(context);
    if (station) return NL_SKIP; // a station interface has one peer, its access point
    const nlmsghdr* header = nlmsg_hdr(msg);
    // If decoding fails the station stays empty, and the next answer of the dump gets its turn.
    station = decodeStationMessage({reinterpret_cast<const std::uint8_t*>(header), header->nlmsg_len});
    return NL_SKIP;
}

} // namespace

// Returns the first wireless interface that is up, else the first usable one. Absent when the
// interfaces cannot be listed or none qualifies.
std::optional<WirelessInterface> findWirelessInterface(const fs::path& root) {
    auto names = listNetworkInterfaces(root);
    if (!names) return std::nullopt;
    std::optional<WirelessInterface> first;
    for (const auto& name : *names) {
        if (!readInterfaceFacts(root, name).isWireless) continue;
        const fs::path folder = rooted(root, "/sys/class/net") / name;
        auto index = readInteger(folder / "ifindex");
        // The file is read as a 64-bit number, while netlink takes a positive 32-bit index; the
        // check makes the cast below lossless.
        if (!index || *index <= 0 || *index > INT32_MAX) continue;
        WirelessInterface interface { name, static_cast<std::int32_t>(*index), !radioBlocked(folder) };
        if (readLine(folder / "operstate") == "up") return interface;
        if (!first) first = std::move(interface);
    }
    return first;
}

std::optional<InterfaceInfo> decodeInterfaceMessage(std::span<const std::uint8_t> message) {
    auto words = alignedMessage(message);
    if (!words) return std::nullopt;
    // One slot more than the highest attribute number, because the numbers themselves are the
    // indices. The slots point into the copied words, so the values have to be copied out before
    // returning.
    nlattr* attributes[NL80211_ATTR_MAX + 1] = {};
    if (genlmsg_parse(reinterpret_cast<nlmsghdr*>(words->data()), 0, attributes, NL80211_ATTR_MAX, nullptr) < 0)
        return std::nullopt;
    return InterfaceInfo{value<std::uint32_t>(attributes[NL80211_ATTR_IFTYPE]),
                         value<std::uint32_t>(attributes[NL80211_ATTR_WIPHY_FREQ])};
}

std::optional<StationInfo> decodeStationMessage(std::span<const std::uint8_t> message) {
    auto words = alignedMessage(message);
    if (!words) return std::nullopt;
    nlattr* attributes[NL80211_ATTR_MAX + 1] = {};
    if (genlmsg_parse(reinterpret_cast<nlmsghdr*>(words->data()), 0, attributes, NL80211_ATTR_MAX, nullptr) < 0)
        return std::nullopt;
    nlattr* info[NL80211_STA_INFO_MAX + 1] = {};
    if (!attributes[NL80211_ATTR_STA_INFO] ||
        nla_parse_nested(info, NL80211_STA_INFO_MAX, attributes[NL80211_ATTR_STA_INFO], nullptr) < 0)
        return std::nullopt;
    StationInfo station;
    // The byte holds a signed dBm value: 0xC4 is 196 unsigned, but 196 - 256 = -60 when read as
    // signed.
    station.signal = value<std::int8_t>(info[NL80211_STA_INFO_SIGNAL]);
    nlattr* rate[NL80211_RATE_INFO_MAX + 1] = {};
    if (info[NL80211_STA_INFO_TX_BITRATE] &&
        nla_parse_nested(rate, NL80211_RATE_INFO_MAX, info[NL80211_STA_INFO_TX_BITRATE], nullptr) >= 0) {
        auto& transmit = station.transmitRate;
        // The 32-bit rate is preferred because the 16-bit one ends at 65535, or 6553.5 Mbit/s in
        // these units of 100 kbit/s.
        transmit.bitrate = value<std::uint32_t>(rate[NL80211_RATE_INFO_BITRATE32]);
        if (!transmit.bitrate)
            if (auto legacy = value<std::uint16_t>(rate[NL80211_RATE_INFO_BITRATE])) transmit.bitrate = *legacy;
        // The presence of an MCS attribute alone tells the generation; its value is not used.
        transmit.ht = rate[NL80211_RATE_INFO_MCS] != nullptr;
        transmit.vht = rate[NL80211_RATE_INFO_VHT_MCS] != nullptr;
        transmit.he = rate[NL80211_RATE_INFO_HE_MCS] != nullptr;
        transmit.eht = rate[NL80211_RATE_INFO_EHT_MCS] != nullptr;
    }
    return station;
}

// Tests the newest generation first, so a rate with several flags set takes the highest mode.
// Without flags, band and rate decide: 540 at 5180 MHz gives 1, 540 at 2437 MHz gives 3, and 110
// at 2437 MHz gives 2. An unknown frequency is treated like 2.4 GHz.
std::int64_t phyMode(const StationRate& rate, std::optional<std::uint32_t> frequencyMHz) {
    if (rate.eht) return 7;
    if (rate.he) return 6;
    if (rate.vht) return 5;
    if (rate.ht) return 4;
    if (!rate.bitrate) return 0;
    if (channelBand(frequencyMHz).value_or(0) >= 2) return 1;
    return *rate.bitrate <= kLegacyBRateLimit ? 2 : 3;
}

// 2437 gives 1, 5180 gives 2 and 5955 gives 3, while the boundary 5925 still belongs to 2. A known
// frequency outside the ranges gives 0, unlike an unknown one, which gives an absent band.
std::optional<std::int64_t> channelBand(std::optional<std::uint32_t> frequencyMHz) {
    if (!frequencyMHz) return std::nullopt;
    const auto f = *frequencyMHz;
    if (f >= 2400 && f <= 2500) return 1;
    if (f >= 4900 && f <= k6GHzStart) return 2;
    if (f > k6GHzStart && f <= 7125) return 3;
    return 0;
}

WiFiInterfaceState wifiInterfaceState(bool poweredOn, const std::optional<StationInfo>& station,
                                      std::optional<std::uint32_t> frequencyMHz) {
    WiFiInterfaceState state;
    state.powerOn = poweredOn;
    // A station without a signal value counts as not associated, so the fields below keep their
    // defaults.
    if (!poweredOn || !station || !station->signal) return state;
    state.rssiValue = *station->signal;
    // Converts units of 100 kbit/s to Mbit/s: 8667 becomes 866.7. An unknown rate reads as 0.
    state.transmitRate = station->transmitRate.bitrate ? *station->transmitRate.bitrate / 10.0 : 0.0;
    state.activePHYMode = phyMode(station->transmitRate, frequencyMHz);
    state.channelBand = channelBand(frequencyMHz);
    return state;
}

LinuxWiFiClient::LinuxWiFiClient(fs::path root) : root_(std::move(root)) {}

std::optional<WiFiInterfaceState> LinuxWiFiClient::defaultInterface() {
    auto wireless = findWirelessInterface(root_);
    if (!wireless) return std::nullopt;
    if (!wireless->poweredOn) return wifiInterfaceState(false, std::nullopt, std::nullopt);

    // Powered on: anything nl80211 does not answer reads as "not associated".
    const WiFiInterfaceState notAssociated = wifiInterfaceState(true, std::nullopt, std::nullopt);
    Socket socket;
    if (!socket.sock || genl_connect(socket.sock) < 0) return notAssociated;
    // Two seconds per receive, so that a missing answer cannot block the caller for good. Set
    // after connecting, since the socket has no descriptor before that.
    timeval timeout{2, 0};
    ::setsockopt(nl_socket_get_fd(socket.sock), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    const int family = genl_ctrl_resolve(socket.sock, "nl80211");
    if (family < 0) return notAssociated;

    std::optional<InterfaceInfo> interface;
    // Only a station interface has the access point as its peer; in access point mode the dump
    // would list connected clients instead.
    if (!ask(socket.sock, family, NL80211_CMD_GET_INTERFACE, 0, wireless->index, onInterface, &interface) ||
        !interface || interface->type != NL80211_IFTYPE_STATION)
        return notAssociated;
    std::optional<StationInfo> station;
    // A dump is used because asking for a single station requires its hardware address, which is
    // not known here.
    if (!ask(socket.sock, family, NL80211_CMD_GET_STATION, NLM_F_DUMP, wireless->index, onStation, &station))
        return notAssociated;
    // A dump that succeeds with no entries leaves the station empty, which also reads as not
    // associated.
    return wifiInterfaceState(true, station, interface->frequencyMHz);
}

} // namespace tavrix::platform
