/*
 * Keeps a copy of the two permission states and turns it into the rows of the page. The
 * constructor reads both from the source; allow() starts a request, whose callback updates the
 * copy and emits changed(), so that bound QML reads rows() again. Without a source both states
 * stay notAsked and allow() does nothing.
 */
#include "Onboarding/PermissionsModel.hpp"

namespace tavrix::app {

namespace {
QString stateText(PermissionSource::Status status) {
    switch (status) {
    case PermissionSource::Status::granted:
        return QStringLiteral("granted");
    case PermissionSource::Status::denied:
        return QStringLiteral("denied");
    case PermissionSource::Status::notAsked:
        break;
    }
    return QStringLiteral("ask");
}
} // namespace

PermissionsModel::PermissionsModel(const OnboardingServices& services, QObject* parent)
    : QObject(parent), source_(services.permissions) {
    if (source_) {
        sound_ = source_->soundStatus();
        bluetooth_ = source_->bluetoothStatus();
    }
}

// Tells callbacks still held by the source that the model is gone; they test this flag before
// touching a member.
PermissionsModel::~PermissionsModel() {
    *alive_ = false;
}

void PermissionsModel::allow(int row) {
    if (!source_) return;
    // Held weakly, so a pending request does not keep the flag alive and lock() fails once the
    // model's members are destroyed.
    std::weak_ptr<bool> alive = alive_;
    if (row == 0) {
        source_->requestSound([this, alive] {
            auto lock = alive.lock();
            if (!lock || !*lock) return;
            // This callback carries no answer, so the status is read again; the Bluetooth one
            // receives its status as an argument.
            sound_ = source_->soundStatus();
            emit changed();
        });
    } else if (row == 1) {
        source_->requestBluetooth([this, alive](PermissionSource::Status status) {
            auto lock = alive.lock();
            if (!lock || !*lock) return;
            bluetooth_ = status;
            emit changed();
        });
    }
}

QVariantList PermissionsModel::rows() const {
    return {
        QVariantMap{{QStringLiteral("title"), QStringLiteral("Sound for each app")},
                    {QStringLiteral("detail"), QStringLiteral("Volume and output per app.")},
                    {QStringLiteral("symbol"), QStringLiteral("speaker.wave.2.fill")},
                    {QStringLiteral("section"), QStringLiteral("sound")},
                    {QStringLiteral("state"), stateText(sound_)}},
        QVariantMap{{QStringLiteral("title"), QStringLiteral("Bluetooth")},
                    {QStringLiteral("detail"), QStringLiteral("Connect devices from Tavrix.")},
                    {QStringLiteral("symbol"), QStringLiteral("dot.radiowaves.left.and.right")},
                    {QStringLiteral("section"), QStringLiteral("bluetooth")},
                    {QStringLiteral("state"), stateText(bluetooth_)}},
    };
}

} // namespace tavrix::app
