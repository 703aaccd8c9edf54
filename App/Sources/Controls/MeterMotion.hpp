#pragma once

#include "Controls/PausedSteps.hpp"

#include <QEasingCurve>
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace tavrix::app {

/// A usage meter's fill on its way to a new width: the meter's curve, shown one device pixel at a time. Between
/// two pixels nothing on screen would move, so nothing is drawn.
class MeterMotion : public QObject {
    Q_OBJECT
    QML_ELEMENT

    /// The fill's width on screen.
    Q_PROPERTY(double width READ width NOTIFY widthChanged)

public:
    explicit MeterMotion(QObject* parent = nullptr);

    /// The widths a move from `from` to `to` along `easing` over `duration` ms shows on a screen of `pixelScale`
    /// device pixels per point: one each time the eased width rounds to another device pixel, the last of them the
    /// exact end. A move that passes no device pixel is its end at once.
    static std::vector<PausedSteps::Step> steps(double from, double to, const QEasingCurve& easing, double duration,
                                                double pixelScale);
    /// The easing of a curve as the theme gives it to views ({duration in ms, curve: Bézier points}).
    static QEasingCurve easing(const QVariantList& bezier);

    double width() const { return width_; }

    /// Stops any move and shows `to`.
    Q_INVOKABLE void land(double to);
    /// Moves from the width on screen to `to` along `motion` ({duration, curve}, as the theme gives it).
    Q_INVOKABLE void move(double to, const QVariantMap& motion, double pixelScale);

signals:
    void widthChanged();

private:
    void setWidth(double width);

    double width_ = 0;
    PausedSteps* steps_ = nullptr;
};

} // namespace tavrix::app
