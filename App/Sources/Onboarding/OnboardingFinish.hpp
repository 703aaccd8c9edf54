#pragma once

#include <functional>

namespace tavrix {
class SettingsStore;
}

namespace tavrix::app {

/// What the end of the first run acts on.
struct OnboardingFinishActions {
    std::function<void()> closeOnboarding;
    std::function<void()> openMain;
    std::function<void()> bringMainToFront;
    /// Runs a job on the main thread after `seconds`.
    std::function<void(double seconds, std::function<void()> job)> after;
    /// The notch's first-run hint.
    std::function<void()> showNotchIntro;
};

/// The application's end of the first run: "onboardingDone" set, the onboarding window closed, the main
/// window opened and fronted on the Overview, and 1.2 s later the notch's hint. Returns at once.
void finishOnboarding(SettingsStore& settings, const OnboardingFinishActions& actions);

/// The pause before the notch's hint.
inline constexpr double notchIntroDelay = 1.2;

} // namespace tavrix::app
