/*
 * Builds one battery snapshot from two places: the battery's registry entry and the list of
 * power-source descriptions. The descriptions take precedence for the percentage and the time
 * estimates, and the registry supplies the rest. A value that cannot be read stays absent, or
 * takes a plain default for the percentage and the flags. `estimateTimeLeft` is a later, separate
 * step that uses the remaining energy and staleness flag set by `battery` to fill a missing time
 * to empty.
 */
#include "TavrixKit/Readers/PowerReader.hpp"

#include "TavrixKit/Platform/PowerSources.hpp"

#include <cmath>
#include <initializer_list>
#include <string_view>

namespace tavrix {

namespace {

using Properties = platform::PowerProperties;

/// The number under `key` as a signed 64-bit integer; absent when the key is missing or holds no number.
std::optional<std::int64_t> integer(const Properties& dict, std::string_view key) {
    if (!dict.is_object()) return std::nullopt;
    auto it = dict.find(key);
    if (it == dict.end()) return std::nullopt;
    if (it->is_number_integer()) {
        // The cast keeps the bit pattern, so a negative number stored as unsigned comes back
        // negative: 18446744073709551516 becomes -100.
        if (it->is_number_unsigned()) return static_cast<std::int64_t>(it->get<std::uint64_t>());
        return it->get<std::int64_t>();
    }
    if (it->is_number_float()) {
        double d = it->get<double>();
        // Converting a double outside the 64-bit range is undefined, so the limits sit just inside
        // 2^63, about 9.223e18. Infinity and NaN are refused as well.
        if (!std::isfinite(d) || d <= -9.2e18 || d >= 9.2e18) return std::nullopt;
        return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

// Accepts only a real boolean; a number such as 1 counts as absent.
std::optional<bool> boolean(const Properties& dict, std::string_view key) {
    if (!dict.is_object()) return std::nullopt;
    auto it = dict.find(key);
    if (it == dict.end() || !it->is_boolean()) return std::nullopt;
    return it->get<bool>();
}

/// The battery's entry P and its "BatteryData" sub-dictionary D.
struct Registry {
    // Both members are references, so a Registry must not outlive the entry it was made from.
    const Properties& p;
    const Properties& d;

    /// The first of `keys` that gives a value, each tried in P and then in D before the next key.
    std::optional<std::int64_t> integer(std::initializer_list<std::string_view> keys) const {
        for (auto key : keys) {
            // The qualifier is needed: a plain `integer` here would name this member function
            // instead of the free one.
            if (auto v = tavrix::integer(p, key)) return v;
            if (auto v = tavrix::integer(d, key)) return v;
        }
        return std::nullopt;
    }
};

/// Minutes of a time estimate, truncated toward zero; absent when the figure cannot be one.
std::optional<std::int64_t> truncatedMinutes(double minutes) {
    // The range is tested before the cast, which would be undefined for larger values; 119.7
    // becomes 119.
    if (!std::isfinite(minutes) || std::fabs(minutes) >= 9.2e18) return std::nullopt;
    return static_cast<std::int64_t>(minutes);
}

/// An average time in minutes, accepted only within 1...65,534 (65,535 means "still measuring").
bool isPlausibleAverage(std::int64_t minutes) {
    return minutes >= 1 && minutes <= 65534;
}

} // namespace

std::optional<BatterySnapshot> PowerReader::battery(platform::PowerSources& sources) {
    auto entry = sources.smartBattery();
    if (!entry || !entry->is_object()) return std::nullopt;
    const Properties& p = *entry;
    // Only an explicit false ends the read; an entry without the key is taken as installed.
    if (boolean(p, "BatteryInstalled") == false) return std::nullopt;

    // Static, so that `d` can refer to it when there is no usable sub-dictionary, and lookups in D
    // then simply find nothing.
    static const Properties kEmpty = Properties::object();
    auto data = p.find("BatteryData");
    const Properties& d = (data != p.end() && data->is_object()) ? *data : kEmpty;
    Registry registry{p, d};

    BatterySnapshot b;
    b.percent = integer(p, "CurrentCapacity").value_or(0);

    if (auto descriptions = sources.powerSourceDescriptions()) {
        for (const auto& description : *descriptions) {
            if (!description.is_object()) continue;
            auto type = description.find("Type");
            if (type == description.end() || !type->is_string() || type->get<std::string>() != "InternalBattery")
                continue;
            if (auto capacity = integer(description, "Current Capacity")) b.percent = *capacity;
            // Zero and negative times are ignored, which leaves the field absent and lets the
            // registry fallbacks below run.
            if (auto empty = integer(description, "Time to Empty"); empty && *empty > 0) b.minutesToEmpty = *empty;
            if (auto full = integer(description, "Time to Full Charge"); full && *full > 0) b.minutesToFull = *full;
        }
    }
    const bool timeToEmptyFromSources = b.minutesToEmpty.has_value();
    const bool timeToFullFromSources = b.minutesToFull.has_value();

    auto design = registry.integer({"DesignCapacity"});
    auto full = registry.integer({"AppleRawMaxCapacity", "FullChargeCapacity"});
    // A design capacity below 1 is refused, which also avoids dividing by zero. 4500 of 5000 gives
    // 0.9, and 5100 of 5000 is held at 1.0.
    if (design && *design >= 1 && full)
        b.health = std::min(static_cast<double>(*full) / static_cast<double>(*design), 1.0);

    auto voltage = registry.integer({"Voltage"});
    auto current = registry.integer({"InstantAmperage", "Amperage"});
    // Millivolts times milliamperes over a million gives watts. The negative divisor turns a
    // discharge current positive: 12000 and -1500 give 18 W.
    if (voltage && current) b.watts = static_cast<double>(*voltage) * static_cast<double>(*current) / -1'000'000.0;

    b.onExternalPower = boolean(p, "ExternalConnected").value_or(false);
    b.isCharging = boolean(p, "IsCharging").value_or(false);

    auto remaining = registry.integer({"AppleRawCurrentCapacity", "RemainingCapacity"});
    // The battery's own average comes first. Failing that, the time is remaining charge over
    // discharge current, used only when the current is below -50: 3000 at -1500 gives 120 minutes.
    if (!timeToEmptyFromSources && !b.onExternalPower) {
        auto average = tavrix::integer(p, "AvgTimeToEmpty");
        if (!average) average = tavrix::integer(d, "AvgTimeToEmpty");
        if (average && isPlausibleAverage(*average)) {
            b.minutesToEmpty = *average;
        } else if (remaining && current && *current < -50) {
            b.minutesToEmpty =
                truncatedMinutes(static_cast<double>(*remaining) / -static_cast<double>(*current) * 60.0);
        }
    }
    // There is no computed fallback here: without a plausible average the time to full stays
    // absent.
    if (!timeToFullFromSources && b.isCharging) {
        auto average = tavrix::integer(p, "AvgTimeToFull");
        if (!average) average = tavrix::integer(d, "AvgTimeToFull");
        if (average && isPlausibleAverage(*average)) b.minutesToFull = *average;
    }

    // Milliampere-hours times millivolts over a million gives watt-hours: 4000 at 12000 is 48 Wh.
    if (remaining && voltage)
        b.remainingWattHours = static_cast<double>(*remaining) * static_cast<double>(*voltage) / 1'000'000.0;

    b.cycleCount = registry.integer({"CycleCount"});
    if (auto t = registry.integer({"Temperature"})) b.temperatureCelsius = static_cast<double>(*t) / 100.0;

    // A battery that powers the machine must show a negative current, so a missing, zero or
    // positive one off external power cannot be the present draw.
    b.currentIsStale = !b.onExternalPower && (!current || *current >= 0);
    return b;
}

void BatterySnapshot::estimateTimeLeft(std::optional<double> systemWatts) {
    // An estimate already present is never replaced. Writing the test as `!(x > 1.0)` rejects NaN
    // along with draws of 1 W or less.
    if (onExternalPower || minutesToEmpty || !systemWatts || !(*systemWatts > 1.0) || !remainingWattHours) return;
    // 48 Wh at a draw of 12 W gives 240 minutes.
    auto minutes = truncatedMinutes(*remainingWattHours / *systemWatts * 60.0);
    if (!minutes) return;
    minutesToEmpty = minutes;
    // The measured system draw replaces the battery's figure only when its current was stale, and
    // only once an estimate was made.
    if (currentIsStale) watts = *systemWatts;
}

} // namespace tavrix
