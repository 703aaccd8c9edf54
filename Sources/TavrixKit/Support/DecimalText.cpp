#include "TavrixKit/Support/DecimalText.hpp"

#include <array>
#include <charconv>
#include <cmath>

namespace tavrix {

std::string decimalText(double value, int decimals) {
    // Enough for any double in fixed notation (309 integer digits) with a modest precision.
    std::array<char, 400> buffer{};
    if (decimals < 0) decimals = 0;
    if (decimals > 30) decimals = 30;
    auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc{}) return {};
    return std::string(buffer.data(), result.ptr);
}

std::string integerText(std::int64_t value) {
    std::array<char, 24> buffer{};
    auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

std::string wholeText(double value) {
    double whole = std::trunc(value);
    // 2^63 is exactly representable; every finite double below it in magnitude converts without overflow.
    constexpr double kLimit = 9223372036854775808.0;
    if (std::isfinite(whole) && whole > -kLimit && whole < kLimit) return integerText(static_cast<std::int64_t>(whole));
    return decimalText(whole, 0);
}

} // namespace tavrix
