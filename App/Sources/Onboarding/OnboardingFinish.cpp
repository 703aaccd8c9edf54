/*
 * Ends the first run by writing two settings and running the given actions in a fixed order,
 * skipping those not set.
 */
#include "Onboarding/OnboardingFinish.hpp"

#include "TavrixKit/Settings/SettingsStore.hpp"

namespace tavrix::app {

void finishOnboarding(SettingsStore& settings, const OnboardingFinishActions& actions) {
    settings.set("onboardingDone", true);
    if (actions.closeOnboarding) actions.closeOnboarding();
    // Written before openMain, so a window reading it while opening finds "overview".
    settings.set("lastSection", std::string("overview"));
    if (actions.openMain) actions.openMain();
    if (actions.bringMainToFront) actions.bringMainToFront();
    if (actions.after && actions.showNotchIntro) actions.after(notchIntroDelay, actions.showNotchIntro);
}

} // namespace tavrix::app
