#pragma once

#include <functional>
#include <optional>

namespace tavrix::platform {

/// The desktop's colour-scheme preference.
enum class ColorScheme { noPreference, dark, light };

/// The desktop's appearance settings: its colour scheme and whether it animates.
class Appearance {
public:
    /// Called after either setting changed, on any thread.
    using Observer = std::function<void()>;

    virtual ~Appearance() = default;

    /// The preference; absent when the desktop gave no answer.
    virtual std::optional<ColorScheme> colorScheme() const = 0;
    /// Whether the desktop animates; absent when it has no such setting.
    virtual std::optional<bool> animationsEnabled() const = 0;
    /// Replaces the change observer (an empty one removes it). When this returns, the previous observer is
    /// no longer running and will not be called again.
    virtual void setObserver(Observer observer) = 0;
};

/// Dark exactly when the desktop prefers dark; light otherwise, also without an answer.
inline bool prefersDark(const Appearance* appearance) {
    if (!appearance) return false;
    return appearance->colorScheme() == ColorScheme::dark;
}

/// Reduce motion exactly when the desktop says it does not animate; motion stays on without an answer.
inline bool prefersReducedMotion(const Appearance* appearance) {
    if (!appearance) return false;
    return appearance->animationsEnabled() == false;
}

} // namespace tavrix::platform
