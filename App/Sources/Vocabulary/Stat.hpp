#pragma once

#include "Vocabulary/Palette.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tavrix::app {

/// One labelled figure of a card, identified by its label.
struct Stat {
    std::string label;
    std::string value;
    bool wide = false;                 ///< the figure needs a whole row
    std::optional<AdaptiveColor> tint; ///< colour of the value; absent = the normal text colour
    std::optional<std::string> icon;   ///< a symbol name that overrides the table
    /// For a figure that names its app ("Editor · 2.4 MB/s"), `value` is `name` and `figure` joined by " · ": a
    /// cell short of space cuts the name and keeps the figure and its unit whole. Both empty for other stats.
    std::string name = {};
    std::string figure = {};

    /// `icon` when present, otherwise the table's symbol for `label`, otherwise "circle.fill".
    std::string_view symbol() const;

    /// The fixed table from label to symbol.
    static const std::unordered_map<std::string_view, std::string_view>& symbols();

    bool operator==(const Stat&) const = default;
};

} // namespace tavrix::app
