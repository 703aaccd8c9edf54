#pragma once

#include <optional>
#include <string_view>

namespace tavrix {
class SettingsStore;
}

namespace tavrix::app {

/// The app's theme ("theme"): follow the desktop, or force light or dark on every window at once (the
/// notch stays dark whatever this says).
class AppTheme {
public:
    enum Kind { system, light, dark };

    /// The theme stored now; absent, another type or any other text gives `system`.
    static Kind current(const SettingsStore& settings);
    static std::optional<Kind> fromRawValue(std::string_view raw);
    /// What `Theme::setForcedDark` takes: none for system, false for light, true for dark.
    static std::optional<bool> forcedDark(Kind theme);
};

} // namespace tavrix::app
