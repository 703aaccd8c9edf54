/*
 * Checks how a dark or light tray is told, which decides the ink of the icons. TrayBackdrop ranks
 * three findings: what the tray itself showed, whether a dark shell bar is known, and the
 * desktop's colour scheme. The TrayBackdropRules functions draw such findings from raw input:
 * desktop name, host name, the tray's colours and its pixels. Where a rule returns an optional, no
 * value means that the source cannot tell, which is different from a light tray.
 */
#include "Tray/TrayBackdrop.hpp"

#include <QPainter>

#include <gtest/gtest.h>

#include <tuple>

using namespace tavrix;
using namespace tavrix::app;
using platform::ColorScheme;

TEST(TrayBackdrop, theTrayItselfWinsThenTheShellBarThenTheDesktopScheme) {
    struct Case {
        // No value means no reading. A reading settles the matter even when it is false: a light
        // tray beats a dark shell bar in the table below.
        std::optional<bool> trayDark;
        // True makes the backdrop dark whatever the scheme; false leaves the question to the
        // scheme.
        bool shellBar;
        std::optional<ColorScheme> scheme;
        bool dark;
    };
    for (const Case& c : std::vector<Case>{
             {std::nullopt, false, std::nullopt, false},
             {std::nullopt, false, ColorScheme::noPreference, false},
             {std::nullopt, false, ColorScheme::dark, true},
             {std::nullopt, true, ColorScheme::light, true}, // GNOME's bar is dark in a light scheme
             {false, false, ColorScheme::dark, false},       // a light tray in a dark scheme
             {false, true, std::nullopt, false},
             {true, false, ColorScheme::light, true},
         }) {
        // The outer parentheses are needed: without them the macro would split its argument at the
        // commas inside the braces.
        EXPECT_EQ((TrayBackdrop{c.trayDark, c.shellBar, c.scheme}.dark()), c.dark)
            << (c.trayDark ? (*c.trayDark ? "dark tray" : "light tray") : "no tray reading") << " " << c.shellBar << " "
            << static_cast<int>(c.scheme.value_or(ColorScheme::noPreference));
    }
}

TEST(TrayBackdrop, gnomeShellAndSwayHaveTheDarkBarsButNotGnomesClassicOrFlashbackSessions) {
    // The name is a list parted by colons, and its entries are compared whole: "ubuntu:GNOME"
    // matches by its second entry, "GNOMEish" does not. A Classic or Flashback entry overrules the
    // GNOME entry beside it.
    for (const auto& [desktop, dark] : std::vector<std::pair<std::string, bool>>{{"GNOME", true},
                                                                                 {"ubuntu:GNOME", true},
                                                                                 {"GNOME-Classic:GNOME", false},
                                                                                 {"GNOME-Flashback:GNOME", false},
                                                                                 {"KDE", false},
                                                                                 {"XFCE", false},
                                                                                 {"", false},
                                                                                 {"GNOMEish", false},
                                                                                 {"sway", true},
                                                                                 {"sway:wlroots", true},
                                                                                 {"LXQt", false},
                                                                                 {"swayish", false}}) {
        EXPECT_EQ(TrayBackdropRules::darkShellBar(desktop), dark) << desktop;
    }
}

TEST(TrayBackdrop, waybarIsADarkHostAndOtherHostsSayNothing) {
    // The whole name has to match, so "waybar2" is not taken for waybar.
    for (const auto& [host, dark] : std::vector<std::pair<std::string, bool>>{
             {"waybar", true}, {"lxqt-panel", false}, {"plasmashell", false}, {"", false}, {"waybar2", false}}) {
        EXPECT_EQ(TrayBackdropRules::darkHostBar(host), dark) << host;
    }
}

TEST(TrayBackdrop, theTrayColoursTellByTheirForeground) {
    using V = std::vector<std::uint32_t>;
    // Each colour takes three 16-bit channels, the foreground first. Three times 65535 is a white
    // foreground, which belongs on a dark tray; the fourth value already starts the next colour.
    EXPECT_EQ(TrayBackdropRules::darkFromTrayColors(V{65535, 65535, 65535, 65535, 0, 0}), true);
    EXPECT_EQ(TrayBackdropRules::darkFromTrayColors(V{0x1000, 0x1000, 0x1000, 65535, 0, 0}), false);
    // Two values do not make up one colour, so there is no answer.
    EXPECT_EQ(TrayBackdropRules::darkFromTrayColors(V{65535, 0}), std::nullopt);
    EXPECT_EQ(TrayBackdropRules::darkFromTrayColors(V{}), std::nullopt);
}

TEST(TrayBackdrop, theTrayPixelsTellByTheirMiddleLeavingOurIconsOut) {
    // A panel 24 high with two of our icons (22 × 22, 1 down) drawn almost all in ink.
    auto panel = [](QColor back, QColor ink, int width) {
        QImage image(width, 24, QImage::Format_RGB32);
        image.fill(back);
        QPainter p(&image);
        // The ink covers 40 × 20 pixels, wholly inside the two icon rectangles. On a panel 60 wide
        // that is 800 of 1440 pixels, more than half, so the middle would be ink if the icons were
        // not left out.
        p.fillRect(QRect(2, 2, 40, 20), ink);
        return image;
    };
    const std::vector<QRect> icons{QRect(0, 1, 22, 22), QRect(22, 1, 22, 22)};
    const QColor light(220, 218, 213), dark(40, 40, 46);
    struct Case {
        const char* what;
        QImage pixels;
        std::vector<QRect> icons;
        std::optional<bool> dark;
    };
    QImage strokes(44, 22, QImage::Format_RGB32);
    strokes.fill(light);
    {
        // The inner block ends the painter before the picture is copied into the table.
        QPainter p(&strokes);
        // Six strokes, from x = 3 to x = 38, each 3 × 18: 324 of 968 pixels are black, so the
        // middle pixel is still the panel's.
        for (int x = 3; x < 44; x += 7)
            p.fillRect(QRect(x, 2, 3, 18), Qt::black);
    }
    QImage seeThrough(60, 24, QImage::Format_ARGB32);
    seeThrough.fill(Qt::transparent);
    for (const Case& c : std::vector<Case>{
             {"light panel, black icons", panel(light, Qt::black, 200), icons, false},
             {"dark panel, white icons", panel(dark, Qt::white, 200), icons, true},
             // Our own ink covers the most of the band, yet the panel around it decides.
             {"light panel, our ink left out", panel(light, Qt::black, 60), icons, false},
             {"dark panel, our ink left out", panel(dark, Qt::white, 60), icons, true},
             // Nothing but our icons: all of it, mostly the panel between the figures' strokes.
             {"only icons", strokes, {QRect(0, 0, 22, 22), QRect(22, 0, 22, 22)}, false},
             {"see-through", seeThrough, {}, std::nullopt},
             {"nothing", QImage(), {}, std::nullopt},
         }) {
        EXPECT_EQ(TrayBackdropRules::darkFromPixels(c.pixels, c.icons), c.dark) << c.what;
    }
}
