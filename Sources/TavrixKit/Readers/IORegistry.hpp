#pragma once

#include "TavrixKit/Platform/Registry.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace tavrix {

/// Look-ups in the hardware registry and on its property sets. Keeps no state.
namespace IORegistry {

/// The property set of the first service of `className` whose properties read as a string-keyed dictionary;
/// absent when there is none or the look-up fails.
std::optional<platform::Properties> first(platform::Registry& registry, std::string_view className);

/// The value for `key` as an unsigned 64-bit number (a negative integer reads as its two's complement, a
/// fraction is cut toward zero); absent when the set is not a dictionary, the key is missing or the value is
/// not a number. Booleans are not numbers.
std::optional<std::uint64_t> uint64(const platform::Properties& properties, std::string_view key);

/// The value for `key` as a signed 64-bit number (an unsigned one above the signed range reads as its two's
/// complement); absent as for `uint64`.
std::optional<std::int64_t> intValue(const platform::Properties& properties, std::string_view key);

} // namespace IORegistry

} // namespace tavrix
