/*
 * Turns one live snapshot into the texts shown for a metric: its main reading, status pill and
 * stat lists. A Metric carries just its kind; fixed names and colours come from a table indexed by
 * that kind, and the other methods switch on it. The helpers in the unnamed namespace build the
 * stat lists, leaning on Format for units and on kMissing where a reading is absent. The overview
 * list reuses the full list for the kinds it has no own version of, so the order of stats matters
 * there too.
 */
#include "Vocabulary/Metric.hpp"

#include <cmath>

#include "TavrixKit/Support/Units.hpp"
#include "Vocabulary/NumberText.hpp"
#include "Vocabulary/PowerDraw.hpp"

#include <algorithm>
#include <string>

namespace tavrix::app {

namespace {

// The views point at string literals, which is why rawValue, title and symbol can hand them out
// without copying.
struct MetricRow {
    std::string_view raw;
    std::string_view title;
    std::string_view symbol;
    AdaptiveColor color;
};

// The rows must stand in the numeric order of Metric::Kind, since row() indexes by the enum value.
// Swapping two rows would give both metrics the wrong name, symbol and colour.
constexpr std::array<MetricRow, 7> kMetrics{{
    {"cpu", "CPU", "cpu", AdaptiveColor::adaptive(0x2772AF, 0x5FB0F2)},
    {"memory", "Memory", "memorychip", AdaptiveColor::adaptive(0xE0782A, 0xFF9F45)},
    {"gpu", "GPU", "cube.transparent", AdaptiveColor::adaptive(0x8A44D4, 0xB27CFF)},
    {"power", "Power", "bolt.fill", AdaptiveColor::adaptive(0x2F8F46, 0x4CD07D)},
    {"disk", "Disk", "internaldrive", AdaptiveColor::adaptive(0x1A8A7C, 0x2EC4B0)},
    {"temperature", "Temperature", "thermometer.medium", AdaptiveColor::adaptive(0xBC4C2A, 0xF2815F)},
    {"network", "Network", "arrow.up.arrow.down", AdaptiveColor::adaptive(0x5048C4, 0x8079FF)},
}};

// There is no range check: a kind beyond the seven rows would read past the array.
const MetricRow& row(Metric::Kind kind) {
    return kMetrics[static_cast<std::size_t>(kind)];
}

std::string rateText(double bytesPerSecond, DisplayUnits units) {
    return Format::joined(Format::rate(bytesPerSecond, units));
}

std::string capacityText(std::uint64_t bytes) {
    return Format::joined(Format::capacity(bytes));
}

// The fraction is not clamped: 0.42 gives "42%" and 1.5 gives "150%".
std::string percentText(double fraction) {
    return fixed(fraction * 100, 0) + "%";
}

/// A negative start-up volume figure counts as 0.
std::uint64_t nonNegative(std::int64_t value) {
    // Without the test, the cast would wrap -1 to about 1.8 × 10^19 bytes and show millions of
    // terabytes.
    return value < 0 ? 0 : static_cast<std::uint64_t>(value);
}

bool isSystem(const AppUsage& app) {
    return app.identity.kind == AppIdentity::Kind::system;
}

// The initializers follow Stat's field order. The false is the wide flag, which makes oneRowWidth
// count 128 points for this cell instead of 268.
Stat stat(std::string label, std::string value) {
    return Stat{std::move(label), std::move(value), false, std::nullopt, std::nullopt};
}

Stat wideStat(std::string label, std::string value) {
    return Stat{std::move(label), std::move(value), true, std::nullopt, std::nullopt};
}

/// A wide stat naming an app and its figure.
Stat appStat(std::string label, const std::string& name, std::string figure) {
    // The joined text has to be built before figure is moved from below. The name and the figure
    // are also kept apart beside the joined value.
    Stat result = wideStat(std::move(label), name + " · " + figure);
    result.name = name;
    result.figure = std::move(figure);
    return result;
}

Stat temperatureStat(std::string label, const LiveSnapshot& s, DisplayUnits units) {
    Stat result = stat(std::move(label), temperatureText(s.cpuTemperature, units));
    // Text and tint come from the same reading, so an absent temperature shows the dash without a
    // tint.
    result.tint = temperatureTint(s.cpuTemperature);
    return result;
}

std::string loadText(const LiveSnapshot& s) {
    return s.cpu ? fixed(s.cpu->loadAverage.one, 2) : kMissing;
}

std::vector<Stat> cpuStats(const LiveSnapshot& s, const StatContext& c) {
    // The fastest fan is written out in full here, unlike Format::fans, which shortens speeds from
    // 1000 on to the "k rpm" form.
    std::string fanText = "No fans";
    if (!s.fanRPM.empty())
        fanText = grouped(roundHalfAway(*std::max_element(s.fanRPM.begin(), s.fanRPM.end()))) + " rpm";
    // A process count below 1 is taken as no reading and shows the dash.
    return {
        stat("Load avg", loadText(s)), temperatureStat("Temperature", s, c.units),
        stat("Fans", fanText),         stat("Processes", s.processCount < 1 ? kMissing : grouped(s.processCount)),
        stat("Uptime", c.uptime),
    };
}

std::vector<Stat> memoryStats(const LiveSnapshot& s, const StatContext& c) {
    std::string total = kMissing;
    std::string available = kMissing;
    if (s.memory) {
        // The total is rounded to whole GiB, so 17179869184 bytes read "16 GB", while the
        // available amount keeps the finer form of Format::bytes.
        total = std::to_string(roundHalfAway(static_cast<double>(s.memory->total) / kGiB)) + " GB";
        available = Format::bytes(s.memory->available());
    }
    // Both lists are searched because either may hold the largest app. An app present in both does
    // no harm: it is just compared twice, and the strict comparison keeps the first on a tie. The
    // pointer refers into the snapshot, so it must not outlive it.
    const AppUsage* largest = nullptr;
    for (const auto* list : {&s.memoryHeavyApps, &s.apps})
        for (const auto& app : *list)
            if (!isSystem(app) && (!largest || app.memory > largest->memory)) largest = &app;
    return {
        stat("Total", total),
        stat("Available", available),
        stat("Apps open", c.openApps ? std::to_string(*c.openApps) : kMissing),
        largest ? appStat("Largest app", largest->name, Format::bytes(largest->memory))
                : wideStat("Largest app", kMissing),
    };
}

std::vector<Stat> gpuStats(const LiveSnapshot& s, const StatContext& c) {
    // An app counts only with a GPU reading above 0.01, so 1 % or less leaves "None". That filter
    // is also what makes reading busiest->gpu below valid without another test.
    const AppUsage* busiest = nullptr;
    for (const auto& app : s.apps)
        if (!isSystem(app) && app.gpu && *app.gpu > 0.01 && (!busiest || *app.gpu > *busiest->gpu)) busiest = &app;
    return {
        temperatureStat("Temperature", s, c.units),
        stat("Cores", s.gpu && s.gpu->cores ? std::to_string(*s.gpu->cores) : kMissing),
        stat("Displays", std::to_string(c.displays)),
        busiest ? appStat("Busiest app", busiest->name, percentText(*busiest->gpu)) : wideStat("Busiest app", "None"),
    };
}

std::vector<Stat> powerStats(const LiveSnapshot& s) {
    const auto& b = s.battery;
    // The label switches together with the value: "Full in" while charging, otherwise "Time left",
    // also when there is no battery.
    std::string timeLabel = b && b->isCharging ? "Full in" : "Time left";
    std::string timeValue = kMissing;
    if (b) {
        // Charging is tested before external power; the other way round, a battery charging from
        // the mains would read "On power" and lose its time to full.
        if (b->isCharging)
            timeValue = b->minutesToFull ? Format::duration(*b->minutesToFull) : "Estimating…";
        else if (b->onExternalPower)
            timeValue = "On power";
        else
            timeValue = b->minutesToEmpty ? Format::duration(*b->minutesToEmpty) : "Estimating…";
    }
    auto draw = powerDraw(s);
    return {
        stat(timeLabel, timeValue),
        stat("Power draw", draw ? fixed(*draw, 1) + " W" : kMissing),
        // Wide: "Not connected" needs more than a short cell, even shrunk.
        wideStat("Charger", !b                   ? kMissing
                            : b->onExternalPower ? "Connected"
                                                 : "Not connected"),
        stat("Cycle count", b && b->cycleCount ? std::to_string(*b->cycleCount) : kMissing),
    };
}

std::vector<Stat> diskStats(const LiveSnapshot& s, const StatContext& c) {
    // The search has no threshold, so it yields some app whenever a non-system one is listed, even
    // if idle.
    const AppUsage* busiest = nullptr;
    for (const auto& app : s.apps)
        if (!isSystem(app) &&
            (!busiest || app.diskReadRate + app.diskWriteRate > busiest->diskReadRate + busiest->diskWriteRate))
            busiest = &app;
    Stat busiestStat = wideStat("Busiest app", "None");
    if (busiest) {
        double sum = busiest->diskReadRate + busiest->diskWriteRate;
        // The sum must exceed 1024 bytes per second: 512 read plus 512 written stays "None", while
        // 2048 shows as "2 KB/s" when rates are in bytes.
        if (sum > 1024) busiestStat = appStat("Busiest app", busiest->name, rateText(sum, c.units));
    }
    return {
        stat("Read", rateText(s.diskReadPerSecond, c.units)),
        stat("Write", rateText(s.diskWritePerSecond, c.units)),
        busiestStat,
    };
}

std::vector<Stat> networkStats(const LiveSnapshot& s, const StatContext& c) {
    std::string connection;
    switch (s.connection) {
    case ConnectionKind::wifi:
        // The reported standard is preferred, with the plain name as the fallback.
        connection = s.wifi && s.wifi->standard ? *s.wifi->standard : "Wi-Fi";
        break;
    case ConnectionKind::wired:
        connection = "Wired";
        break;
    case ConnectionKind::cellular:
        connection = "Hotspot";
        break;
    case ConnectionKind::other:
        connection = "Connected";
        break;
    case ConnectionKind::offline:
        connection = "Offline";
        break;
    }
    Stat link = stat("Connection", connection);
    // The icon depends on whether Wi-Fi details are present, not on the connection kind chosen
    // above.
    if (!s.wifi) link.icon = "network";
    return {stat("Upload", rateText(s.networkOutPerSecond, c.units)), link};
}

} // namespace

std::string temperatureText(std::optional<double> celsius, DisplayUnits units) {
    // Returning early gives a bare dash; Format::temperature would still supply the unit, and the
    // result would be "–°C". Value and unit are joined without a blank, as in "45°C".
    if (!celsius) return kMissing;
    Figure figure = Format::temperature(celsius, units);
    return figure.value + figure.unit;
}

// The limits are in Celsius whatever the display unit is. The higher one is tested first, so 96 is
// danger, 85 is warning and 84.9 has no tint.
std::optional<AdaptiveColor> temperatureTint(std::optional<double> celsius) {
    if (!celsius) return std::nullopt;
    if (*celsius >= 95) return Levels::danger;
    if (*celsius >= 85) return Levels::warning;
    return std::nullopt;
}

// The match is exact and case-sensitive: "cpu" is found, "CPU" is not.
std::optional<Metric> Metric::fromRawValue(std::string_view raw) {
    for (Kind kind : allCases)
        if (row(kind).raw == raw) return Metric(kind);
    return std::nullopt;
}

std::string_view Metric::rawValue() const {
    return row(kind_).raw;
}
std::string_view Metric::title() const {
    return row(kind_).title;
}
std::string_view Metric::symbol() const {
    return row(kind_).symbol;
}
AdaptiveColor Metric::color() const {
    return row(kind_).color;
}
AdaptiveColor Metric::uploadColor() {
    return Palette::uploadColor;
}

// The result is value, unit and note. A missing reading keeps its unit beside the dash, so the
// layout still has something to print there.
Reading Metric::reading(const LiveSnapshot& s, DisplayUnits units) const {
    switch (kind_) {
    case cpu: {
        if (!s.cpu) return {kMissing, "%", ""};
        // User and system shares are added before rounding: 0.304 and 0.104 give 41, where
        // rounding them separately would give 40.
        return {fixed((s.cpu->user + s.cpu->system) * 100, 0), "%",
                "Load " + fixed(s.cpu->loadAverage.one, 1) + " of " + std::to_string(s.cpu->perCore.size())};
    }
    case memory: {
        if (!s.memory) return {kMissing, "GB", ""};
        std::string note;
        switch (s.memory->pressure) {
        case MemoryPressure::normal:
            note = "Normal";
            break;
        case MemoryPressure::warning:
            note = "Pressure high";
            break;
        case MemoryPressure::critical:
            note = "Pressure critical";
            break;
        case MemoryPressure::unknown:
            break;
        }
        // The unit part carries the total, so value and unit read together as "9.4 / 16 GB".
        return {fixed(static_cast<double>(s.memory->used()) / kGiB, 1),
                "/ " + std::to_string(roundHalfAway(static_cast<double>(s.memory->total) / kGiB)) + " GB", note};
    }
    case gpu:
        if (!s.gpu) return {kMissing, "%", ""};
        return {fixed(s.gpu->device * 100, 0), "%", Format::bytes(s.gpu->memoryInUse)};
    case power:
        // With a battery the value is its charge; without one the metric turns into a wattage, so
        // the unit changes along with the meaning.
        if (s.battery) return {std::to_string(s.battery->percent), "%", Format::batteryStatus(*s.battery)};
        return {s.systemWatts ? fixed(*s.systemWatts, 1) : kMissing, "W", ""};
    case disk: {
        // The note is built before the free space is tested, so disk activity is still shown when
        // the volume figure is missing.
        std::string note = rateText(s.diskReadPerSecond + s.diskWritePerSecond, units);
        if (!s.diskAvailable) return {kMissing, "GB free", note};
        Figure free = Format::capacity(nonNegative(*s.diskAvailable));
        return {free.value, free.unit + " free", note};
    }
    case temperature: {
        Figure t = Format::temperature(s.cpuTemperature, units);
        return {t.value, t.unit, Format::fans(s.fanRPM)};
    }
    case network: {
        Figure in = Format::rate(s.networkInPerSecond, units);
        return {in.value, in.unit, "↑ " + rateText(s.networkOutPerSecond, units)};
    }
    }
    return {};
}

std::string Metric::graphLabel(double bytesPerSecond, DisplayUnits units) {
    Figure figure = Format::rate(bytesPerSecond, units);
    std::string value = figure.value;
    // Cuts a trailing ".0", so "2.0" becomes "2" and "1.5" stays. The length test must come first:
    // for a one-digit value such as "5", size() - 2 would wrap and compare would throw.
    if (value.size() >= 2 && value.compare(value.size() - 2, 2, ".0") == 0) value.resize(value.size() - 2);
    return value + " " + figure.unit;
}

std::optional<Metric::Status> Metric::status(const LiveSnapshot& s) const {
    switch (kind_) {
    case cpu:
        // The limit is strict, and a missing CPU reading falls through to "Normal".
        if (s.cpu && s.cpu->user + s.cpu->system > 0.85) return Status{"Busy", Tone::warning};
        return Status{"Normal", Tone::good};
    case memory:
        if (!s.memory) return std::nullopt;
        switch (s.memory->pressure) {
        case MemoryPressure::normal:
            return Status{"Normal", Tone::good};
        case MemoryPressure::warning:
            return Status{"Pressure high", Tone::warning};
        case MemoryPressure::critical:
            return Status{"Pressure critical", Tone::warning};
        case MemoryPressure::unknown:
            return std::nullopt;
        }
        return std::nullopt;
    // NaN compares false with 0.85, so without the finite test it would come out as "Normal".
    case gpu:
        // Without a reading (no GPU reader) the state is unknown: no pill.
        if (!s.gpu || !std::isfinite(s.gpu->device)) return std::nullopt;
        if (s.gpu->device > 0.85) return Status{"Busy", Tone::warning};
        return Status{"Normal", Tone::good};
    case power:
        if (!s.battery) return std::nullopt;
        // Charging goes first because it is the more specific state; external power without
        // charging is just "Plugged in".
        if (s.battery->isCharging) return Status{"Charging", Tone::good};
        if (s.battery->onExternalPower) return Status{"Plugged in", Tone::neutral};
        return Status{"On battery", Tone::neutral};
    case disk:
        // A capacity of at least 1 rules out dividing by zero. With 500 bytes in total and 125
        // available, the pill reads "75% used".
        if (s.diskCapacity && *s.diskCapacity >= 1 && s.diskAvailable) {
            double used = 1 - static_cast<double>(*s.diskAvailable) / static_cast<double>(*s.diskCapacity);
            return Status{fixed(used * 100, 0) + "% used", Tone::neutral};
        }
        return std::nullopt;
    case temperature:
        return std::nullopt;
    case network:
        switch (s.connection) {
        case ConnectionKind::wifi:
            return Status{"Wi-Fi", Tone::neutral};
        case ConnectionKind::wired:
            return Status{"Wired", Tone::neutral};
        case ConnectionKind::cellular:
            return Status{"Hotspot", Tone::neutral};
        case ConnectionKind::offline:
            return Status{"Offline", Tone::warning};
        case ConnectionKind::other:
            // An unclassified connection with Wi-Fi details counts as Wi-Fi here, whereas the
            // connection stat says "Connected" for it.
            if (s.wifi) return Status{"Wi-Fi", Tone::neutral};
            return std::nullopt;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

std::vector<Stat> Metric::stats(const LiveSnapshot& s, const StatContext& c) const {
    switch (kind_) {
    case cpu:
        return cpuStats(s, c);
    case memory:
        return memoryStats(s, c);
    case gpu:
        return gpuStats(s, c);
    case power:
        return powerStats(s);
    case disk:
        return diskStats(s, c);
    case temperature:
        return {stat("CPU", temperatureText(s.cpuTemperature, c.units)), stat("Fan", Format::fans(s.fanRPM))};
    case network:
        return networkStats(s, c);
    }
    return {};
}

// CPU and network have their own selection because their full lists lack the user and system
// shares, the download rate and the totals.
std::vector<Stat> Metric::overviewStats(const LiveSnapshot& s, const StatContext& c) const {
    switch (kind_) {
    case cpu:
        return {
            stat("User", s.cpu ? percentText(s.cpu->user) : std::string(kMissing) + "%"),
            stat("System", s.cpu ? percentText(s.cpu->system) : std::string(kMissing) + "%"),
            stat("Load avg", loadText(s)),
            temperatureStat("Temp", s, c.units),
        };
    case network:
        // Rates follow the bit setting, but capacityText takes no units, so the two totals remain
        // in bytes.
        return {
            stat("Download", rateText(s.networkInPerSecond, c.units)),
            stat("Upload", rateText(s.networkOutPerSecond, c.units)),
            stat("Downloaded", capacityText(s.networkInTotal)),
            stat("Uploaded", capacityText(s.networkOutTotal)),
        };
    default: {
        auto all = stats(s, c);
        // The lists that reach this point have four entries at most, so nothing is cut at present;
        // a fifth stat added to one of them would be dropped from the overview.
        if (all.size() > 4) all.resize(4);
        return all;
    }
    }
}

} // namespace tavrix::app
