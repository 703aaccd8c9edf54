#pragma once

#include "Platform/Screens.hpp"

#include <optional>
#include <vector>

namespace tavrix::app {

/// The screen with a notch among `screens`: the first with a top inset and both strips.
std::optional<ScreenInfo> notchScreen(const std::vector<ScreenInfo>& screens);

} // namespace tavrix::app
