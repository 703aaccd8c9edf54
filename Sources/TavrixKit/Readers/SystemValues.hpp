#pragma once

#include "TavrixKit/Platform/SystemValues.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tavrix {

/// One integer system value by name. A 4-byte value is read as a signed 32-bit number and widened; a value of
/// up to 8 bytes fills a zeroed 64-bit number. Absent when the name cannot be read or the value is longer than
/// 8 bytes.
std::optional<std::int64_t> sysctlInt(std::string_view name, platform::SystemValues& values = platform::systemValues());

/// A fixed-size C character buffer as text: the bytes before the first NUL (all of them when there is none),
/// decoded as UTF-8 with each invalid sequence replaced by U+FFFD.
std::string stringFromCBuffer(std::span<const char> buffer);
std::string stringFromCBuffer(std::span<const signed char> buffer);

} // namespace tavrix
