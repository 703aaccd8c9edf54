#pragma once

// Numbers written without the locale: always "." as the decimal point, no grouping.

#include <cstdint>
#include <string>

namespace tavrix {

/// `value` with exactly `decimals` digits after the point, rounded as printf's "%.*f" rounds (to the nearest,
/// ties to even on the exact binary value). 1.25 with one decimal gives "1.2", 1.35 gives "1.4".
std::string decimalText(double value, int decimals);

/// `value` in decimal.
std::string integerText(std::int64_t value);

/// The whole part of `value` (fraction dropped) in decimal; "-0" never appears. Values beyond the 64-bit range
/// and non-finite values are written as "%.0f" writes them.
std::string wholeText(double value);

} // namespace tavrix
