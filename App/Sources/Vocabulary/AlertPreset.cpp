/*
 * Maps between the set of enabled alert kinds, the preset it amounts to, and the texts and names
 * for that preset. No preset is stored here: apply writes one on/off setting per kind, and derive
 * works the preset back out of an enabled set. Both take the important kinds from isImportant, so
 * a set written as `important` is recognised as such again.
 */
#include "Vocabulary/AlertPreset.hpp"

#include "TavrixKit/Settings/SettingsStore.hpp"

#include <string>

namespace tavrix::app::AlertPresets {

namespace {

std::set<AlertKind> every() {
    return {allAlertKinds.begin(), allAlertKinds.end()};
}

std::set<AlertKind> importantKinds() {
    std::set<AlertKind> kinds;
    for (AlertKind kind : allAlertKinds)
        if (isImportant(kind)) kinds.insert(kind);
    return kinds;
}

std::string key(AlertKind kind) {
    return "alert." + std::string(rawValue(kind));
}

} // namespace

// Matches must be exact: the important kinds plus or minus a single one already make `custom`. The
// full set is tested first, so it reads as `everything` whatever isImportant says.
AlertPreset derive(const std::set<AlertKind>& enabled) {
    if (enabled == every()) return AlertPreset::everything;
    if (enabled.empty()) return AlertPreset::never;
    if (enabled == importantKinds()) return AlertPreset::important;
    return AlertPreset::custom;
}

std::string_view title(AlertPreset preset) {
    switch (preset) {
    case AlertPreset::everything:
        return "About everything";
    case AlertPreset::important:
        return "Only important";
    case AlertPreset::never:
        return "Never";
    case AlertPreset::custom:
        return "";
    }
    return "";
}

std::string_view note(AlertPreset preset) {
    switch (preset) {
    case AlertPreset::everything:
        return "Every alert below is on.";
    case AlertPreset::important:
        return "Crashes, low memory or disk, a hot computer, low batteries and going offline.";
    case AlertPreset::never:
        return "Tavrix won't send alerts. The menu bar still shows when the computer is under strain.";
    case AlertPreset::custom:
        return "Your own mix. Open a group to see each alert.";
    }
    return "";
}

std::string_view name(AlertPreset preset) {
    switch (preset) {
    case AlertPreset::everything:
        return "everything";
    case AlertPreset::important:
        return "important";
    case AlertPreset::never:
        return "never";
    case AlertPreset::custom:
        return "custom";
    }
    return "custom";
}

// Searches through name, so both directions share one spelling. The match is case-sensitive,
// "custom" is accepted, and other text gives no preset.
std::optional<AlertPreset> fromName(std::string_view text) {
    for (AlertPreset p : {AlertPreset::everything, AlertPreset::important, AlertPreset::never, AlertPreset::custom})
        if (name(p) == text) return p;
    return std::nullopt;
}

std::set<AlertKind> apply(AlertPreset preset, SettingsStore& settings, const std::set<AlertKind>& enabled,
                          const std::function<void()>& settingsChanged) {
    // The caller's set goes back untouched; falling through would switch every kind off, since
    // `on` is false for `custom`.
    if (preset == AlertPreset::custom) return enabled;
    std::set<AlertKind> result;
    for (AlertKind kind : allAlertKinds) {
        const bool on = preset == AlertPreset::everything || (preset == AlertPreset::important && isImportant(kind));
        // Kinds outside the preset are written as false rather than skipped, which clears those
        // left on by an earlier mix.
        settings.set(key(kind), on);
        if (on) result.insert(kind);
    }
    if (settingsChanged) settingsChanged();
    return result;
}

} // namespace tavrix::app::AlertPresets
