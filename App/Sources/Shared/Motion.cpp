/*
 * Turns damped-spring motion and plain ease-out into timing curves made of cubic Bezier segments,
 * with time and progress both running from 0 to 1. For a spring, the time at which it settles
 * becomes the curve's duration, and the closed-form response is then sampled at even steps and
 * joined by segments that match its value and slope. The named curves at the end are built on
 * first use and handed out as references to one shared instance.
 */
#include "Shared/Motion.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tavrix::app::Motion {

namespace {

constexpr int kSegments = 24;

struct Response {
    double value;
    double slope; ///< per second
};

// Position and velocity at time t of a spring released at rest at 0 and pulled to 1. `response` is
// the undamped period in seconds, so w0 is the angular frequency; zeta below 1 overshoots, 1 and
// above does not.
Response respond(double response, double zeta, double t) {
    double w0 = 2 * std::numbers::pi / response;
    if (zeta < 1) {
        double wd = w0 * std::sqrt(1 - zeta * zeta);
        double decay = std::exp(-zeta * w0 * t);
        double value = 1 - decay * (std::cos(wd * t) + zeta * w0 / wd * std::sin(wd * t));
        double slope = decay * w0 * w0 / wd * std::sin(wd * t);
        return {value, slope};
    }
    // At exactly 1 both wd and root are 0, so the other two formulas would divide by zero; this is
    // their limit.
    if (zeta == 1) {
        double decay = std::exp(-w0 * t);
        return {1 - decay * (1 + w0 * t), w0 * w0 * t * decay};
    }
    double root = std::sqrt(zeta * zeta - 1);
    double r1 = -w0 * (zeta - root);
    double r2 = -w0 * (zeta + root);
    double e1 = std::exp(r1 * t);
    double e2 = std::exp(r2 * t);
    return {1 + (r2 * e1 - r1 * e2) / (r1 - r2), r1 * r2 * (e1 - e2) / (r1 - r2)};
}

} // namespace

double springValue(double response, double dampingFraction, double t) {
    return respond(response, dampingFraction, t).value;
}

// Scanning backwards matters for zeta below 1: the value crosses 1 repeatedly, and a forward scan
// would stop at the first crossing. For a response of 0.35 it starts at 7 s and moves in steps of
// 0.000175 s. If the response is still off at the start, the result is capped at that limit.
double settleTime(double response, double dampingFraction, double tolerance) {
    // Walk back from well past any settling to the last moment the response is still off by the tolerance.
    const double step = response / 2000;
    double limit = response * 20;
    for (double t = limit; t > 0; t -= step)
        if (std::fabs(1 - springValue(response, dampingFraction, t)) >= tolerance) return std::min(t + step, limit);
    return step;
}

Curve spring(double response, double dampingFraction) {
    Curve curve;
    // Written as negated comparisons so that NaN is rejected too; the caller then gets a
    // default-built Curve.
    if (!(response > 0) || !(dampingFraction > 0)) return curve;
    curve.duration = settleTime(response, dampingFraction);
    const double total = curve.duration;
    const double h = 1.0 / kSegments;
    Response start = respond(response, dampingFraction, 0);
    for (int i = 1; i <= kSegments; ++i) {
        double u0 = (i - 1) * h;
        double u1 = i * h;
        Response end = respond(response, dampingFraction, u1 * total);
        // Hermite segment through the two samples with the response's own slopes, in curve units.
        double y0 = start.value;
        // Settling leaves a remainder of up to the tolerance, so the last point is set to exactly
        // 1 with slope 0 and the motion ends at its target without a jump.
        double y1 = i == kSegments ? 1.0 : end.value;
        // Slopes are per second while the curve's time runs 0 to 1, hence the factor `total`.
        double d0 = start.slope * total;
        double d1 = i == kSegments ? 0.0 : end.slope * total;
        // Six numbers per segment: two control points a third of the way in from either end, then
        // the end point. The start is implied by the previous segment, so 24 segments give 144
        // numbers.
        curve.bezier.insert(curve.bezier.end(), {u0 + h / 3, y0 + d0 * h / 3, u1 - h / 3, y1 - d1 * h / 3, u1, y1});
        start = end;
    }
    // The second number from the end is the last point's time; it must be exactly 1 whatever
    // rounding i * h left.
    curve.bezier[curve.bezier.size() - 2] = 1.0;
    return curve;
}

Curve easeOut(double duration) {
    return Curve{duration, {0.0, 0.0, 0.58, 1.0, 1.0, 1.0}};
}

const Curve& micro() {
    static const Curve curve = easeOut(0.15);
    return curve;
}

const Curve& navigation() {
    static const Curve curve = spring(0.35, 1.0);
    return curve;
}

const Curve& notch() {
    static const Curve curve = spring(0.32, 0.79);
    return curve;
}

const Curve& selection() {
    static const Curve curve = spring(0.38, 0.88);
    return curve;
}

// Damping of 0.68 makes this overshoot its target by about 5 percent before it settles.
const Curve& toggle() {
    static const Curve curve = spring(0.3, 0.68);
    return curve;
}

const Curve& press() {
    static const Curve curve = easeOut(0.12);
    return curve;
}

const Curve& meter() {
    static const Curve curve = spring(0.38, 0.82);
    return curve;
}

} // namespace tavrix::app::Motion
