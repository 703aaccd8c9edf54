#include "AnimationPace.hpp"

#include <QCoreApplication>
#include <QString>
#include <QTimerEvent>

namespace tavrix::app {

AnimationPace::AnimationPace(int interval, QObject* parent) : QAnimationDriver(parent), interval_(interval) {}

void AnimationPace::start() {
    timer_.start(interval_, Qt::PreciseTimer, this);
    QAnimationDriver::start();
}

void AnimationPace::stop() {
    timer_.stop();
    QAnimationDriver::stop();
}

void AnimationPace::timerEvent(QTimerEvent* event) {
    if (event->timerId() == timer_.timerId())
        advance();
    else
        QAnimationDriver::timerEvent(event);
}

bool drawsOnCpu(bool softwareChosen, const QString& quickBackend) {
    const QString named = quickBackend.trimmed();
    return softwareChosen || named == QLatin1String("software") || named == QLatin1String("softwarecontext");
}

void paceAnimations(bool cpu) {
    if (!cpu) return;
    // The application owns it; installing makes it the driver of every animation from now on.
    auto* pace = new AnimationPace(AnimationPace::cpuInterval, QCoreApplication::instance());
    pace->install();
}

} // namespace tavrix::app
