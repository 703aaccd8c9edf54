/*
 * Defines the figures the notch can show: their stored names, titles and metrics, and what each
 * reads from a live snapshot. value gives the text, fraction the share for a ring, maxLabel the
 * top of the scale and apps the leading users. Each switches on the kind and handles absent
 * readings itself, so callers can pass a partly filled snapshot. In apps the switch only picks
 * candidates, column and scale; one shared path then ranks, cuts and formats them.
 */
#include "Notch/NotchStat.hpp"

#include "TavrixKit/Support/Units.hpp"
#include "Vocabulary/AppColumn.hpp"
#include "Vocabulary/NumberText.hpp"
#include "Vocabulary/PowerDraw.hpp"

#include <algorithm>
#include <cmath>
#include <set>

namespace tavrix::app {

namespace {

// Never below 1, even without CPU data or with an empty core list, because apps divides by it.
double coreCount(const LiveSnapshot& s) {
    if (!s.cpu) return 1;
    return std::max<double>(1, static_cast<double>(s.cpu->perCore.size()));
}

} // namespace

// Compares with rawValue for every case, so the names are defined in one place. The match is
// exact: "CPU" is not found.
std::optional<NotchStat> NotchStat::fromRawValue(std::string_view raw) {
    for (Kind k : allCases) {
        if (NotchStat(k).rawValue() == raw) return NotchStat(k);
    }
    return std::nullopt;
}

// Settings store these texts and fromRawValue looks them up. Changing one makes choices already
// stored unrecognised, and NotchPrefs::home would drop them.
std::string_view NotchStat::rawValue() const {
    switch (kind_) {
    case cpu:
        return "cpu";
    case memory:
        return "memory";
    case battery:
        return "battery";
    case gpu:
        return "gpu";
    case disk:
        return "disk";
    case download:
        return "download";
    case temperature:
        return "temperature";
    }
    return "cpu";
}

std::string_view NotchStat::title() const {
    switch (kind_) {
    case cpu:
        return "CPU";
    case memory:
        return "Memory";
    case battery:
        return "Battery";
    case gpu:
        return "GPU";
    case disk:
        return "Disk";
    case download:
        return "Download";
    case temperature:
        return "Temperature";
    }
    return "CPU";
}

Metric NotchStat::metric() const {
    switch (kind_) {
    case cpu:
        return Metric::cpu;
    case memory:
        return Metric::memory;
    case battery:
        return Metric::power;
    case gpu:
        return Metric::gpu;
    case disk:
        return Metric::disk;
    case download:
        return Metric::network;
    case temperature:
        return Metric::temperature;
    }
    return Metric::cpu;
}

Figure NotchStat::value(const LiveSnapshot& s, DisplayUnits units) const {
    switch (kind_) {
    case cpu:
        if (!s.cpu) return {kMissing, "%"};
        // User and system time are shares of 1: 0.30 and 0.12 add up to "42".
        return {fixed((s.cpu->user + s.cpu->system) * 100, 0), "%"};
    case memory:
        if (!s.memory) return {kMissing, "GB"};
        return {fixed(static_cast<double>(s.memory->used()) / kGiB, 1), "GB"};
    case battery:
        if (!s.battery) return {kMissing, "%"};
        return {std::to_string(s.battery->percent), "%"};
    case gpu:
        if (!s.gpu) return {kMissing, "%"};
        return {fixed(s.gpu->device * 100, 0), "%"};
    case disk: {
        const std::int64_t free = s.diskAvailable.value_or(0);
        // A negative amount is set to 0 before the cast, since as an unsigned number it would
        // become enormous.
        Figure f = Format::capacity(free > 0 ? static_cast<std::uint64_t>(free) : 0);
        // The added word appears in the tooltip, while NotchWingLook::numberText cuts it off
        // again.
        return {f.value, f.unit + " free"};
    }
    case download:
        return Format::rate(s.networkInPerSecond, units);
    case temperature:
        return Format::temperature(s.cpuTemperature, units);
    }
    return {kMissing, ""};
}

// Results are shares where 1 is full, but only temperature is capped here; ringFillFor limits the
// others for the ring. An empty result means there is no reading, or no natural maximum as with
// download.
std::optional<double> NotchStat::fraction(const LiveSnapshot& s) const {
    switch (kind_) {
    case cpu:
        if (!s.cpu) return std::nullopt;
        return s.cpu->user + s.cpu->system;
    case memory: {
        if (!s.memory) return std::nullopt;
        // A total of 0 is replaced by 1 to avoid dividing by zero.
        const double total = s.memory->total == 0 ? 1.0 : static_cast<double>(s.memory->total);
        return static_cast<double>(s.memory->used()) / total;
    }
    case battery:
        if (!s.battery) return std::nullopt;
        return static_cast<double>(s.battery->percent) / 100.0;
    case gpu:
        if (!s.gpu) return std::nullopt;
        return s.gpu->device;
    case disk: {
        if (!s.diskCapacity || !s.diskAvailable) return std::nullopt;
        const double capacity = *s.diskCapacity < 1 ? 1.0 : static_cast<double>(*s.diskCapacity);
        // Gives the used share, although value reports the free space: 120 available out of 500
        // makes 1 - 0.24 = 0.76.
        return 1.0 - static_cast<double>(*s.diskAvailable) / capacity;
    }
    case download:
        return std::nullopt;
    case temperature:
        if (!s.cpuTemperature) return std::nullopt;
        // 100 degrees counts as full, so 54 gives 0.54 and anything hotter stays at 1.
        return std::min(1.0, *s.cpuTemperature / 100.0);
    }
    return std::nullopt;
}

std::string NotchStat::maxLabel(const LiveSnapshot& s, std::optional<double> top, DisplayUnits units) const {
    switch (kind_) {
    case cpu:
    case battery:
    case gpu:
        return "100%";
    case memory:
        if (!s.memory) return "";
        return std::to_string(roundHalfAway(static_cast<double>(s.memory->total) / kGiB)) + " GB";
    case disk: {
        if (!s.diskCapacity) return "";
        const std::int64_t capacity = *s.diskCapacity;
        return Format::joined(Format::capacity(capacity > 0 ? static_cast<std::uint64_t>(capacity) : 0));
    }
    case download:
        return Metric::graphLabel(top.value_or(0), units);
    case temperature: {
        // The same 100 that fraction divides by, converted to the user's units; the two must
        // change together.
        const Figure f = Format::temperature(100.0, units);
        return f.value + f.unit;
    }
    }
    return "";
}

std::vector<NotchStat::RankedApp> NotchStat::apps(const LiveSnapshot& s, DisplayUnits units) const {
    std::vector<AppUsage> candidates;
    const AppColumn* column = &AppColumn::cpu;
    // What an app's sort key is divided by to get its share, so it has to be in the same unit as
    // the chosen column's key.
    double scale = 1;
    bool wattsText = false;
    bool gpuText = false;
    switch (kind_) {
    case cpu:
    // Temperature lists the apps by CPU use, with the same scale as the CPU figure.
    case temperature:
        candidates = s.apps;
        column = &AppColumn::cpu;
        scale = coreCount(s);
        break;
    case memory: {
        candidates = s.apps;
        // Apps can appear in both lists. Starting from the ids in s.apps, this set lets each
        // further app from memoryHeavyApps in once, and entries of the system kind are left out.
        std::set<std::string> ids;
        for (const auto& a : s.apps)
            ids.insert(a.identity.id);
        for (const auto& a : s.memoryHeavyApps) {
            if (a.identity.kind == AppIdentity::Kind::system) continue;
            if (ids.count(a.identity.id)) continue;
            ids.insert(a.identity.id);
            candidates.push_back(a);
        }
        column = &AppColumn::memory;
        scale = s.memory ? static_cast<double>(s.memory->total) : 1.0;
        break;
    }
    case battery:
        candidates = s.apps;
        column = &AppColumn::watts;
        wattsText = true;
        // Without a known power draw the divisor is 1, so any app at 1 or more gets a full share.
        scale = powerDraw(s).value_or(1.0);
        break;
    case gpu:
        candidates = s.apps;
        column = &AppColumn::gpu;
        gpuText = true;
        scale = 1;
        break;
    case disk:
        candidates = s.apps;
        column = &AppColumn::disk;
        scale = s.diskReadPerSecond + s.diskWritePerSecond;
        break;
    case download:
        candidates = s.networkApps;
        column = &AppColumn::networkDown;
        scale = s.networkInPerSecond;
        break;
    }

    // Holds pointers into candidates, which must therefore not be changed from here on.
    std::vector<std::pair<double, const AppUsage*>> keyed;
    for (const auto& a : candidates) {
        const double key = column->sortKey(a);
        // Apps that use none of the resource are left out, so the result may have fewer than three
        // entries or be empty.
        if (key > 0) keyed.emplace_back(key, &a);
    }
    // The stable sort keeps apps with equal keys in snapshot order, so ties do not swap places
    // arbitrarily.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& l, const auto& r) { return l.first > r.first; });
    if (keyed.size() > 3) keyed.resize(3);

    // Keeps the division valid when the scale is 0, for example when total disk traffic is zero.
    const double divisor = scale <= 0.000001 ? 0.000001 : scale;
    std::vector<RankedApp> out;
    for (const auto& [key, app] : keyed) {
        std::string text;
        if (wattsText)
            text = fixed(app->watts.value_or(0), 1) + " W";
        else if (gpuText)
            text = (app->gpu ? fixed(*app->gpu * 100, 0) : std::string(kMissing)) + "%";
        else
            text = column->value(*app, units);
        // With 8 cores, a CPU key of 2 gives 2 / 8 = 0.25. The cap covers keys larger than the
        // scale, and the app is copied because candidates ends with this call.
        out.push_back({*app, std::move(text), std::min(1.0, key / divisor)});
    }
    return out;
}

} // namespace tavrix::app
