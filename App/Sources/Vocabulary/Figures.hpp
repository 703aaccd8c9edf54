#pragma once

#include "Vocabulary/Metric.hpp"
#include "Vocabulary/Palette.hpp"
#include "Vocabulary/Stat.hpp"
#include "TavrixKit/Live/LiveSnapshot.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix::app {

/// The full scale of per-app usage bars: (largest CPU, at least 0.01; largest memory in bytes, at least 1).
struct UsageTops {
    double cpu = 0.01;
    double memory = 1;
    bool operator==(const UsageTops&) const = default;
};
UsageTops tops(const std::vector<AppUsage>& apps);

/// Whether the app is this program: it has a bundle path equal, as text, to our own (never when our own
/// is empty, which is the case when the program was not started from its desktop entry).
bool isTavrix(const AppUsage& app, std::string_view ownBundlePath);

/// The symbol an app without a bundle path shows: "gearshape.2" for the system, "terminal" for the rest;
/// absent when the app has a bundle path (its icon is shown).
std::optional<std::string_view> appIconSymbol(const AppUsage& app);

/// The colours of a status pill by tone.
struct PillColors {
    AdaptiveColor foreground;
    AdaptiveColor background;
};
PillColors pillColors(Metric::Tone tone);

/// The filled width of a usage bar: the bar's width × the fraction clamped to 0…1, never below 3 points.
double meterFillWidth(double barWidth, double fraction);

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
