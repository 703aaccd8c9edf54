/*
 * Turns raw readings into short display text. The display units are read from the settings
 * separately and passed in by value, so the formatters themselves hold no state. Rates go through
 * rate or shortRate, which switch units at the same thresholds, while byte totals use binary steps
 * in bytes and decimal steps in capacity.
 */
#include "Vocabulary/Format.hpp"

#include "TavrixKit/Settings/SettingsStore.hpp"
#include "TavrixKit/Support/Units.hpp"
#include "Vocabulary/NumberText.hpp"

#include <algorithm>

namespace tavrix::app {

DisplayUnits DisplayUnits::read(const SettingsStore& settings) {
    DisplayUnits units;
    auto bits = settings.value("networkBits");
    // The type is checked before get, so a missing or wrongly typed setting leaves the default.
    units.networkBits = bits && bits->is_boolean() && bits->get<bool>();
    auto unit = settings.value("temperatureUnit");
    units.fahrenheit = unit && unit->is_string() && unit->get<std::string>() == "fahrenheit";
    return units;
}

namespace Format {

std::string bytes(std::uint64_t b) {
    double g = static_cast<double>(b) / kGiB;
    // The unit is picked before rounding, so 1023.7 MiB prints as "1024 MB".
    if (g >= 1) return fixed(g, 1) + " GB";
    return fixed(static_cast<double>(b) / kMiB, 0) + " MB";
}

Figure rate(double r, DisplayUnits units) {
    if (units.networkBits) {
        double bits = r * 8;
        // Bits use decimal steps and bytes binary ones: 125000 bytes per second are 1000000 bits,
        // shown as "1.0 Mb/s".
        if (bits >= 1000000) return {fixed(bits / 1000000, 1), "Mb/s"};
        return {fixed(bits / 1000, 0), "Kb/s"};
    }
    if (r >= kMiB) return {fixed(r / kMiB, 1), "MB/s"};
    return {fixed(r / 1024, 0), "KB/s"};
}

Figure capacity(std::uint64_t b) {
    double g = static_cast<double>(b) / 1000000000.0;
    if (g >= 1000) return {fixed(g / 1000, 1), "TB"};
    // From 100 GB on the decimal is dropped: 64 GB gives "64.0", 250 GB gives "250".
    return {fixed(g, g >= 100 ? 0 : 1), "GB"};
}

Figure temperature(std::optional<double> t, DisplayUnits units) {
    std::string unit = units.fahrenheit ? "°F" : "°C";
    if (!t) return {kMissing, unit};
    double shown = units.fahrenheit ? *t * 9 / 5 + 32 : *t;
    return {fixed(shown, 0), unit};
}

std::string duration(std::int64_t m) {
    if (m < 60) return std::to_string(m) + " m";
    return std::to_string(m / 60) + " h " + std::to_string(m % 60) + " m";
}

std::string batteryStatus(const BatterySnapshot& battery) {
    if (battery.isCharging) {
        if (!battery.minutesToFull) return "Charging · estimating time to full…";
        return "Full in " + duration(*battery.minutesToFull);
    }
    // Reached only when not charging, so external power below 99 % reads "Plugged in" rather than
    // promising a time to full.
    if (battery.onExternalPower) return battery.percent < 99 ? "Plugged in" : "Fully charged";
    if (!battery.minutesToEmpty) return "Estimating time left…";
    return duration(*battery.minutesToEmpty) + " left";
}

std::string fans(const std::vector<double>& speeds) {
    if (speeds.empty()) return "No fans";
    double h = *std::max_element(speeds.begin(), speeds.end());
    if (h >= 1000) return fixed(h / 1000, 1) + "k rpm";
    return fixed(h, 0) + " rpm";
}

std::string shortRate(double r, DisplayUnits units) {
    double v = units.networkBits ? r * 8 : r;
    // The divisor doubles as the threshold, so the "M" form starts at 1.0.
    double big = units.networkBits ? 1000000.0 : kMiB;
    if (v >= big) return fixed(v / big, 1) + "M";
    return fixed(v / (units.networkBits ? 1000.0 : 1024.0), 0) + "K";
}

} // namespace Format

} // namespace tavrix::app
