#include "Notch/NotchBarMotion.hpp"

#include <QVariantMap>

#include <algorithm>
#include <cmath>

namespace tavrix::app {

namespace {

QVariantMap forQml(const std::optional<NotchBarMotion::Growth>& g) {
    if (!g) return {};
    return {{QStringLiteral("from"), g->from},
            {QStringLiteral("to"), g->to},
            {QStringLiteral("duration"), g->duration * 1000},
            {QStringLiteral("delay"), g->delay * 1000}};
}

} // namespace

std::optional<NotchBarMotion::Growth> NotchBarMotion::update(double fraction, bool animated, double width,
                                                             double onScreen) {
    animated_ = animated;
    if (!std::isfinite(fraction)) fraction = 0;
    fraction = std::clamp(fraction, 0.0, 1.0);
    width_ = width;
    if (fraction == fraction_ && shown_) return std::nullopt;
    fraction_ = fraction;
    return place(width, onScreen);
}

std::optional<NotchBarMotion::Growth> NotchBarMotion::layout(double width, double onScreen) {
    width_ = width;
    return place(width, onScreen);
}

std::optional<NotchBarMotion::Growth> NotchBarMotion::place(double width, double onScreen) {
    if (!(width > 0)) return std::nullopt;
    const double target = width * fraction_;
    if (fillWidth_ != target) {
        fillWidth_ = target;
        emit fillWidthChanged();
    }
    std::optional<Growth> growth;
    if (animated_ && std::abs(onScreen - target) > 0.5) {
        growth = shown_ ? Growth{onScreen, target, 0.5, 0} : Growth{0, target, 0.7, 0.15};
    }
    shown_ = true;
    return growth;
}

QVariantMap NotchBarMotion::apply(double fraction, bool animated, double width, double onScreen) {
    return forQml(update(fraction, animated, width, onScreen));
}

QVariantMap NotchBarMotion::resized(double width, double onScreen) {
    return forQml(layout(width, onScreen));
}

} // namespace tavrix::app
