#pragma once

#include <string_view>
#include <utility>
#include <vector>

namespace tavrix::app {

/// How a symbol name is drawn: a glyph of the Material Icons font, chosen by its ligature name, or one of
/// our own SVG pictures (a resource path), drawn in the text colour.
struct Glyph {
    enum class Kind { ligature, svg };
    Kind kind = Kind::ligature;
    std::string_view source; ///< the ligature text, or the SVG's resource path
    bool operator==(const Glyph&) const = default;
};

/// The one table from the symbol names the interface uses to what draws them.
namespace Symbols {

/// The font family of the ligature glyphs.
inline constexpr std::string_view kFontFamily = "Material Icons";

/// What draws an unknown name.
Glyph fallback();
/// The glyph of `name`; the fallback when the table lacks it.
Glyph glyph(std::string_view name);
/// Whether the table has `name`.
bool contains(std::string_view name);
/// Every entry, for checks over the whole table.
const std::vector<std::pair<std::string_view, Glyph>>& table();

} // namespace Symbols

} // namespace tavrix::app
