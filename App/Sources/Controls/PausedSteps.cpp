#include "Controls/PausedSteps.hpp"

#include <QPauseAnimation>

#include <cmath>

namespace tavrix::app {

PausedSteps::PausedSteps(QObject* parent) : QObject(parent), group_(new QSequentialAnimationGroup(this)) {}

std::vector<PausedSteps::Step> PausedSteps::onFrames(const std::vector<Step>& steps, double period) {
    std::vector<Step> out;
    double at = 0;    // the step's moment, from the start
    double shown = 0; // the whole ms of the last value kept
    for (const Step& step : steps) {
        at += step.wait;
        // A hair of tolerance: a moment that is a frame's own time, give or take rounding, stays in that frame.
        const double frame = period > 0 ? std::round(std::ceil(at / period - 1e-9) * period) : std::round(at);
        if (!out.empty() && frame <= shown) {
            out.back().value = step.value;
            continue;
        }
        out.push_back({frame - shown, step.value});
        shown = frame;
    }
    return out;
}

void PausedSteps::stop() {
    ++generation_; // a start still waiting is for older steps
    group_->stop();
    // The old pauses go later: this may be called while one of them tells it finished.
    while (group_->animationCount() > 0) {
        QAbstractAnimation* pause = group_->takeAnimation(0);
        pause->setParent(this); // gone with this object if no event loop comes to it first
        pause->deleteLater();
    }
}

void PausedSteps::play(const std::vector<Step>& steps) {
    stop();
    if (steps.empty()) return;
    // One group keeps the time of the whole motion: each value lands when its moment comes.
    for (const Step& step : onFrames(steps)) {
        auto* pause = new QPauseAnimation(static_cast<int>(step.wait));
        connect(pause, &QAbstractAnimation::finished, this, [this, value = step.value] { emit reached(value); });
        group_->addAnimation(pause);
    }
    QMetaObject::invokeMethod(
        this,
        [this, generation = generation_] {
            if (generation == generation_) group_->start();
        },
        Qt::QueuedConnection);
}

} // namespace tavrix::app
