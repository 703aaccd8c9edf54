#pragma once

#include <cstdint>

namespace tavrix::app {

/// One colour as drawn: sRGB components and opacity, each 0…1.
struct Rgba {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;
    bool operator==(const Rgba&) const = default;
};

/// A colour with one value for the light appearance and one for the dark one, each 0xRRGGBB with an
/// opacity. It is resolved against the appearance it is drawn in.
struct AdaptiveColor {
    std::uint32_t light = 0;
    std::uint32_t dark = 0;
    double lightAlpha = 1;
    double darkAlpha = 1;

    static constexpr AdaptiveColor adaptive(std::uint32_t light, std::uint32_t dark, double lightAlpha = 1,
                                            double darkAlpha = 1) {
        return {light, dark, lightAlpha, darkAlpha};
    }

    /// The dark value with its opacity when `dark`, otherwise the light one.
    constexpr Rgba resolve(bool dark) const {
        std::uint32_t v = dark ? this->dark : light;
        return {static_cast<double>((v >> 16) & 0xFF) / 255.0, static_cast<double>((v >> 8) & 0xFF) / 255.0,
                static_cast<double>(v & 0xFF) / 255.0, dark ? darkAlpha : lightAlpha};
    }

    bool operator==(const AdaptiveColor&) const = default;
};

/// The window and card surfaces.
namespace Color {
inline constexpr AdaptiveColor windowSurface = AdaptiveColor::adaptive(0xF5F4F1, 0x1C1C1E);
inline constexpr AdaptiveColor cardSurface = AdaptiveColor::adaptive(0xFFFFFF, 0x2C2C2E);
inline constexpr AdaptiveColor cardBorder = AdaptiveColor::adaptive(0x000000, 0xFFFFFF, 0.07, 0.10);

// The hierarchical text styles (primary … quaternary) and the fill of placeholder tiles.
inline constexpr AdaptiveColor primary = AdaptiveColor::adaptive(0x000000, 0xFFFFFF, 0.85, 0.85);
inline constexpr AdaptiveColor secondary = AdaptiveColor::adaptive(0x000000, 0xFFFFFF, 0.50, 0.55);
inline constexpr AdaptiveColor tertiary = AdaptiveColor::adaptive(0x000000, 0xFFFFFF, 0.26, 0.25);
inline constexpr AdaptiveColor quaternary = AdaptiveColor::adaptive(0x000000, 0xFFFFFF, 0.10, 0.10);
} // namespace Color

/// The three level colours.
namespace Levels {
inline constexpr AdaptiveColor good = AdaptiveColor::adaptive(0x2FA84F, 0x30D158);
inline constexpr AdaptiveColor warning = AdaptiveColor::adaptive(0xD99A00, 0xFFD60A);
inline constexpr AdaptiveColor danger = AdaptiveColor::adaptive(0xD92D2D, 0xFF453A);
} // namespace Levels

/// Fixed pairs of single components and panes.
namespace Palette {
inline constexpr AdaptiveColor sectionOverview = AdaptiveColor::adaptive(0x8E8E93, 0x98989D);
inline constexpr AdaptiveColor sectionSound = AdaptiveColor::adaptive(0xBE2BC0, 0xF171F4);
inline constexpr AdaptiveColor sectionBluetooth = AdaptiveColor::adaptive(0x48484A, 0x636366);
inline constexpr AdaptiveColor sectionInsights = AdaptiveColor::adaptive(0xB8860B, 0xF2B632);
inline constexpr AdaptiveColor uploadColor = AdaptiveColor::adaptive(0xD98BB5, 0xF2A6CF);
inline constexpr AdaptiveColor pillGoodForeground = AdaptiveColor::adaptive(0x1F6B34, 0x6FD08A);
inline constexpr AdaptiveColor pillWarningForeground = AdaptiveColor::adaptive(0x8A3D06, 0xF5A55C);
inline constexpr AdaptiveColor pillGoodBackground = AdaptiveColor::adaptive(0xEEF6F0, 0x1D3325);
inline constexpr AdaptiveColor pillWarningBackground = AdaptiveColor::adaptive(0xFDEBD9, 0x4A2F17);
inline constexpr AdaptiveColor pillNeutralBackground = AdaptiveColor::adaptive(0xEEF1F5, 0x3A3A3C);
inline constexpr AdaptiveColor switchOn = AdaptiveColor::adaptive(0x34C759, 0x30D158);
inline constexpr AdaptiveColor switchOff = AdaptiveColor::adaptive(0x000000, 0xFFFFFF, 0.12, 0.18);
inline constexpr AdaptiveColor stripFill = AdaptiveColor::adaptive(0x000000, 0x000000, 0.06, 0.32);
inline constexpr AdaptiveColor stripOutline = AdaptiveColor::adaptive(0x000000, 0xFFFFFF, 0.08, 0.10);
inline constexpr AdaptiveColor flag = AdaptiveColor::adaptive(0xB35A10, 0xFFB066);
inline constexpr AdaptiveColor topAppsPeek = AdaptiveColor::adaptive(0xFFFFFF, 0x3A3A3F);
inline constexpr AdaptiveColor privacy = AdaptiveColor::adaptive(0x1F6B34, 0x5BC477);
// The logo tile and its stroke.
inline constexpr AdaptiveColor logoTile = AdaptiveColor::adaptive(0xFFFFFF, 0x17181C);
inline constexpr AdaptiveColor logoStroke = AdaptiveColor::adaptive(0x2F6FD6, 0x4C8DFF);
} // namespace Palette

} // namespace tavrix::app
