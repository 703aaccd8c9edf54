#pragma once

#include "TavrixKit/Readers/PowerReader.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavrix {
class SettingsStore;
}

namespace tavrix::app {

/// The mark of a missing figure: one en dash.
inline constexpr const char* kMissing = "–";

/// The two display settings the formatters follow. Read from the settings at every use, so a change
/// shows at the next redraw.
struct DisplayUnits {
    bool networkBits = false; ///< "networkBits": rates in bits per second
    bool fahrenheit = false;  ///< "temperatureUnit" equals "fahrenheit"

    static DisplayUnits read(const SettingsStore& settings);
    bool operator==(const DisplayUnits&) const = default;
};

/// A formatted figure: the value and the unit printed after it.
struct Figure {
    std::string value;
    std::string unit;
    bool operator==(const Figure&) const = default;
};

/// The shared number-to-text operations. No locale: "." is the decimal separator everywhere.
namespace Format {

/// "%.1f GB" of bytes / 2^30 from 1 GiB on, else "%.0f MB" of bytes / 2^20.
std::string bytes(std::uint64_t bytes);
/// A rate in bytes per second as (value, unit), in bits when the units say so.
Figure rate(double bytesPerSecond, DisplayUnits units);
/// A byte count in decimal units (GB, TB).
Figure capacity(std::uint64_t bytes);
/// A temperature in degrees Celsius, shown in the display unit; "–" when absent.
Figure temperature(std::optional<double> celsius, DisplayUnits units);
/// "59 m", "1 h 0 m", "2 h 15 m".
std::string duration(std::int64_t minutes);
/// The battery's one-line status.
std::string batteryStatus(const BatterySnapshot& battery);
/// The fastest fan: "No fans", "999 rpm", "1.0k rpm".
std::string fans(const std::vector<double>& speeds);
/// A compact rate for the menu bar, without a unit word: "1.0M", "12K".
std::string shortRate(double bytesPerSecond, DisplayUnits units);

/// A figure's value and unit joined by one blank ("12 KB/s").
inline std::string joined(const Figure& figure) {
    return figure.value + " " + figure.unit;
}

} // namespace Format

} // namespace tavrix::app
