/*
 * Hands the notch's colours and animation curves to C++ and QML. Each spring is a function-local
 * static, built on first use and then shared, so the static curve getters and the QML maps give
 * the same values. The maps go through one helper that changes units and copies the Bézier numbers
 * into a list.
 */
#include "Notch/NotchStyle.hpp"

#include "QtColors.hpp"

#include <QVariantList>

#include <cmath>

namespace tavrix::app {

namespace {

QVariantMap forQml(const Curve& curve) {
    QVariantList points;
    for (double v : curve.bezier)
        points.append(v);
    // Durations are held in seconds and leave as whole milliseconds: 0.25 becomes 250. Rounding
    // keeps a product just under a whole number from being cut down by the cast.
    return {{QStringLiteral("duration"), static_cast<int>(std::lround(curve.duration * 1000))},
            {QStringLiteral("curve"), points}};
}

} // namespace

const Curve& NotchStyle::springCurve() {
    static const Curve curve = Motion::spring(0.38, 0.82);
    return curve;
}
const Curve& NotchStyle::hoverCurve() {
    static const Curve curve = Motion::spring(0.25, 0.7);
    return curve;
}
const Curve& NotchStyle::pressCurve() {
    static const Curve curve = Motion::spring(0.15, 0.85);
    return curve;
}

QColor NotchStyle::tile() {
    return resolved(Color::quaternary, true);
}
QColor NotchStyle::tileSymbol() {
    return resolved(Color::secondary, true);
}
QColor NotchStyle::good() {
    return resolved(Levels::good, true);
}
QColor NotchStyle::warning() {
    return resolved(Levels::warning, true);
}
QColor NotchStyle::danger() {
    return resolved(Levels::danger, true);
}

QVariantMap NotchStyle::spring() const {
    return forQml(springCurve());
}
QVariantMap NotchStyle::hover() const {
    return forQml(hoverCurve());
}
QVariantMap NotchStyle::press() const {
    return forQml(pressCurve());
}

} // namespace tavrix::app
