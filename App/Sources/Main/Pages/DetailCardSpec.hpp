#pragma once

#include "Vocabulary/Palette.hpp"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tavrix::app {

/// One part of a split bar: its share is `value` ÷ the sum of all values; `text` is its legend figure.
struct BarPart {
    std::string label;
    double value = 0;
    std::string text;
    AdaptiveColor color;
    std::optional<std::string> help;
    bool operator==(const BarPart&) const = default;
};

/// A stacked bar of parts with a legend of `columns` columns below it.
struct SplitBarBlock {
    std::vector<BarPart> parts;
    int columns = 3;
    bool operator==(const SplitBarBlock&) const = default;
};

/// A label, a thin bar filled to `fraction` (clamped for drawing) and a value.
struct MeterRowBlock {
    std::string label;
    double fraction = 0;
    std::string value;
    AdaptiveColor color;
    std::optional<std::string> help;
    bool operator==(const MeterRowBlock&) const = default;
};

/// A label and a value on one line.
struct InfoRowBlock {
    std::string label;
    std::string value;
    bool operator==(const InfoRowBlock&) const = default;
};

/// A plain text: a small secondary line, or a caption.
struct TextBlock {
    enum Style { small, caption };
    std::string text;
    Style style = small;
    bool operator==(const TextBlock&) const = default;
};

/// A big figure with its unit after it ("79" "%", "41" "°C").
struct FigureBlock {
    std::string value;
    std::string unit;
    AdaptiveColor color;
    bool operator==(const FigureBlock&) const = default;
};

/// An 8-point capsule bar filled to `fraction` (already clamped to 0…1).
struct LevelBarBlock {
    double fraction = 0;
    AdaptiveColor color;
    bool operator==(const LevelBarBlock&) const = default;
};

/// One group of the cores card: its header and one column per core.
struct CoreGroup {
    std::string title;   ///< "Performance · 8"
    std::string average; ///< "avg 31%"
    std::string help;
    std::string accessibleName;
    double opacity = 1; ///< of the CPU colour in the fills
    std::vector<double> loads;
    std::vector<std::string> texts; ///< each core's percentage
    bool operator==(const CoreGroup&) const = default;
};

/// The cores card's content: the performance group, then the efficiency group.
struct CoresBlock {
    CoreGroup performance;
    CoreGroup efficiency;
    bool operator==(const CoresBlock&) const = default;
};

using CardBlock =
    std::variant<SplitBarBlock, MeterRowBlock, InfoRowBlock, TextBlock, FigureBlock, LevelBarBlock, CoresBlock>;

/// What a detail card shows: a title, an optional note beside it, and its content from top to bottom.
/// `spacing` is the gap between the blocks of the content.
struct DetailCardSpec {
    std::string title;
    std::optional<std::string> note;
    std::vector<CardBlock> blocks;
    double spacing = 10;
    bool operator==(const DetailCardSpec&) const = default;
};

} // namespace tavrix::app
