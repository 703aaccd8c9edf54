#pragma once

namespace tavrix::app {

/// A point and a rectangle in points (origin top left, y down): the plain geometry the pictures and graphs
/// are computed in before Qt draws them.
struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    double minX() const { return x; }
    double minY() const { return y; }
    double midX() const { return x + width / 2; }
    double midY() const { return y + height / 2; }
    double maxX() const { return x + width; }
    bool operator==(const Rect&) const = default;
};

} // namespace tavrix::app
