// nl80211 station and interface messages as bytes: nested attributes are checked against their containers.
#include "TavrixKit/Platform/Linux/LinuxWiFiClient.hpp"
#include "TavrixKit/Readers/WiFiReader.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavrix::platform;
    const std::span<const std::uint8_t> bytes(data, size);
    auto interface = decodeInterfaceMessage(bytes);
    auto station = decodeStationMessage(bytes);
    // The frequency is passed on only when the interface message decoded; otherwise the state is
    // built without it.
    auto state = wifiInterfaceState(true, station, interface ? interface->frequencyMHz : std::nullopt);
    // The mode must stay within 0 to 7 whatever the bytes say, and is checked before wifiStandard
    // receives it.
    if (state.activePHYMode < 0 || state.activePHYMode > 7) __builtin_trap();
    (void)tavrix::wifiStandard(state.activePHYMode, state.channelBand);
    return 0;
}
