/*
 * Recognises the notch by screen geometry alone, and returns an empty optional when no screen
 * qualifies.
 */
#include "Notch/NotchScreen.hpp"

namespace tavrix::app {

std::optional<ScreenInfo> notchScreen(const std::vector<ScreenInfo>& screens) {
    for (const auto& s : screens) {
        if (s.topInset > 0 && s.auxiliaryTopLeftWidth && s.auxiliaryTopRightWidth) return s;
    }
    return std::nullopt;
}

} // namespace tavrix::app
