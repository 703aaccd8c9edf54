#pragma once

#include "TavrixKit/Alerts/AlertKind.hpp"

#include <array>
#include <functional>
#include <optional>
#include <set>
#include <string_view>

namespace tavrix {
class SettingsStore;
}

namespace tavrix::app {

/// The answer to "Alert me": every kind, the important kinds, none, or the user's own mix (only derived).
enum class AlertPreset { everything, important, never, custom };

namespace AlertPresets {

/// The three presets the choice offers, in order.
inline constexpr std::array<AlertPreset, 3> offered{AlertPreset::everything, AlertPreset::important,
                                                    AlertPreset::never};

/// The preset an enabled set amounts to.
AlertPreset derive(const std::set<AlertKind>& enabled);
/// The title in the choice ("About everything", "Only important", "Never"); empty for `custom`.
std::string_view title(AlertPreset preset);
/// The note under the choice.
std::string_view note(AlertPreset preset);
/// The name QML uses ("everything", "important", "never", "custom").
std::string_view name(AlertPreset preset);
std::optional<AlertPreset> fromName(std::string_view name);

/// Writes a preset to the 16 "alert." keys, each once in declaration order (true for the preset's kinds,
/// false for the rest), then calls `settingsChanged` once, so the alert centre takes the new set in one
/// step. `custom` is a mix, not a choice: it changes nothing and tells no one. Returns the enabled set
/// afterwards.
std::set<AlertKind> apply(AlertPreset preset, SettingsStore& settings, const std::set<AlertKind>& enabled,
                          const std::function<void()>& settingsChanged);

} // namespace AlertPresets

} // namespace tavrix::app
