#pragma once

#include "Vocabulary/Geometry.hpp"

#include <array>

namespace tavrix::app {

/// The product mark: a pulse line that climbs in four cubic curves, designed in a 100 × 100 square
/// (origin top left, y down) and always stroked, never filled.
namespace TavrixMark {

/// The mark's curve: a start point, then four cubic segments.
struct Wave {
    struct Cubic {
        Point end;
        Point control1;
        Point control2;
        bool operator==(const Cubic&) const = default;
    };
    Point start;
    std::array<Cubic, 4> curves;
    bool operator==(const Wave&) const = default;
};

/// The region of the design square that the mark occupies: x 5, y 28, 90 × 52.
inline constexpr Rect kVisibleBox{5, 28, 90, 52};

/// The curve with the design square mapped onto `r`.
Wave wave(Rect r);
/// The box into which glyph(in:) fits the visible box: as large as fits, centred.
Rect fittedBox(Rect r);
/// The curve scaled so that its visible box fills as much of `r` as it can undistorted, centred.
Wave glyph(Rect r);

/// The menu-bar picture: 20 × 16 points, stroke width 1.8.
inline constexpr double kMenuBarWidth = 20;
inline constexpr double kMenuBarHeight = 16;
inline constexpr double kMenuBarStroke = 1.8;
/// The update dot of the menu-bar picture and the gap kept around it.
inline constexpr Rect kMenuBarDot{kMenuBarWidth - 6, 0.5, 5.5, 5.5};
inline constexpr double kMenuBarDotGap = 1.4;

/// The logo's stroke width for a tile of side `side`: 0.072 × side, at least 1.2.
double logoStrokeWidth(double side);
/// The rectangle the logo maps the design square onto, so that design x 5…95 spans the tile's width.
Rect logoWaveRect(double width, double height);

} // namespace TavrixMark

} // namespace tavrix::app
