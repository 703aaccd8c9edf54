/*
 * Maps timed values to a line and a closed fill area, with the last point's time as the right
 * edge.
 */
#include "Vocabulary/SparklineGeometry.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace tavrix::app {

SparklinePaths SparklinePaths::build(const std::vector<GraphPoint>& points, double span, double w, double h) {
    SparklinePaths paths;
    if (!(w > 0) || !(h > 0) || points.empty() || !(span > 0)) return paths;
    const WallTime end = points.back().time;
    for (const auto& point : points) {
        double age = std::chrono::duration<double>(end - point.time).count();
        if (age > span) continue; // before the start of the window
        // With a span of 60 and a width of 120, an age of 15 lands at x = 90.
        double x = w * (span - age) / span;
        double v = std::isnan(point.value) ? 0 : std::clamp(point.value, 0.0, 1.0);
        // One unit stays free at top and bottom: for height 20, values 0 and 1 give y = 19 and 1.
        paths.line.push_back({x, h - (h - 2) * v - 1});
    }
    if (paths.line.size() < 2) {
        paths.line.clear();
        return paths;
    }
    paths.fill.push_back({paths.line.front().x, h});
    paths.fill.insert(paths.fill.end(), paths.line.begin(), paths.line.end());
    paths.fill.push_back({paths.line.back().x, h});
    return paths;
}

} // namespace tavrix::app
