/*
 * Runs blocking login item calls through an installed runner and brings each answer back to the
 * application object's thread. Refresh and request differ only in the job they hand to run, which
 * counts the jobs in flight, reads the state and the problem text, and emits signals only for
 * values that changed. The backend is shared by all switches and must be installed before a switch
 * first refreshes, or that refresh just leaves it off.
 */
#include "Settings/LoginItemSwitch.hpp"

#include "TavrixKit/Platform/LoginItem.hpp"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

namespace tavrix::app {

namespace {

platform::LoginItem* backendItem = nullptr;
LoginItemSwitch::Runner backendRunner;

} // namespace

LoginItemSwitch::LoginItemSwitch(QObject* parent) : QObject(parent) {}

LoginItemSwitch::~LoginItemSwitch() = default;

void LoginItemSwitch::setBackend(platform::LoginItem* item, Runner background) {
    backendItem = item;
    backendRunner = std::move(background);
}

void LoginItemSwitch::refresh() {
    run([](platform::LoginItem& item) { return item.enabled(); });
}

void LoginItemSwitch::request(bool on) {
    run([on](platform::LoginItem& item) {
        item.setEnabled(on); // a refusal shows in the state read next, and in the problem
        return item.enabled();
    });
}

void LoginItemSwitch::run(std::function<bool(platform::LoginItem&)> job) {
    platform::LoginItem* item = backendItem;
    if (!item || !backendRunner) {
        if (enabled_) {
            enabled_ = false;
            emit enabledChanged();
        }
        return;
    }
    // Only the step from 0 to 1 changes settled, so overlapping requests announce it once.
    if (pending_++ == 0) emit settledChanged();
    QPointer<LoginItemSwitch> self(this);
    // The login item is captured as a plain pointer, so it must outlive the jobs given to the
    // runner.
    backendRunner([self, item, job = std::move(job)] {
        const bool now = job(*item);
        const QString problem = QString::fromStdString(item->problem());
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, now, problem] {
                // The switch may have been destroyed while the job ran; its members are touched
                // only after this test, in the queued call.
                if (!self) return;
                if (self->enabled_ != now) {
                    self->enabled_ = now;
                    emit self->enabledChanged();
                }
                if (self->problem_ != problem) {
                    self->problem_ = problem;
                    emit self->problemChanged();
                }
                // With two jobs in flight the first answer leaves the count at 1, and settled
                // turns true only with the second.
                if (--self->pending_ == 0) emit self->settledChanged();
            },
            Qt::QueuedConnection);
    });
}

} // namespace tavrix::app
