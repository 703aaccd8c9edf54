/*
 * Finds the first usable property set of a service class and reads numbers out of such sets as
 * 64-bit integers. Both number readers let numberFor decide whether there is a number at all, then
 * convert by its stored kind: unsigned, signed or floating point. Floating-point values are held
 * to the target range before the cast.
 */
#include "TavrixKit/Readers/IORegistry.hpp"

#include <cmath>
#include <limits>
#include <string>

namespace tavrix::IORegistry {

std::optional<platform::Properties> first(platform::Registry& registry, std::string_view className) {
    auto services = registry.matching(className);
    if (!services) return std::nullopt;
    for (auto& properties : *services)
        if (properties && properties->is_object()) return std::move(*properties);
    return std::nullopt;
}

namespace {

// The pointer refers into the caller's set and is valid only while that set lives unchanged.
const platform::Properties* numberFor(const platform::Properties& properties, std::string_view key) {
    if (!properties.is_object()) return nullptr;
    auto it = properties.find(std::string(key));
    if (it == properties.end() || !it->is_number()) return nullptr;
    return &*it;
}

/// A fraction cut toward zero, held to the signed 64-bit range; not-a-number reads as 0.
std::int64_t truncated(double value) {
    // Converting an out-of-range double to an integer is undefined in C++, so the limits are
    // tested before the cast. Not-a-number needs its own test because it fails both comparisons.
    // The upper limit is 2^63 itself, as a double cannot hold 2^63 - 1 exactly.
    if (std::isnan(value)) return 0;
    if (value >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
    if (value <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

} // namespace

std::optional<std::uint64_t> uint64(const platform::Properties& properties, std::string_view key) {
    const auto* number = numberFor(properties, key);
    if (!number) return std::nullopt;
    // Unsigned is tested before integer, because an unsigned value counts as an integer too and
    // one above the signed range would be read through the wrong type.
    if (number->is_number_unsigned()) return number->get<std::uint64_t>();
    if (number->is_number_integer()) return static_cast<std::uint64_t>(number->get<std::int64_t>());
    double value = number->get<double>();
    if (value >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
    // Values from 2^63 up to 2^64 fit the result but not truncated(), which would cut them to 2^63
    // - 1. Below that, truncated() handles negatives: -1.5 becomes -1 and then
    // 18446744073709551615.
    if (value >= 9223372036854775808.0) return static_cast<std::uint64_t>(value);
    return static_cast<std::uint64_t>(truncated(value));
}

std::optional<std::int64_t> intValue(const platform::Properties& properties, std::string_view key) {
    const auto* number = numberFor(properties, key);
    if (!number) return std::nullopt;
    // The largest unsigned value, 18446744073709551615, comes out as -1.
    if (number->is_number_unsigned()) return static_cast<std::int64_t>(number->get<std::uint64_t>());
    if (number->is_number_integer()) return number->get<std::int64_t>();
    return truncated(number->get<double>());
}

} // namespace tavrix::IORegistry
