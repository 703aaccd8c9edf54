#pragma once

#include "TavrixKit/Platform/Appearance.hpp"

#include <QImage>
#include <QRect>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tavrix::app {

/// What tells whether the tray behind the icons is dark, strongest first: the tray itself, a desktop shell
/// whose bar is dark in every scheme, the desktop's colour scheme. The app's own light or dark choice is not
/// among them: it changes the app's windows, never the tray.
struct TrayBackdrop {
    std::optional<bool> trayDark; ///< read from the tray (its colours or its pixels)
    bool darkShellBar = false;    ///< the shell's bar is dark whatever the scheme
    std::optional<platform::ColorScheme> scheme;

    /// The tray's own reading when there is one, else dark under a dark shell bar, else the scheme (light
    /// without an answer).
    bool dark() const;
    bool operator==(const TrayBackdrop&) const = default;
};

namespace TrayBackdropRules {

/// A desktop whose bar is dark in every scheme, as it ships: GNOME Shell's top bar (XDG_CURRENT_DESKTOP,
/// colon-separated, names GNOME, and not as the classic or flashback session, whose panels follow the theme),
/// and sway's (swaybar's and waybar's stock styles are both dark).
bool darkShellBar(std::string_view currentDesktop);

/// A tray host whose bar is dark as it ships, named by its program: waybar (its stock style is dark, on any
/// compositor).
bool darkHostBar(std::string_view program);

/// The tray's _NET_SYSTEM_TRAY_COLORS (foreground, error, warning, success; red, green, blue in 0…65535):
/// dark when the colour it asks icons to draw in is light. None for fewer than three values.
std::optional<bool> darkFromTrayColors(const std::vector<std::uint32_t>& colors);

/// The tray's pixels around the icons: dark when their median luminance is under one half. The pixels under
/// `ownIcons` (in the image's coordinates) are left out while enough others remain. None without pixels.
std::optional<bool> darkFromPixels(const QImage& pixels, const std::vector<QRect>& ownIcons);

} // namespace TrayBackdropRules

} // namespace tavrix::app
