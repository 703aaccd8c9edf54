#pragma once

#include <cstdint>
#include <string>

namespace tavrix::app {

/// What printf("%.<decimals>f") writes, without the locale: the exact binary value rounded to `decimals`
/// places (an exact tie goes to the even digit), "." as the decimal separator, no grouping.
std::string fixed(double value, int decimals);

/// The whole number nearest to `value`, halves away from zero (llround), clamped to the 64-bit range;
/// 0 for NaN.
std::int64_t roundHalfAway(double value);

/// A decimal integer with "," between groups of three digits (1,234,567).
std::string grouped(std::int64_t value);

} // namespace tavrix::app
