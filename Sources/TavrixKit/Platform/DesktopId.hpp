#pragma once

#include <string_view>

namespace tavrix::platform {

/// The app's name on the desktop: its desktop entry is "<id>.desktop", its icon in the theme and its AppStream
/// component carry the same name (the build installs them under it).
inline constexpr std::string_view desktopId = "com.ferrowind.Tavrix";

} // namespace tavrix::platform
