/*
 * Runs the welcome demonstration as a chain of one-shot scheduler jobs: poll for a snapshot,
 * pause, open the notch copy, then reveal the text. Each job sets the next, and the one pending id
 * is kept so that stop() can cancel it. start() registers a compact view with the monitor and
 * stop() takes it back, with a flag keeping the two paired.
 */
#include "Onboarding/WelcomeSequence.hpp"

#include "Monitor.hpp"
#include "Notch/NotchModel.hpp"
#include "Notch/NotchSettings.hpp"
#include "Platform/Screens.hpp"
#include "Vocabulary/Motion.hpp"

#include <QVariantList>

#include <cmath>

namespace tavrix::app {

QSizeF WelcomeSequence::notchSize(const std::vector<ScreenInfo>& screens) {
    for (const auto& screen : screens) {
        if (screen.topInset <= 0) continue;
        if (screen.auxiliaryTopLeftWidth && screen.auxiliaryTopRightWidth)
            return {screen.frame.width() - *screen.auxiliaryTopLeftWidth - *screen.auxiliaryTopRightWidth,
                    screen.topInset};
        // Only the first screen with an inset is considered; if it lacks a strip width, later
        // screens are not tried. A screen 1500 wide with strips of 650 each gives a notch 200
        // wide.
        break;
    }
    return {200, 32};
}

WelcomeSequence::WelcomeSequence(const OnboardingServices& services, QObject* parent)
    : QObject(parent), services_(services), notch_(new NotchModel(this)) {
    if (services_.screens) notch_->setNotchSize(notchSize(services_.screens()));
    notch_->setShowsValues(true);
    if (services_.settings) notchSettings_ = new NotchSettings(*services_.settings, this);
}

QObject* WelcomeSequence::notchSettings() const {
    return notchSettings_;
}

QVariantMap WelcomeSequence::textCurve() {
    static const Curve curve = Motion::spring(0.6, 1.0);
    QVariantList points;
    for (double v : curve.bezier)
        points.append(v);
    return {{QStringLiteral("duration"), static_cast<int>(std::lround(curve.duration * 1000))},
            {QStringLiteral("curve"), points}};
}

WelcomeSequence::~WelcomeSequence() {
    *alive_ = false;
    stop();
}

void WelcomeSequence::start(bool reduceMotion) {
    if (Monitor* monitor = services_.monitor; monitor && !counted_) {
        // Guarded by counted_, so repeated starts register one view, which a single stop() takes
        // back.
        if (!monitor->isRunning()) monitor->startPreview();
        monitor->viewAppeared(Monitor::compact);
        counted_ = true;
    }
    if (reduceMotion) {
        open_ = true;
        notch_->setMode(NotchModel::Mode::makeOpen());
        shown_ = true;
        emit changed();
        return;
    }
    waitForSnapshot(snapshotWaits);
}

void WelcomeSequence::stop() {
    // Clearing both the id and the flag makes a second stop() do nothing, as when the destructor
    // follows the page's own call. The open and shown states are left as they are.
    if (timer_ && services_.scheduler) services_.scheduler->cancel(*timer_);
    timer_.reset();
    if (counted_ && services_.monitor) services_.monitor->viewDisappeared(Monitor::compact);
    counted_ = false;
}

void WelcomeSequence::waitForSnapshot(int remaining) {
    const bool hasSnapshot = services_.monitor && services_.monitor->snapshot();
    // With no snapshot, 30 waits pass and the 31st check goes on regardless: the notch opens about
    // 4.4 s after the start and the text follows at 5.1 s. With a snapshot at hand these are 1.4 s
    // and 2.1 s.
    if (hasSnapshot || remaining <= 0) {
        after(rest, [this] {
            open_ = true;
            notch_->setMode(NotchModel::Mode::makeOpen());
            emit changed();
            after(beforeText, [this] {
                shown_ = true;
                emit changed();
            });
        });
        return;
    }
    after(snapshotWait, [this, remaining] { waitForSnapshot(remaining - 1); });
}

void WelcomeSequence::after(double seconds, std::function<void()> job) {
    // Without a scheduler the job is dropped, so only the reduced motion path can open the notch.
    if (!services_.scheduler) return;
    std::weak_ptr<bool> alive = alive_;
    timer_ = services_.scheduler->after(Seconds(seconds), [this, alive, job = std::move(job)] {
        // Checked before any member is touched, because the job may outlive this object.
        auto lock = alive.lock();
        if (!lock || !*lock) return;
        // Reset before the job runs: the job may set the next timer, and a later reset would lose
        // the id stop() needs.
        timer_.reset();
        job();
    });
}

} // namespace tavrix::app
