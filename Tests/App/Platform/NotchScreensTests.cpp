/*
 * Checks two calculations that need no real display: reading a width and height text into a notch
 * size, and laying such a notch out on a screen.
 */
#include "Platform/Screens.hpp"

#include <gtest/gtest.h>

using namespace tavrix::app;

TEST(NotchScreens, developmentNotchSizes) {
    struct Case {
        const char* text;
        // Bounds for 1920 by 1080: height 540, half the screen, passes and 541 does not; width
        // 1918 passes and 1920 does not.
        std::optional<QSizeF> size;
    } cases[] = {
        {"200x32", QSizeF(200, 32)}, {"200", std::nullopt},     {"0x32", std::nullopt},
        {"200x0", std::nullopt},     {"x32", std::nullopt},     {"200x32x", std::nullopt},
        {"-5x32", std::nullopt},     {"1920x32", std::nullopt}, {"1918x32", QSizeF(1918, 32)},
        {" 200x32", std::nullopt},   {"", std::nullopt},        {"200x99999", std::nullopt},
        {"200x1080", std::nullopt},  {"200x541", std::nullopt}, {"200x540", QSizeF(200, 540)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseNotchSize(c.text, 1920, 1080), c.size) << c.text;
}

TEST(NotchScreens, aNotchSitsAtTheTopCentre) {
    // (1512 - 200) / 2 = 656 on each side; the screen's x of 100 must not count.
    const ScreenInfo s = notchedScreen(QStringLiteral("x"), QRectF(100, 0, 1512, 982), QSizeF(200, 32));
    EXPECT_EQ(s.topInset, 32);
    EXPECT_EQ(*s.auxiliaryTopLeftWidth, 656);
    EXPECT_EQ(*s.auxiliaryTopRightWidth, 656);
}
