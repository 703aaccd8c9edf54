#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavrix::app {

/// How a notch fraction bar moves: the first placement at a positive width starts empty, waits 0.15 s and
/// grows over 0.7 s; later changes grow over 0.5 s from the width on screen; changes of half a point or
/// less, and every change without motion, jump. An unchanged fraction does no work.
class NotchBarMotion : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(double fillWidth READ fillWidth NOTIFY fillWidthChanged)

public:
    /// One growth of the filled part, in points and seconds.
    struct Growth {
        double from = 0;
        double to = 0;
        double duration = 0;
        double delay = 0;
        bool operator==(const Growth&) const = default;
    };

    using QObject::QObject;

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

signals:
    void fillWidthChanged();

private:
    std::optional<Growth> place(double width, double onScreen);

    double fraction_ = 0;
    bool shown_ = false;
    bool animated_ = true;
    double width_ = 0;
    double fillWidth_ = 0;
};

} // namespace tavrix::app
