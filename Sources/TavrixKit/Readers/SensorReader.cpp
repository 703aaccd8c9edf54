/*
 * Chooses the CPU-die and battery sensors by name once, in the constructor, and then reads their
 * temperatures on each call. A full sweep reads all the chosen sensors and stores the hottest dies
 * in hottest_; the calls that follow read just those dies and the batteries. The snapshot's cpu()
 * and battery() apply the same name rules to the readings and return the highest one.
 */
#include "TavrixKit/Readers/SensorReader.hpp"

#include "TavrixKit/Platform/TemperatureSensors.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace tavrix {

namespace sensor_names {

namespace {
bool containsIgnoringCase(std::string_view text, std::string_view word) {
    // std::tolower is undefined for negative values other than EOF, so a char is made unsigned
    // before the call.
    auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    auto it = std::search(text.begin(), text.end(), word.begin(), word.end(),
                          [&](char a, char b) { return lower(a) == lower(b); });
    return it != text.end();
}

bool isAllDigits(std::string_view s) {
    // std::all_of is true for an empty range, so without the first test "coretemp Package id "
    // with no number after it would pass.
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}
} // namespace

bool isMacDie(std::string_view name) {
    return name.find("tdie") != std::string_view::npos;
}

bool isLinuxDie(std::string_view name) {
    constexpr std::string_view kPackage = "coretemp Package id ";
    // A name with this prefix is decided here and never reaches the rules below: "coretemp Package
    // id 0" is a die, "coretemp Package id x" is not.
    if (name.starts_with(kPackage)) return isAllDigits(name.substr(kPackage.size()));
    static constexpr std::array<std::string_view, 4> kAmd{"k10temp Tdie", "k10temp Tctl", "zenpower Tdie",
                                                          "zenpower Tctl"};
    if (std::find(kAmd.begin(), kAmd.end(), name) != kAmd.end()) return true;
    if (name == "x86_pkg_temp") return true;
    // Device-tree CPU zones: "cpu_thermal", "cpu-thermal", "cpu0-thermal", "cpu-big0-thermal"...
    return name.starts_with("cpu") && name.ends_with("thermal") && name.find(' ') == std::string_view::npos;
}

bool isBattery(std::string_view name) {
    return containsIgnoringCase(name, "battery");
}

bool isDie(std::string_view name) {
    return isMacDie(name) || isLinuxDie(name);
}

} // namespace sensor_names

namespace {
// Starts from no value instead of zero, so that a snapshot without a matching sensor gives an
// absent result and not a false temperature.
template <class Pick> std::optional<double> hottest(const std::vector<TemperatureReading>& all, Pick pick) {
    std::optional<double> best;
    for (const auto& r : all)
        if (pick(r.name) && (!best || r.celsius > *best)) best = r.celsius;
    return best;
}
} // namespace

std::optional<double> TemperatureSnapshot::cpu() const {
    return hottest(all, sensor_names::isDie);
}

std::optional<double> TemperatureSnapshot::battery() const {
    return hottest(all, sensor_names::isBattery);
}

std::unique_ptr<SensorReader> SensorReader::create(std::unique_ptr<platform::TemperatureSensors> sensors) {
    if (!sensors) return nullptr;
    return std::make_unique<SensorReader>(std::move(sensors));
}

SensorReader::SensorReader(std::unique_ptr<platform::TemperatureSensors> sensors) : client_(std::move(sensors)) {
    auto names = client_->productNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (!names[i]) continue;
        const std::string& name = *names[i];
        // Stores the position in the client's listing, which differs from the position in sensors_
        // once a sensor has been skipped. With only listing entries 2 and 5 chosen,
        // sensors_[1].service is 5.
        if (sensor_names::isDie(name) || sensor_names::isBattery(name)) sensors_.push_back({name, i});
    }
}

SensorReader::~SensorReader() = default;

TemperatureSnapshot SensorReader::read() {
    const std::int64_t n = reads_++;
    // Calls 0, 12, 24 and so on are full sweeps. While no die sensor has given a plausible value,
    // hottest_ stays empty and each call sweeps everything, since there is nothing to narrow down
    // to.
    const bool fullSweep = hottest_.empty() || n % kSweepEvery == 0;

    std::vector<std::size_t> chosen;
    if (fullSweep) {
        chosen.resize(sensors_.size());
        for (std::size_t i = 0; i < sensors_.size(); ++i)
            chosen[i] = i;
    } else {
        // sensors_ holds only dies and batteries, so whatever is not a die is a battery. A name
        // that matches both rules counts as a die here and is not added a second time.
        chosen = hottest_;
        for (std::size_t i = 0; i < sensors_.size(); ++i)
            if (!sensor_names::isDie(sensors_[i].name)) chosen.push_back(i);
    }

    TemperatureSnapshot snapshot;
    std::vector<std::size_t> readIndices;
    for (std::size_t index : chosen) {
        auto celsius = client_->temperature(sensors_[index].service);
        // A dropped reading is left out of both lists, which keeps snapshot.all[k] and
        // readIndices[k] about the same sensor; the ranking below relies on that.
        if (!celsius || !isPlausible(*celsius)) continue;
        snapshot.all.push_back({sensors_[index].name, *celsius});
        readIndices.push_back(index);
    }

    if (fullSweep) {
        std::vector<std::pair<double, std::size_t>> dies;
        for (std::size_t k = 0; k < snapshot.all.size(); ++k)
            if (sensor_names::isDie(snapshot.all[k].name)) dies.emplace_back(snapshot.all[k].celsius, readIndices[k]);
        // Being stable, the sort leaves equally hot dies in sensors_ order, so ties are settled
        // the same way in each sweep.
        std::stable_sort(dies.begin(), dies.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        // Replaced only after a full sweep. A partial read sees too few dies to rank them, so a
        // kept sensor that fails to answer stays in the list until the next sweep.
        hottest_.clear();
        for (std::size_t k = 0; k < dies.size() && k < kHottestKept; ++k)
            hottest_.push_back(dies[k].second);
    }
    return snapshot;
}

} // namespace tavrix
