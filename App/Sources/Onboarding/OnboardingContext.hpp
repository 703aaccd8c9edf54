#pragma once

#include "Onboarding/AlertsSetupModel.hpp"
#include "Onboarding/AppsStepModel.hpp"
#include "Onboarding/MenuBarSetupModel.hpp"
#include "Onboarding/NotchSetupModel.hpp"
#include "Onboarding/OnboardingFlow.hpp"
#include "Onboarding/OnboardingServices.hpp"
#include "Onboarding/PermissionsModel.hpp"
#include "Onboarding/SoundDemoModel.hpp"
#include "Onboarding/ThankYouModel.hpp"
#include "Onboarding/WelcomeSequence.hpp"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tavrix::app {

/// What the onboarding window's view is given beside the monitor: the services of the flow, and a model
/// for the flow and for each page, made fresh each time a page is built and owned by `owner` (the page).
class OnboardingContext : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application")

public:
    explicit OnboardingContext(OnboardingServices services, QObject* parent = nullptr);

    const OnboardingServices& services() const { return services_; }

    Q_INVOKABLE tavrix::app::OnboardingFlow* makeFlow(QObject* owner) const;
    Q_INVOKABLE tavrix::app::AppsStepModel* makeApps(QObject* owner) const;
    Q_INVOKABLE tavrix::app::SoundDemoModel* makeSound(QObject* owner) const;
    Q_INVOKABLE tavrix::app::MenuBarSetupModel* makeMenuBar(QObject* owner) const;
    Q_INVOKABLE tavrix::app::AlertsSetupModel* makeAlerts(QObject* owner) const;
    Q_INVOKABLE tavrix::app::PermissionsModel* makePermissions(QObject* owner) const;
    Q_INVOKABLE tavrix::app::ThankYouModel* makeThankYou(QObject* owner) const;
    Q_INVOKABLE tavrix::app::WelcomeSequence* makeWelcome(QObject* owner) const;
    Q_INVOKABLE tavrix::app::NotchSetupModel* makeNotchSetup(QObject* owner) const;

private:
    OnboardingServices services_;
};

} // namespace tavrix::app
