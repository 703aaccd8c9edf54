#pragma once

#include "Vocabulary/Stat.hpp"

#include <vector>

namespace tavrix::app {

/// The rows of a stat grid: stat indices cut in order into rows of `columns` (only the last row may be
/// short; no filler). A `columns` below 1 counts as 1.
std::vector<std::vector<int>> gridRows(int count, int columns);

/// The arrangement of a stat row for the width available.
struct StatRowLayout {
    static constexpr double kCell = 128;
    static constexpr double kWideCell = 268;
    static constexpr double kSpacing = 12;
    static constexpr int kFiller = -1;

    bool oneRow = true;
    /// The rows: stat indices, with kFiller for the empty cells that fill a short last group to three.
    std::vector<std::vector<int>> rows;

    bool operator==(const StatRowLayout&) const = default;
};
/// The width of the stats side by side: their cells and the gaps between them.
double oneRowWidth(const std::vector<Stat>& stats);
/// One row when every cell fits side by side in `available` points, else groups of three.
StatRowLayout statRowLayout(const std::vector<Stat>& stats, double available);

} // namespace tavrix::app
