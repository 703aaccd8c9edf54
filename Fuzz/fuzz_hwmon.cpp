// The small sysfs parsers of hwmon, thermal zones and RAPL, and the sensor name rules.
#include "TavrixKit/Platform/Linux/LinuxEnergyReport.hpp"
#include "TavrixKit/Platform/Linux/LinuxHwmon.hpp"
#include "TavrixKit/Platform/Linux/LinuxTemperatureSensors.hpp"
#include "TavrixKit/Readers/EnergyModelReader.hpp"
#include "TavrixKit/Readers/SensorReader.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace tavrix;
using namespace tavrix::platform;

// Most results are dropped: these calls need only return normally for whatever text they get.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)parseHwmonIndex(text);
    (void)parseHwmonChannel(text, "temp", "input");
    (void)parseHwmonChannel(text, "fan", "input");
    (void)parseScaled(text, 1000);
    (void)parseRaplZoneId(text);
    (void)raplChannelName(text);
    (void)parseEnergyMicrojoules(text);
    (void)energyUnitScale(text);
    (void)thermalZoneChipName(text);

    // The first newline parts the first argument from the optional second: "a\nb" gives "a" and
    // "b", "a\n" gives an empty second value, and "a" alone gives nullopt. The parity of the size
    // picks the last flag, so one added byte flips it.
    auto split = text.find('\n');
    std::string name = hwmonSensorName(
        text.substr(0, split), split == std::string_view::npos ? std::nullopt : std::optional(text.substr(split + 1)),
        3, size % 2 == 0);
    (void)sensor_names::isDie(name);
    (void)sensor_names::isBattery(name);
    // One entry is named by the raw text and one by the name built above, so both lookups meet
    // each sort.
    TemperatureSnapshot snapshot{{{std::string(text), 40}, {name, 50}}};
    (void)snapshot.cpu();
    (void)snapshot.battery();
    return 0;
}
