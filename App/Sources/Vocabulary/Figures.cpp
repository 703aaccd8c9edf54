/*
 * Computes the scales, widths, colours and cell arrangements behind usage bars and stat grids, as
 * plain functions without shared state. A stat row is measured with oneRowWidth first and goes
 * through gridRows only if it is too wide. Indices rather than stats are returned, so a layout
 * belongs to the vector it was computed from.
 */
#include "Vocabulary/Figures.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix::app {

UsageTops tops(const std::vector<AppUsage>& apps) {
    UsageTops result;
    double cpu = 0;
    std::uint64_t memory = 0;
    for (const auto& app : apps) {
        cpu = std::max(cpu, app.cpu);
        memory = std::max(memory, app.memory);
    }
    result.cpu = cpu <= 0.01 ? 0.01 : cpu;
    // Both scales stay above zero, so a usage can be divided by them even when the list is empty
    // or idle.
    result.memory = memory < 2 ? 1 : static_cast<double>(memory);
    return result;
}

bool isTavrix(const AppUsage& app, std::string_view ownBundlePath) {
    return !ownBundlePath.empty() && app.bundlePath && *app.bundlePath == ownBundlePath;
}

std::optional<std::string_view> appIconSymbol(const AppUsage& app) {
    if (app.bundlePath) return std::nullopt;
    return app.identity.kind == AppIdentity::Kind::system ? "gearshape.2" : "terminal";
}

PillColors pillColors(Metric::Tone tone) {
    switch (tone) {
    case Metric::Tone::good:
        return {Palette::pillGoodForeground, Palette::pillGoodBackground};
    case Metric::Tone::warning:
        return {Palette::pillWarningForeground, Palette::pillWarningBackground};
    case Metric::Tone::neutral:
        break;
    }
    return {Color::secondary, Palette::pillNeutralBackground};
}

double meterFillWidth(double barWidth, double fraction) {
    // A fraction of 0 or NaN still gives the 3-point stub.
    double clamped = std::isnan(fraction) ? 0 : std::clamp(fraction, 0.0, 1.0);
    return std::max(3.0, barWidth * clamped);
}

std::vector<std::vector<int>> gridRows(int count, int columns) {
    // A step below 1 would keep the loop from advancing.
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
    // Besides giving 0, this keeps size() - 1 from wrapping around. Four plain cells need 4 × 128
    // + 3 × 12 = 548 points.
    if (stats.empty()) return 0;
    double needed = 0;
    for (const auto& s : stats)
        needed += s.wide ? StatRowLayout::kWideCell : StatRowLayout::kCell;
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
    // back() is valid because an empty list returned earlier. Five stats become {0, 1, 2} and {3,
    // 4, -1}.
    while (layout.rows.back().size() < 3)
        layout.rows.back().push_back(StatRowLayout::kFiller);
    return layout;
}

} // namespace tavrix::app
