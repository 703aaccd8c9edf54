#pragma once

#include "Updates/Changelog.hpp"
#include "Vocabulary/Palette.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace tavrix::app {

/// How the change views draw an area and a kind, with their fallbacks for a key the changelog lacks and for
/// no changelog at all.
namespace ChangeLook {

/// The accent colour the views fall back on without a changelog.
inline constexpr AdaptiveColor accent = AdaptiveColor::adaptive(0x007AFF, 0x0A84FF);

enum class Fill { area, secondary, accent };

struct Area {
    /// The area's name; the key capitalised when the changelog lacks it; empty without a changelog.
    std::string label;
    /// The symbol of the area's chip; three small stars when unknown.
    std::string symbol;
    /// The area's colour (label, dots, picture backdrop); none: the secondary colour.
    std::optional<AdaptiveColor> color;
    /// The chip's fill: the area colour, the secondary colour (unknown key) or the accent (no changelog).
    Fill chipFill = Fill::area;
    bool operator==(const Area&) const = default;
};

struct Kind {
    /// The kind's name, or its key, in capitals.
    std::string text;
    /// 0xRRGGBB; none: the accent colour (no changelog).
    std::optional<std::uint32_t> color;
    bool operator==(const Kind&) const = default;
};

Area area(const Changelog* changelog, std::string_view key);
Kind kind(const Changelog* changelog, std::string_view key);

/// Each word's first letter in capitals, the others in small letters ("menu bar" → "Menu Bar"); a word is
/// a run of letters and digits.
std::string capitalized(std::string_view text);
/// The text in capitals (ASCII letters; other characters stay).
std::string upper(std::string_view text);

} // namespace ChangeLook

} // namespace tavrix::app
