#pragma once

#include "TavrixKit/History/InsightsReport.hpp"
#include "Vocabulary/Format.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavrix {
class SettingsStore;
}

namespace tavrix::app {

/// The Insights page's texts and figures, each a pure function of the report (the views bind them through
/// `InsightsPageModel`).
namespace InsightsPage {

/// A CPU time: "45 s", "12 m", "3 h 5 m"; "–" for a value that is not finite or beyond 64-bit seconds.
std::string duration(double seconds);
/// Watt-hours as value and unit: "–" "Wh" when absent, "%.0f" "Wh" below 1000, "%.1f" "kWh" from 1000.
Figure energy(std::optional<double> wattHours);
/// A byte amount of the report as whole bytes for the unsigned formatters: NaN and negatives give 0,
/// anything beyond the range is held at its top.
std::uint64_t wholeBytes(double bytes);

/// The report period the settings ask for ("insightsDays"): 7, 30 or another whole number of days; another
/// type or a value below 1 counts as 30, anything above 365 as 365.
std::int64_t period(const SettingsStore& settings);

/// The warming-up card's day, 1 to 7; absent from 7 days of data on (no card).
std::optional<int> warmingUpDay(double daysOfData);

/// A day as full weekday, short month and day ("Tuesday, Mar 4"), in the user's locale.
std::string fullDay(WallTime day);
/// A day as short weekday, short month and day ("Tue, Mar 4"), in the user's locale.
std::string shortDay(WallTime day);

/// One bar of a small chart: its height in points and whether it is drawn in full colour.
struct Bar {
    double height = 0;
    bool full = false;
    bool operator==(const Bar&) const = default;
};

/// A summary card's bars: `value` ÷ max(peak, 0.0001) × 30, at least 2; full colour above 0.
std::vector<Bar> summaryBars(const std::vector<DayValue>& days);

/// One of the four summary cards.
struct SummaryFigure {
    std::string title;
    std::string symbol;
    std::string metric; ///< the metric whose colour the card wears
    Figure figure;
    std::vector<Bar> bars;
    bool operator==(const SummaryFigure&) const = default;
};
std::vector<SummaryFigure> summary(const InsightsReport& report);

/// The rhythm card: 24 bars, the busiest hour's sentence and the two stats.
struct Rhythm {
    std::vector<Bar> bars; ///< 24, heights out of 110
    std::string caption;
    std::string awake;
    std::string busiestDay;
    bool operator==(const Rhythm&) const = default;
};
Rhythm rhythm(const InsightsReport& report);

/// One row of the heaviest-apps table.
struct AppRow {
    std::string id;
    std::string name;
    std::optional<std::string> bundlePath;
    std::string cpuTime;
    std::string memory;
    std::string written;
    bool operator==(const AppRow&) const = default;
};
/// The first six apps of the report.
std::vector<AppRow> heaviestApps(const InsightsReport& report);

/// The footer's sentence.
std::string footer();

} // namespace InsightsPage

} // namespace tavrix::app
