#include "Shared/PausedSteps.hpp"

#include <QPauseAnimation>

namespace tavrix::app {

PausedSteps::PausedSteps(QObject* parent) : QObject(parent), group_(new QSequentialAnimationGroup(this)) {}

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
    for (const Step& step : steps) {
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
