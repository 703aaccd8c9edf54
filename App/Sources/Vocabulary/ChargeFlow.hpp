#pragma once

namespace tavrix::app {

/// The charging sweep: a soft band that crosses its host from just outside the left edge to just outside
/// the right edge, over and over.
struct ChargeFlow {
    /// Seconds per sweep.
    static constexpr double period = 1.6;
    /// The band's width's share of the host and its least width in points.
    static constexpr double share = 0.35;
    static constexpr double minimumWidth = 24;

    /// Where the band's left edge starts and ends one sweep, and how wide it is.
    struct Band {
        double width = 0;
        double from = 0;
        double to = 0;
        bool operator==(const Band&) const = default;
    };

    /// The band for a host `hostWidth` wide; no band (width 0) while the host has no area, so nothing runs.
    static Band band(double hostWidth, double hostHeight);
};

} // namespace tavrix::app
