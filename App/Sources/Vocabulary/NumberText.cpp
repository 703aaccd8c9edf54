#include "Vocabulary/NumberText.hpp"

#include "TavrixKit/Support/DecimalText.hpp"

#include <cmath>
#include <limits>

namespace tavrix::app {

std::string fixed(double value, int decimals) {
    // printf's rounding of the exact binary value, never the locale's decimal point.
    std::string text = decimalText(value, decimals);
    return text.empty() ? "–" : text;
}

std::int64_t roundHalfAway(double value) {
    if (std::isnan(value)) return 0;
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    constexpr double limit = 9223372036854775808.0;
    if (value >= limit) return std::numeric_limits<std::int64_t>::max();
    if (value <= -limit) return std::numeric_limits<std::int64_t>::min();
    return std::llround(value);
}

std::string grouped(std::int64_t value) {
    std::string digits = std::to_string(value);
    std::size_t first = (!digits.empty() && digits[0] == '-') ? 1 : 0;
    std::string out = digits.substr(0, first);
    std::size_t count = digits.size() - first;
    for (std::size_t i = 0; i < count; ++i) {
        if (i != 0 && (count - i) % 3 == 0) out += ',';
        out += digits[first + i];
    }
    return out;
}

} // namespace tavrix::app
