/*
 * Works out the page order and the button texts of the first run, as functions that keep no state.
 * A caller builds the list with visible() and passes it to previous(), following(), position() and
 * progressLabel(), which look the step up by value. The list can change between two calls, so each
 * of these also has an answer for a step it no longer holds.
 */
#include "Onboarding/OnboardingStep.hpp"

#include <algorithm>

namespace tavrix::app::OnboardingSteps {

std::optional<OnboardingStep> fromRawValue(int raw) {
    // Checked before the cast below, where a negative number would turn into a huge index; 8 gives
    // the last page and 9 is already absent.
    if (raw < 0 || raw >= static_cast<int>(allCases.size())) return std::nullopt;
    return allCases[static_cast<std::size_t>(raw)];
}

std::vector<OnboardingStep> visible(bool hasNotch, bool showsPermissions) {
    std::vector<OnboardingStep> steps;
    for (OnboardingStep step : allCases) {
        if (step == OnboardingStep::notchSetup && !hasNotch) continue;
        if (step == OnboardingStep::permissions && !showsPermissions) continue;
        steps.push_back(step);
    }
    return steps;
}

std::string header(OnboardingStep step) {
    switch (step) {
    case OnboardingStep::apps:
    case OnboardingStep::sound:
    case OnboardingStep::privacy:
        return "MEET TAVRIX";
    case OnboardingStep::notchSetup:
    case OnboardingStep::menuBarSetup:
    case OnboardingStep::alerts:
    case OnboardingStep::permissions:
        return "SET UP";
    case OnboardingStep::welcome:
    case OnboardingStep::done:
        break;
    }
    return " ";
}

std::string primaryTitle(OnboardingStep step) {
    if (step == OnboardingStep::welcome) return "Get started";
    if (step == OnboardingStep::done) return "Open Tavrix";
    return "Continue";
}

bool canGoBack(OnboardingStep step) {
    return step != OnboardingStep::welcome && step != OnboardingStep::done;
}

OnboardingStep previous(const std::vector<OnboardingStep>& visible, OnboardingStep step) {
    auto it = std::find(visible.begin(), visible.end(), step);
    if (it == visible.end() || it == visible.begin()) return OnboardingStep::welcome;
    return *(it - 1);
}

// When the notch set-up (raw value 4) drops out while shown, the loop passes raw values 0 to 3 and
// returns the menu-bar set-up, 5. This relies on a list in ascending raw order, as visible()
// builds it.
std::optional<OnboardingStep> following(const std::vector<OnboardingStep>& visible, OnboardingStep step) {
    auto it = std::find(visible.begin(), visible.end(), step);
    if (it != visible.end()) {
        if (it + 1 == visible.end()) return std::nullopt;
        return *(it + 1);
    }
    // The page went out of the list while shown (a screen came or went): carry on after it.
    for (OnboardingStep candidate : visible)
        if (rawValue(candidate) > rawValue(step)) return candidate;
    return std::nullopt;
}

int position(const std::vector<OnboardingStep>& visible, OnboardingStep step) {
    auto it = std::find(visible.begin(), visible.end(), step);
    if (it == visible.end()) return 1;
    return static_cast<int>(it - visible.begin()) + 1;
}

// Counts shown pages, not raw values: without the notch and permissions pages the menu-bar set-up
// is "Step 5 of 7".
std::string progressLabel(const std::vector<OnboardingStep>& visible, OnboardingStep step) {
    return "Step " + std::to_string(position(visible, step)) + " of " + std::to_string(visible.size());
}

OnboardingStep firstSetupStep(bool hasNotch) {
    return hasNotch ? OnboardingStep::notchSetup : OnboardingStep::menuBarSetup;
}

} // namespace tavrix::app::OnboardingSteps
