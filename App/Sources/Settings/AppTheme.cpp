/*
 * Turns the stored "theme" text into one of three kinds, and a kind into an optional dark flag.
 * Matching is exact, so "Dark" yields no kind and current falls back to system.
 */
#include "Settings/AppTheme.hpp"

#include "TavrixKit/Settings/SettingsStore.hpp"

namespace tavrix::app {

std::optional<AppTheme::Kind> AppTheme::fromRawValue(std::string_view raw) {
    if (raw == "system") return system;
    if (raw == "light") return light;
    if (raw == "dark") return dark;
    return std::nullopt;
}

AppTheme::Kind AppTheme::current(const SettingsStore& settings) {
    return fromRawValue(settings.text("theme", "system")).value_or(system);
}

std::optional<bool> AppTheme::forcedDark(Kind theme) {
    if (theme == system) return std::nullopt;
    return theme == dark;
}

} // namespace tavrix::app
