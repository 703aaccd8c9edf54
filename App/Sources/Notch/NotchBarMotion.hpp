#pragma once

#include "Controls/PausedSteps.hpp"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace tavrix::app {

/// How a notch fraction bar moves: the first placement at a positive width starts empty, waits 0.15 s and
/// grows over 0.7 s; later changes grow over 0.5 s from the width on screen; changes of half a point or
/// less, and every change without motion, jump. An unchanged fraction does no work.
class NotchBarMotion : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(double fillWidth READ fillWidth NOTIFY fillWidthChanged)
    /// The filled part's width on screen, as the latest growth has brought it so far.
    Q_PROPERTY(double shownWidth READ shownWidth NOTIFY shownWidthChanged)

public:
    /// One growth of the filled part, in points and seconds.
    struct Growth {
        double from = 0;
        double to = 0;
        double duration = 0;
        double delay = 0;
        bool operator==(const Growth&) const = default;
    };

    /// One width the filled part shows on its way, `wait` ms after the one before (or after the start).
    using Step = PausedSteps::Step;

    explicit NotchBarMotion(QObject* parent = nullptr);

    /// The widths a growth (ms, as `apply` gives it) shows on a screen of `pixelScale` device pixels per point:
    /// one per device pixel passed, at the moment the eased growth reaches the middle of the way to it, then
    /// the exact end (with the last pixel, where it shows as that pixel). Between them nothing on screen would
    /// move, so nothing needs to be drawn.
    static std::vector<Step> steps(double from, double to, double duration, double delay, double pixelScale);

    /// New values: the fraction (clamped to 0…1; not finite counts as 0) and whether changes animate.
    /// `width` is the bar's width now and `onScreen` the filled part's width on screen.
    std::optional<Growth> update(double fraction, bool animated, double width, double onScreen);
    /// The bar was laid out at `width`.
    std::optional<Growth> layout(double width, double onScreen);

    double fraction() const { return fraction_; }
    bool shown() const { return shown_; }
    /// The width the filled part ends at.
    double fillWidth() const { return fillWidth_; }

    /// For QML: the growth as {from, to, duration, delay} in ms, or an empty map to jump.
    Q_INVOKABLE QVariantMap apply(double fraction, bool animated, double width, double onScreen);
    Q_INVOKABLE QVariantMap resized(double width, double onScreen);
    /// Shows a growth as `apply` or `resized` gave it: its steps (above) on a screen of `pixelScale`, each
    /// after a pause, or, for an empty one or one that passes a single device pixel, the end width at once.
    /// Pauses are not animations that draw: while only they run, the window draws no frame.
    Q_INVOKABLE void show(const QVariantMap& growth, double pixelScale);
    double shownWidth() const { return shownWidth_; }

signals:
    void fillWidthChanged();
    void shownWidthChanged();

private:
    std::optional<Growth> place(double width, double onScreen);

    double fraction_ = 0;
    bool shown_ = false;
    bool animated_ = true;
    double width_ = 0;
    double fillWidth_ = 0;
    double shownWidth_ = 0;
    PausedSteps* growth_ = nullptr;

    void setShownWidth(double width);
};

} // namespace tavrix::app
