#pragma once

#include "TavrixKit/Live/LiveSnapshot.hpp"
#include "Vocabulary/Format.hpp"
#include "Vocabulary/Metric.hpp"

#include <optional>
#include <string>
#include <vector>

namespace tavrix::app {

/// The panel under an Overview tile: the (at most) three apps that use the most of the tile's metric, each
/// with its figure and its share of the first app's.
struct TopAppsPeek {
    struct Row {
        AppUsage app;
        std::string value;
        double share = 1; ///< the app's sort value ÷ the first app's
    };

    Metric metric;
    std::vector<Row> rows; ///< 1 to 3, most first

    /// None when no app has a sort value above 0.
    static std::optional<TopAppsPeek> make(Metric metric, const LiveSnapshot& snapshot, DisplayUnits units);
    /// "Top apps · " and the metric's title.
    std::string title() const;
};

} // namespace tavrix::app
