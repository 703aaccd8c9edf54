#include "Vocabulary/Motion.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace tavrix::app::Motion {

namespace {

/// The step response is sampled this finely to place the segments' ends and to measure how far they stray.
constexpr int kSamples = 400;

struct Response {
    double value;
    double slope; ///< per second
};

Response respond(double response, double zeta, double t) {
    double w0 = 2 * std::numbers::pi / response;
    if (zeta < 1) {
        double wd = w0 * std::sqrt(1 - zeta * zeta);
        double decay = std::exp(-zeta * w0 * t);
        double value = 1 - decay * (std::cos(wd * t) + zeta * w0 / wd * std::sin(wd * t));
        double slope = decay * w0 * w0 / wd * std::sin(wd * t);
        return {value, slope};
    }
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

double settleTime(double response, double dampingFraction, double tolerance) {
    // Walk back from well past any settling to the last moment the response is still off by the tolerance.
    const double step = response / 2000;
    double limit = response * 20;
    for (double t = limit; t > 0; t -= step)
        if (std::fabs(1 - springValue(response, dampingFraction, t)) >= tolerance) return std::min(t + step, limit);
    return step;
}

namespace {

struct Sample {
    double u;     ///< time as a share of the curve's duration
    double value; ///< the response
    double slope; ///< per share of the duration
};

/// The largest distance between the response and the Hermite segment through samples `a` and `b` with the
/// response's own slopes, over the samples between them.
double strayBetween(const std::vector<Sample>& samples, int a, int b) {
    const Sample& p = samples[a];
    const Sample& q = samples[b];
    double h = q.u - p.u;
    double worst = 0;
    for (int k = a + 1; k < b; ++k) {
        double s = (samples[k].u - p.u) / h;
        double s2 = s * s;
        double s3 = s2 * s;
        double y = (2 * s3 - 3 * s2 + 1) * p.value + (s3 - 2 * s2 + s) * h * p.slope + (3 * s2 - 2 * s3) * q.value +
                   (s3 - s2) * h * q.slope;
        worst = std::max(worst, std::fabs(y - samples[k].value));
    }
    return worst;
}

/// Segment ends (sample indices, from 0 to the last) such that no segment strays more than `tolerance`, each
/// segment about as long as it can be; empty when that takes more than `maxSegments`.
std::vector<int> knotsWithin(const std::vector<Sample>& samples, double tolerance) {
    const int last = static_cast<int>(samples.size()) - 1;
    std::vector<int> knots{0};
    while (knots.back() < last) {
        if (static_cast<int>(knots.size()) > maxSegments) return {};
        // A segment strays more the longer it is: the longest one within the tolerance, by halving.
        int fits = knots.back() + 1;
        int fails = last + 1;
        while (fails - fits > 1) {
            int b = (fits + fails) / 2;
            if (strayBetween(samples, knots.back(), b) <= tolerance)
                fits = b;
            else
                fails = b;
        }
        knots.push_back(fits);
    }
    return knots;
}

} // namespace

Curve spring(double response, double dampingFraction, double tolerance) {
    Curve curve;
    if (!(response > 0) || !(dampingFraction > 0)) return curve;
    curve.duration = settleTime(response, dampingFraction, tolerance);
    const double total = curve.duration;
    std::vector<Sample> samples(kSamples + 1);
    for (int i = 0; i <= kSamples; ++i) {
        double u = static_cast<double>(i) / kSamples;
        Response r = respond(response, dampingFraction, u * total);
        samples[i] = {u, r.value, r.slope * total};
    }
    // The curve ends at rest on 1 exactly.
    samples.back() = {1.0, 1.0, 0.0};

    // The segments go where the response bends most: the smallest tolerance that ten segments can keep.
    double fits = 1;
    double fails = 0;
    std::vector<int> knots;
    while ((knots = knotsWithin(samples, fits)).empty())
        fits *= 2;
    for (int i = 0; i < 20; ++i) {
        double tolerance = (fits + fails) / 2;
        if (auto tighter = knotsWithin(samples, tolerance); !tighter.empty()) {
            knots = std::move(tighter);
            fits = tolerance;
        } else {
            fails = tolerance;
        }
    }

    for (std::size_t i = 1; i < knots.size(); ++i) {
        const Sample& p = samples[knots[i - 1]];
        const Sample& q = samples[knots[i]];
        double h = q.u - p.u;
        // The Hermite segment as a Bézier: control points a third of the way along each end's tangent.
        curve.bezier.insert(curve.bezier.end(), {p.u + h / 3, p.value + p.slope * h / 3, q.u - h / 3,
                                                 q.value - q.slope * h / 3, q.u, q.value});
    }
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

const Curve& meterOver(double pixels) {
    static const Curve still;
    if (!(pixels >= 0.5)) return still;
    // Distances go up to the next power of two, so a curve stays within half a pixel for every distance of its
    // step. From 512 pixels on, the full curve is used.
    constexpr int kSteps = 9;
    static const std::vector<Curve> steps = [] {
        std::vector<Curve> made;
        for (int step = 0; step < kSteps; ++step)
            made.push_back(spring(0.38, 0.82, 0.5 / std::exp2(step)));
        return made;
    }();
    int step = static_cast<int>(std::ceil(std::log2(pixels)));
    return step < kSteps ? steps[std::max(step, 0)] : meter();
}

} // namespace tavrix::app::Motion
