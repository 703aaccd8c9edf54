#pragma once

#include "Vocabulary/Geometry.hpp"
#include "Vocabulary/GraphPoint.hpp"

#include <vector>

namespace tavrix::app {

/// The two paths of a sparkline in a view of `width` × `height` (y down): the line through the points of
/// the last `span` seconds (measured back from the last point of the series), and the closed fill under it.
/// Both are empty when there is nothing to draw: no size, no points, or fewer than two points in the span.
struct SparklinePaths {
    std::vector<Point> line;
    std::vector<Point> fill; ///< closed: back to its first point

    static SparklinePaths build(const std::vector<GraphPoint>& points, double span, double width, double height);
};

} // namespace tavrix::app
