/*
 * Creates the flow and page models for QML, handing each the same stored services and the caller's
 * object as owner. Nothing is cached: two calls give two independent models.
 */
#include "Onboarding/OnboardingContext.hpp"

#include "Onboarding/AlertsSetupModel.hpp"
#include "Onboarding/AppsStepModel.hpp"
#include "Onboarding/MenuBarSetupModel.hpp"
#include "Onboarding/NotchSetupModel.hpp"
#include "Onboarding/OnboardingFlow.hpp"
#include "Onboarding/PermissionsModel.hpp"
#include "Onboarding/SoundDemoModel.hpp"
#include "Onboarding/ThankYouModel.hpp"
#include "Onboarding/WelcomeSequence.hpp"

namespace tavrix::app {

OnboardingContext::OnboardingContext(OnboardingServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {}

OnboardingFlow* OnboardingContext::makeFlow(QObject* owner) const {
    // The owner should not be null: the QML engine takes over an object without a parent that an
    // invokable method returns, and may then delete it.
    return new OnboardingFlow(services_, owner);
}

AppsStepModel* OnboardingContext::makeApps(QObject* owner) const {
    return new AppsStepModel(services_, owner);
}

SoundDemoModel* OnboardingContext::makeSound(QObject* owner) const {
    auto* model = new SoundDemoModel(services_, owner);
    // Done before the model is handed out, so QML does not have to ask for the first refresh
    // itself.
    model->refreshDevices();
    return model;
}

MenuBarSetupModel* OnboardingContext::makeMenuBar(QObject* owner) const {
    // A new model reads the stored switches again, so a rebuilt page shows what was last written.
    return new MenuBarSetupModel(services_, owner);
}

AlertsSetupModel* OnboardingContext::makeAlerts(QObject* owner) const {
    return new AlertsSetupModel(services_, owner);
}

PermissionsModel* OnboardingContext::makePermissions(QObject* owner) const {
    return new PermissionsModel(services_, owner);
}

ThankYouModel* OnboardingContext::makeThankYou(QObject* owner) const {
    return new ThankYouModel(services_, owner);
}

WelcomeSequence* OnboardingContext::makeWelcome(QObject* owner) const {
    return new WelcomeSequence(services_, owner);
}

NotchSetupModel* OnboardingContext::makeNotchSetup(QObject* owner) const {
    return new NotchSetupModel(services_, owner);
}

} // namespace tavrix::app
