#pragma once

#include <vector>

namespace tavrix::app {

/// An animation curve as the toolkit plays it: a duration and a cubic Bézier spline from (0, 0) to (1, 1),
/// six numbers per segment (first control point, second control point, end point), x being time.
struct Curve {
    double duration = 0; ///< seconds
    std::vector<double> bezier;
};

/// The animation curves of the interface.
namespace Motion {

/// The most segments a curve has: Qt 6.4 keeps room for ten segments of a Bézier easing curve and writes past
/// that room when given more.
inline constexpr int maxSegments = 10;

/// A spring given by its response (seconds) and damping fraction: the step response of a damped
/// oscillator of natural frequency 2π / response, from 0 to 1, played until it stays within `tolerance` of 1
/// (0.1 % unless given), as at most `maxSegments` Hermite segments placed where the response bends most.
Curve spring(double response, double dampingFraction, double tolerance = 0.001);
/// An ease-out of the given duration.
Curve easeOut(double duration);

/// The step response itself at `t` seconds (0 at t = 0, tending to 1).
double springValue(double response, double dampingFraction, double t);
/// The time after which the step response stays within `tolerance` of 1.
double settleTime(double response, double dampingFraction, double tolerance = 0.001);

/// Hover feedback and small state changes: ease-out, 0.15 s.
const Curve& micro();
/// Page changes: spring 0.35 s, damping fraction 1.
const Curve& navigation();
/// The notch opening and closing: spring 0.32 s, damping fraction 0.79.
const Curve& notch();
/// A highlight sliding to a new choice (segments, page tabs): spring 0.38 s, damping fraction 0.88.
const Curve& selection();
/// A switch flipping: spring 0.3 s, damping fraction 0.68.
const Curve& toggle();
/// A switch's knob stretching while pressed: ease-out, 0.12 s.
const Curve& press();
/// A usage bar changing its fill: spring 0.38 s, damping fraction 0.82.
const Curve& meter();
/// The meter spring for a fill moving `pixels` device pixels, played only while the fill is still half a
/// pixel or more from its end (a long move: `meter()` itself): a small change moves as briefly as it shows.
/// Under half a pixel nothing moves: the curve is empty and zero-length.
const Curve& meterOver(double pixels);

} // namespace Motion

} // namespace tavrix::app
