#pragma once

#include <string_view>

namespace tavrix {

/// What `trimmed` takes off both ends: spaces, tabs and line ends.
inline constexpr std::string_view kWhiteSpace = " \t\n\r\f\v";

/// `s` without white space at either end.
inline std::string_view trimmed(std::string_view s) {
    const auto b = s.find_first_not_of(kWhiteSpace);
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(kWhiteSpace) - b + 1);
}

} // namespace tavrix
