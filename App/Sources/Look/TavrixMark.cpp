/*
 * Holds the mark's curve on a 100 × 100 design grid and maps it into any rectangle, either whole
 * or fitted by its visible box.
 */
#include "TavrixMark.hpp"

#include <algorithm>

namespace tavrix::app::TavrixMark {

namespace {

// Each curve lists its end point first, then its two control points.
constexpr Wave kDesign{
    {3, 74},
    {{
        {{40, 62}, {22, 74}, {32, 70}},
        {{58, 34}, {46, 56}, {50, 34}},
        {{74, 56}, {66, 34}, {66, 56}},
        {{97, 34}, {82, 56}, {88, 42}},
    }},
};

Point map(Point p, Rect r) {
    return {r.minX() + p.x * r.width / 100, r.minY() + p.y * r.height / 100};
}

} // namespace

Wave wave(Rect r) {
    Wave out;
    out.start = map(kDesign.start, r);
    for (std::size_t i = 0; i < kDesign.curves.size(); ++i) {
        const auto& c = kDesign.curves[i];
        out.curves[i] = {map(c.end, r), map(c.control1, r), map(c.control2, r)};
    }
    return out;
}

Rect fittedBox(Rect r) {
    // The smaller ratio keeps the proportions and fits both sides.
    double k = std::min(r.width / kVisibleBox.width, r.height / kVisibleBox.height);
    double w = kVisibleBox.width * k;
    double h = kVisibleBox.height * k;
    return {r.midX() - w / 2, r.midY() - h / 2, w, h};
}

Wave glyph(Rect r) {
    Rect box = fittedBox(r);
    double k = box.width / kVisibleBox.width;
    // Places the whole grid so that its visible part lands exactly on the fitted box.
    return wave({box.minX() - kVisibleBox.x * k, box.minY() - kVisibleBox.y * k, 100 * k, 100 * k});
}

double logoStrokeWidth(double side) {
    // A side of 100 gives 7.2; a side of 16 would give 1.152 and is raised to 1.2.
    return std::max(1.2, 0.072 * side);
}

Rect logoWaveRect(double width, double height) {
    // At width 90 the grid spans -5 to 95, so the curve runs from -2 to 92, past both edges.
    return {-5 * width / 90, -5 * height / 90, 100 * width / 90, 100 * height / 90};
}

} // namespace tavrix::app::TavrixMark
