#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix::app {

/// The pages of the first-run flow, in their order; the raw value is the position among all nine.
enum class OnboardingStep { welcome, apps, sound, privacy, notchSetup, menuBarSetup, alerts, permissions, done };

namespace OnboardingSteps {

inline constexpr std::array<OnboardingStep, 9> allCases{
    OnboardingStep::welcome, OnboardingStep::apps,        OnboardingStep::sound,
    OnboardingStep::privacy, OnboardingStep::notchSetup,  OnboardingStep::menuBarSetup,
    OnboardingStep::alerts,  OnboardingStep::permissions, OnboardingStep::done};

inline int rawValue(OnboardingStep step) {
    return static_cast<int>(step);
}
/// The step of a raw value; absent outside 0 to 8.
std::optional<OnboardingStep> fromRawValue(int raw);

/// The steps shown: all nine, less the notch set-up without a notch screen and the permissions page when
/// nothing is left to allow.
std::vector<OnboardingStep> visible(bool hasNotch, bool showsPermissions);

/// The small line over the page: "MEET TAVRIX", "SET UP", or a single space on the first and last pages.
std::string header(OnboardingStep step);
/// "Get started", "Continue" or "Open Tavrix".
std::string primaryTitle(OnboardingStep step);
/// Back is offered everywhere but on the first and the last page.
bool canGoBack(OnboardingStep step);
/// The step before `step` among `visible`; the welcome page when `step` is first or not shown.
OnboardingStep previous(const std::vector<OnboardingStep>& visible, OnboardingStep step);
/// Where the primary button leads from `step`: the next shown step; from a step that is no longer shown,
/// the first shown step after it; nothing from the last one.
std::optional<OnboardingStep> following(const std::vector<OnboardingStep>& visible, OnboardingStep step);
/// The 1-based place of `step` among `visible` (1 when it is not shown).
int position(const std::vector<OnboardingStep>& visible, OnboardingStep step);
/// "Step i of n".
std::string progressLabel(const std::vector<OnboardingStep>& visible, OnboardingStep step);
/// The step whose dot gets the extra gap before it: the notch set-up with a notch screen, else the
/// menu-bar set-up.
OnboardingStep firstSetupStep(bool hasNotch);

} // namespace OnboardingSteps

} // namespace tavrix::app
