#pragma once

#include "Onboarding/OnboardingServices.hpp"
#include "Onboarding/PermissionSource.hpp"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace tavrix::app {

/// The permissions page: the sound and Bluetooth rows, each "Allowed", "Off in System Settings" or an Allow
/// button, read when the page is built and after each Allow. Main thread only.
class PermissionsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the onboarding context")

    /// {title, detail, symbol, section, state}; state "granted", "denied" or "ask".
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)

public:
    explicit PermissionsModel(const OnboardingServices& services, QObject* parent = nullptr);
    ~PermissionsModel() override;

    /// Allow on row 0 (sound) or 1 (Bluetooth).
    Q_INVOKABLE void allow(int row);

    PermissionSource::Status sound() const { return sound_; }
    PermissionSource::Status bluetooth() const { return bluetooth_; }
    QVariantList rows() const;

signals:
    void changed();

private:
    PermissionSource* source_ = nullptr;
    PermissionSource::Status sound_ = PermissionSource::Status::notAsked;
    PermissionSource::Status bluetooth_ = PermissionSource::Status::notAsked;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace tavrix::app
