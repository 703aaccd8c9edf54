// Power supplies from a /sys/class/power_supply tree written from the input (see FixtureTree.hpp): every
// supply's uevent (and "type" file), the battery chosen from them and the snapshot the power reader makes.
#include "FixtureTree.hpp"
#include "FuzzCheck.hpp"

#include "TavrixKit/Platform/Linux/LinuxPowerSources.hpp"
#include "TavrixKit/Readers/PowerReader.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace tavrix;
using namespace tavrix::platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FixtureTree tree(std::string_view(reinterpret_cast<const char*>(data), size));

    auto supplies = readPowerSupplies(tree.root());
    // Names must be in ascending order, so the choice of battery doesn't depend on the order in
    // which the directory is listed.
    require(std::is_sorted(supplies.begin(), supplies.end(),
                           [](const PowerSupply& a, const PowerSupply& b) { return a.name < b.name; }));
    for (const auto& supply : supplies) {
        require(!supply.properties.empty());
        for (const auto& [key, value] : supply.properties)
            require(!key.empty() && value.find('\n') == std::string::npos);
        // Supply power may not be negative, while a battery's may carry a sign. Infinity passes
        // both checks; only NaN is refused.
        if (auto watts = supplyWatts(supply)) require(!std::isnan(*watts) && *watts >= 0);
        if (auto watts = batteryWatts(supply)) require(!std::isnan(*watts));
    }
    const PowerSupply* battery = firstSystemBattery(supplies);
    if (battery) require(battery->isSystemBattery());

    LinuxPowerSources sources(tree.root());
    auto registry = sources.smartBattery();
    // The registry, the descriptions and the battery found above must agree: either all of them
    // show a battery or none does.
    require(registry.has_value() == (battery != nullptr));
    auto descriptions = sources.powerSourceDescriptions();
    require(descriptions && descriptions->size() == (battery ? 1u : 0u));
    if (auto snapshot = PowerReader::battery(sources)) {
        require(battery != nullptr);
        // Health has an upper limit only. NaN fails too, since comparing it with 1.0 is false.
        if (snapshot->health) require(*snapshot->health <= 1.0);
        // Must run before the two checks below, which look at the minutes it may fill in.
        snapshot->estimateTimeLeft(7.5);
        if (snapshot->minutesToEmpty) require(*snapshot->minutesToEmpty >= 0);
        if (snapshot->minutesToFull) require(*snapshot->minutesToFull >= 0);
    }
    return 0;
}
