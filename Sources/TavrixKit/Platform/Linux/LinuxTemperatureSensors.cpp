/*
 * Finds the temperature inputs under a root folder once and reads their values on demand.
 * listTemperatureSources puts the thermal zones first, then adds hwmon inputs from chips that do
 * not repeat a zone. open() hands that list to the object, which never changes it, so a position
 * in productNames() is also the index for temperature(). Sensors that appear later are found only
 * by listing again.
 */
#include "TavrixKit/Platform/Linux/LinuxTemperatureSensors.hpp"

#include "TavrixKit/Platform/Linux/LinuxHwmon.hpp"
#include "TavrixKit/Platform/Linux/LinuxPowerSources.hpp"
#include "TavrixKit/Platform/Linux/LinuxText.hpp"

#include <algorithm>
#include <set>
#include <system_error>

namespace tavrix::platform {

namespace lt = linux_text;

namespace {

struct Zone {
    std::uint32_t index;
    std::string type;
    std::filesystem::path temp;
};

std::vector<Zone> listZones(const std::filesystem::path& root) {
    std::vector<Zone> zones;
    std::error_code ec;
    std::filesystem::directory_iterator it(lt::rooted(root, "/sys/class/thermal"), ec), end;
    constexpr std::string_view kPrefix = "thermal_zone";
    // A failed step ends the walk but keeps the zones found so far; a folder that cannot be opened
    // gives an empty list.
    for (; !ec && it != end; it.increment(ec)) {
        const std::string folder = it->path().filename().string();
        if (!std::string_view(folder).starts_with(kPrefix)) continue;
        auto index = lt::parseNumber<std::uint32_t>(std::string_view(folder).substr(kPrefix.size()));
        auto type = lt::readLine(it->path() / "type");
        // A zone needs a number to sort by and a type to be named after; without either it is left
        // out.
        if (!index || !type || type->empty()) continue;
        zones.push_back({*index, *type, it->path() / "temp"});
    }
    // Directory order is unspecified. Sorting by number gives a stable list and puts zone 2 before
    // zone 10, which sorting by folder name would not.
    std::sort(zones.begin(), zones.end(), [](const Zone& a, const Zone& b) { return a.index < b.index; });
    return zones;
}

/// The power supply an hwmon chip belongs to (its "device" folder), when it has one.
std::optional<PowerSupply> chipSupply(const HwmonChip& chip) {
    auto device = chip.dir / "device";
    auto uevent = lt::readFile(device / "uevent", 1 << 16);
    if (!uevent) return std::nullopt;
    PowerSupply supply;
    supply.properties = parsePowerSupplyUevent(*uevent);
    if (supply.properties.empty()) return std::nullopt; // not a power supply
    // The uevent's own TYPE wins; the separate file only fills the gap, and the property stays
    // missing if that cannot be read either.
    if (!supply.properties.contains("TYPE")) {
        if (auto type = lt::readLine(device / "type")) supply.properties["TYPE"] = *type;
    }
    return supply;
}

bool isAmdChip(std::string_view chip) {
    return chip == "k10temp" || chip == "zenpower";
}

} // namespace

// A label of nothing but white space counts as no label, so chip "nvme" with a blank label on
// channel 1 becomes "nvme temp1".
std::string hwmonSensorName(std::string_view chip, std::optional<std::string_view> label, unsigned channel,
                            bool chipIsBattery) {
    std::string name(chip);
    name += ' ';
    if (label && !lt::trim(*label).empty())
        name += lt::trim(*label);
    else if (chipIsBattery)
        name += "battery";
    else
        name += "temp" + std::to_string(channel);
    return name;
}

// Serves only for comparing with chip names: a zone of type "cpu-thermal" matches chip
// "cpu_thermal", but its source keeps the name "cpu-thermal".
std::string thermalZoneChipName(std::string_view zoneType) {
    std::string name(zoneType);
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

std::vector<TemperatureSource> listTemperatureSources(const std::filesystem::path& root) {
    std::vector<TemperatureSource> sources;
    std::set<std::string> zoneChips;
    for (const auto& zone : listZones(root)) {
        sources.push_back({zone.type, zone.temp});
        zoneChips.insert(thermalZoneChipName(zone.type));
    }

    for (const auto& chip : listHwmonChips(root)) {
        // The match is by chip name alone and drops the whole chip with all its channels.
        if (zoneChips.contains(chip.name)) continue;
        bool isBattery = false;
        if (auto supply = chipSupply(chip)) {
            if (supply->text("SCOPE") == "Device") continue;
            isBattery = supply->isSystemBattery();
        }
        struct Input {
            std::string label;
            std::string name;
            std::filesystem::path file;
        };
        std::vector<Input> inputs;
        for (auto n : hwmonChannels(chip.dir, "temp", "input")) {
            auto label = lt::readLine(chip.dir / hwmonAttribute("temp", n, "label"));
            std::string name = hwmonSensorName(
                chip.name, label ? std::optional<std::string_view>(*label) : std::nullopt, n, isBattery);
            // The bare label is kept beside the full name because the Tdie and Tctl tests below
            // compare labels, not names.
            inputs.push_back({label.value_or(""), std::move(name), chip.dir / hwmonAttribute("temp", n, "input")});
        }
        // Needs the complete input list, since Tctl may come before Tdie. An AMD chip with Tctl,
        // Tdie and Tccd1 yields the last two; one with Tctl alone keeps it.
        const bool hasTdie =
            std::any_of(inputs.begin(), inputs.end(), [](const Input& i) { return lt::trim(i.label) == "Tdie"; });
        for (auto& input : inputs) {
            if (isAmdChip(chip.name) && hasTdie && lt::trim(input.label) == "Tctl") continue;
            sources.push_back({std::move(input.name), std::move(input.file)});
        }
    }
    return sources;
}

std::unique_ptr<LinuxTemperatureSensors> LinuxTemperatureSensors::open(const std::filesystem::path& root) {
    auto sources = listTemperatureSources(root);
    if (sources.empty()) return nullptr;
    return std::make_unique<LinuxTemperatureSensors>(std::move(sources));
}

std::vector<std::optional<std::string>> LinuxTemperatureSensors::productNames() {
    std::vector<std::optional<std::string>> names;
    names.reserve(sources_.size());
    for (const auto& s : sources_)
        names.emplace_back(s.name);
    return names;
}

// Reads the file anew on each call, so a sensor that has gone gives an absent value while the
// other indexes stay valid. A line of "45500" means 45.5 degrees.
std::optional<double> LinuxTemperatureSensors::temperature(std::size_t index) {
    if (index >= sources_.size()) return std::nullopt;
    auto line = lt::readLine(sources_[index].input);
    if (!line) return std::nullopt;
    return parseScaled(*line, 1000);
}

} // namespace tavrix::platform
