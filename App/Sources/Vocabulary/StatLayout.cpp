/*
 * Arranges stats for a given width: statRowLayout measures them with oneRowWidth, keeps a single
 * row if they fit, and otherwise has gridRows cut the indices into threes and pads the last group.
 */
#include "Vocabulary/StatLayout.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix::app {

std::vector<std::vector<int>> gridRows(int count, int columns) {
    columns = std::max(columns, 1);
    std::vector<std::vector<int>> rows;
    for (int start = 0; start < count; start += columns) {
        std::vector<int> row;
        for (int i = start; i < std::min(start + columns, count); ++i)
            row.push_back(i);
        rows.push_back(std::move(row));
    }
    return rows;
}

double oneRowWidth(const std::vector<Stat>& stats) {
    if (stats.empty()) return 0;
    double needed = 0;
    for (const auto& s : stats)
        needed += s.wide ? StatRowLayout::kWideCell : StatRowLayout::kCell;
    // The empty case has already returned, so size() - 1 can't wrap round. Three plain cells need
    // 3 × 128 + 2 × 12 = 408.
    return needed + StatRowLayout::kSpacing * static_cast<double>(stats.size() - 1);
}

StatRowLayout statRowLayout(const std::vector<Stat>& stats, double available) {
    StatRowLayout layout;
    if (stats.empty()) return layout;
    if (oneRowWidth(stats) <= available) {
        std::vector<int> row;
        for (int i = 0; i < static_cast<int>(stats.size()); ++i)
            row.push_back(i);
        layout.rows.push_back(std::move(row));
        return layout;
    }
    layout.oneRow = false;
    layout.rows = gridRows(static_cast<int>(stats.size()), 3);
    // There is at least one stat here, so back() has a row to work on. Four stats give {0, 1, 2}
    // and {3, -1, -1}.
    while (layout.rows.back().size() < 3)
        layout.rows.back().push_back(StatRowLayout::kFiller);
    return layout;
}

} // namespace tavrix::app
