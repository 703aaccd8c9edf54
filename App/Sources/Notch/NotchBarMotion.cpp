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

/// How many device pixels the filled part's edge passes on `path`, starting at `from`.
int pixelsPassed(const std::vector<NotchBarMotion::Step>& path, double from, double pixelScale) {
    if (!(pixelScale > 0)) pixelScale = 1;
    int passed = 0;
    double shown = std::round(from * pixelScale);
    for (const auto& step : path) {
        const double pixel = std::round(step.value * pixelScale);
        if (pixel != shown) ++passed;
        shown = pixel;
    }
    return passed;
}

} // namespace

NotchBarMotion::NotchBarMotion(QObject* parent) : QObject(parent), growth_(new PausedSteps(this)) {
    connect(growth_, &PausedSteps::reached, this, &NotchBarMotion::setShownWidth);
}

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

std::vector<NotchBarMotion::Step> NotchBarMotion::steps(double from, double to, double duration, double delay,
                                                        double pixelScale) {
    if (!(pixelScale > 0)) pixelScale = 1;
    std::vector<Step> out;
    double last = 0;
    auto add = [&](double at, double width) {
        at = std::round(at);
        if (!out.empty() && at <= last) {
            out.back().value = width; // two pixels within a millisecond: the later one
            return;
        }
        out.push_back({at - last, width});
        last = at;
    };
    // Ease in and out (quadratic), inverted: when the growth has gone a fraction `y` of its way.
    auto when = [&](double y) {
        const double p = y < 0.5 ? std::sqrt(y / 2) : 1 - std::sqrt((1 - y) * 2) / 2;
        return delay + p * duration;
    };
    if (to != from) {
        const double direction = to > from ? 1 : -1;
        const double pixel = 1 / pixelScale;
        for (double shown = std::round(from * pixelScale) / pixelScale;;) {
            const double next = shown + direction * pixel;
            const double middle = (shown + next) / 2; // where the rounded width turns to the next pixel
            if (direction > 0 ? middle > to : middle < to) break;
            add(when((middle - from) / (to - from)), next);
            shown = next;
        }
    }
    // The exact end shows as the last pixel passed (the way stops before the pixel whose middle is past it), so
    // it lands with that pixel: a step of its own would draw a frame that changes nothing.
    if (out.empty())
        add(delay + duration, to);
    else
        out.back().value = to;
    return out;
}

void NotchBarMotion::show(const QVariantMap& growth, double pixelScale) {
    growth_->stop();
    if (growth.isEmpty()) {
        setShownWidth(fillWidth_);
        return;
    }
    auto number = [&growth](const char* key) { return growth.value(QString::fromLatin1(key)).toDouble(); };
    const double from = number("from");
    const double to = number("to");
    const auto path = steps(from, to, number("duration"), number("delay"), pixelScale);
    // A growth that passes one device pixel or none has nothing to show between its ends: it lands in the
    // frame that shows what moved it.
    if (pixelsPassed(path, from, pixelScale) <= 1) {
        setShownWidth(to);
        return;
    }
    setShownWidth(from);
    growth_->play(path);
}

void NotchBarMotion::setShownWidth(double width) {
    if (width == shownWidth_) return;
    shownWidth_ = width;
    emit shownWidthChanged();
}

} // namespace tavrix::app
