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
    auto* app = QCoreApplication::instance();
    auto* pace = new AnimationPace(AnimationPace::cpuInterval, app);
    pace->install();
    // Handing the animations back to Qt's own driver restarts that driver's timer, which needs the event loop:
    // done while the application is torn down, it warns. So the pace steps down as the loop ends.
    QObject::connect(app, &QCoreApplication::aboutToQuit, pace, [pace] { pace->uninstall(); });
}

} // namespace tavrix::app
