/*
 * Checks the colour pairs of the palette and the Theme that follows the desktop's light or dark
 * scheme. The palette test resolves pairs directly. The theme tests drive a Theme through a fake
 * appearance: a scheme is set, pending events are run, and then the dark flag, the signal count
 * and the resolved colours are compared.
 */
#include "QtColors.hpp"
#include "Support/FakeAppearance.hpp"
#include "Theme.hpp"
#include "Vocabulary/Metric.hpp"
#include "Vocabulary/Palette.hpp"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::app;

TEST(Palette, pairsResolveToTheAppearance) {
    EXPECT_EQ(Color::cardBorder.resolve(false), (Rgba{0, 0, 0, 0.07}));
    EXPECT_EQ(Color::cardBorder.resolve(true), (Rgba{1, 1, 1, 0.10}));
    EXPECT_EQ(Color::windowSurface.resolve(true), (Rgba{0x1C / 255.0, 0x1C / 255.0, 0x1E / 255.0, 1}));
    EXPECT_EQ(Levels::danger.resolve(false), (Rgba{0xD9 / 255.0, 0x2D / 255.0, 0x2D / 255.0, 1}));
    EXPECT_EQ(Palette::switchOff.resolve(true).alpha, 0.18);
    EXPECT_EQ(Palette::stripFill.resolve(false).alpha, 0.06);
    EXPECT_EQ(resolved(Metric(Metric::cpu).color(), true), QColor(0x5F, 0xB0, 0xF2));
}

TEST(Theme, followsTheDesktopLiveAndIsLightWithoutAnAnswer) {
    EXPECT_FALSE(Theme(nullptr).dark());
    platform::FakeAppearance appearance;
    Theme theme(&appearance);
    EXPECT_FALSE(theme.dark());
    int changed = 0;
    QObject::connect(&theme, &Theme::appearanceChanged, [&] { ++changed; });

    struct Step {
        std::optional<platform::ColorScheme> scheme;
        bool dark;
    } steps[] = {{platform::ColorScheme::dark, true},
                 {platform::ColorScheme::noPreference, false},
                 {platform::ColorScheme::dark, true},
                 {std::nullopt, false},
                 {platform::ColorScheme::light, false}};
    int expectedSignals = 0;
    bool was = false;
    for (const auto& step : steps) {
        appearance.setColorScheme(step.scheme);
        QCoreApplication::processEvents();
        EXPECT_EQ(theme.dark(), step.dark);
        // Only a flip of the dark flag counts. Dark, noPreference, dark and nullopt each flip it
        // and bring the count to 4; the final light leaves it false, so the count stays at 4.
        if (step.dark != was) ++expectedSignals;
        was = step.dark;
        EXPECT_EQ(changed, expectedSignals);
        EXPECT_EQ(theme.cardSurface(), resolved(Color::cardSurface, step.dark));
        EXPECT_EQ(theme.colors().value("metric.gpu").value<QColor>(), resolved(Metric(Metric::gpu).color(), step.dark));
    }
}

TEST(Theme, aThemeThatIsGoneIsNotCalled) {
    platform::FakeAppearance appearance;
    { Theme theme(&appearance); }
    appearance.setColorScheme(platform::ColorScheme::dark); // the observer was removed with the theme
    QCoreApplication::processEvents();
    // Getting here without a crash is the result; there is no theme left to ask.
    SUCCEED();
}
