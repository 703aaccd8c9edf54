#include "Controls/MeterMotion.hpp"

#include <QPointF>

#include <algorithm>
#include <cmath>

namespace tavrix::app {

MeterMotion::MeterMotion(QObject* parent) : QObject(parent), steps_(new PausedSteps(this)) {
    connect(steps_, &PausedSteps::reached, this, &MeterMotion::setWidth);
}

std::vector<PausedSteps::Step> MeterMotion::steps(double from, double to, const QEasingCurve& easing, double duration,
                                                  double pixelScale) {
    if (!(pixelScale > 0)) pixelScale = 1;
    std::vector<PausedSteps::Step> out;
    double last = 0;
    double shown = std::round(from * pixelScale);
    // Looked at every millisecond: a curve may come back (a spring past its end), so its crossings are found by
    // walking it rather than by inverting it.
    for (int ms = 1; ms < duration; ++ms) {
        const double pixel = std::round((from + (to - from) * easing.valueForProgress(ms / duration)) * pixelScale);
        if (pixel == shown) continue;
        shown = pixel;
        out.push_back({ms - last, pixel / pixelScale});
        last = ms;
    }
    // The exact end shows with the last pixel the curve passes: it is that pixel, give or take a fraction, and a
    // frame of its own later on would show nothing new. A move that passes no pixel ends at once.
    if (out.empty()) return {{0, to}};
    if (shown == std::round(to * pixelScale))
        out.back().value = to;
    else
        out.push_back({std::max(0.0, std::round(duration) - last), to});
    return out;
}

QEasingCurve MeterMotion::easing(const QVariantList& bezier) {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    for (qsizetype i = 0; i + 5 < bezier.size(); i += 6)
        curve.addCubicBezierSegment(QPointF(bezier[i].toDouble(), bezier[i + 1].toDouble()),
                                    QPointF(bezier[i + 2].toDouble(), bezier[i + 3].toDouble()),
                                    QPointF(bezier[i + 4].toDouble(), bezier[i + 5].toDouble()));
    return curve;
}

void MeterMotion::land(double to) {
    steps_->stop();
    setWidth(to);
}

void MeterMotion::move(double to, const QVariantMap& motion, double pixelScale) {
    const double duration = motion.value(QStringLiteral("duration")).toDouble();
    if (!(duration > 0)) {
        land(to);
        return;
    }
    auto path = steps(width_, to, easing(motion.value(QStringLiteral("curve")).toList()), duration, pixelScale);
    // Nothing to show on the way (a move of one device pixel has no pixel between its ends): it lands in the
    // frame that shows what moved it.
    if (path.size() == 1) {
        land(to);
        return;
    }
    steps_->play(path);
}

void MeterMotion::setWidth(double width) {
    if (width == width_) return;
    width_ = width;
    emit widthChanged();
}

} // namespace tavrix::app
