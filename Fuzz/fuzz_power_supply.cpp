// Power-supply uevent text → battery registry → battery snapshot.
#include "TavrixKit/Platform/Linux/LinuxPowerSources.hpp"
#include "TavrixKit/Readers/PowerReader.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace tavrix;
using namespace tavrix::platform;

namespace {
// Hands the reader whatever the two fields hold, so the supplies parsed from the input take the
// place of real hardware.
class Sources final : public PowerSources {
public:
    std::optional<PowerProperties> battery;
    std::vector<PowerProperties> descriptions;
    std::optional<PowerProperties> smartBattery() override { return battery; }
    std::optional<std::vector<PowerProperties>> powerSourceDescriptions() override { return descriptions; }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    // Two supplies, split at the first form feed: the battery and a charger.
    auto split = text.find('\f');
    PowerSupply battery{"BAT0", parsePowerSupplyUevent(text.substr(0, split))};
    // Without a form feed the charger gets empty properties. The test is needed because npos + 1
    // wraps to 0, which would parse the battery's text a second time as the charger's.
    PowerSupply charger{"AC", split == std::string_view::npos ? decltype(battery.properties){}
                                                              : parsePowerSupplyUevent(text.substr(split + 1))};
    std::vector<PowerSupply> supplies{battery, charger};

    (void)supplyWatts(charger);
    (void)batteryWatts(battery);
    (void)firstSystemBattery(supplies);
    Sources sources;
    // External power is judged over both supplies, so the charger's text can change the battery's
    // registry too.
    sources.battery = batteryRegistry(battery, onExternalPower(supplies));
    sources.descriptions.push_back(batteryDescription(battery));
    // The second estimate runs on the snapshot the first has already updated. Its argument is
    // above zero but so small that dividing an ordinary number by it gives a huge result or
    // infinity.
    if (auto b = PowerReader::battery(sources)) {
        b->estimateTimeLeft(10.0);
        b->estimateTimeLeft(1e-300);
    }
    return 0;
}
