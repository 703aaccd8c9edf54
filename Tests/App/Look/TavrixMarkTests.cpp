#include "MarkImages.hpp"
#include "TavrixMark.hpp"

#include <cmath>
#include <gtest/gtest.h>

using namespace tavrix::app;

TEST(TavrixMark, waveMapsTheDesignSquare) {
    auto w = TavrixMark::wave({0, 0, 100, 100});
    EXPECT_EQ(w.start, (Point{3, 74}));
    EXPECT_EQ(w.curves[0], (TavrixMark::Wave::Cubic{{40, 62}, {22, 74}, {32, 70}}));
    EXPECT_EQ(w.curves[3], (TavrixMark::Wave::Cubic{{97, 34}, {82, 56}, {88, 42}}));
    auto moved = TavrixMark::wave({10, 20, 50, 200});
    EXPECT_EQ(moved.start, (Point{11.5, 168}));
}

TEST(TavrixMark, glyphFitsTheVisibleBoxCentred) {
    // A square: the width limits, the mark is centred vertically.
    Rect box = TavrixMark::fittedBox({0, 0, 52, 52});
    EXPECT_DOUBLE_EQ(box.width, 52);
    EXPECT_DOUBLE_EQ(box.height, 52.0 * 52 / 90);
    EXPECT_DOUBLE_EQ(box.y, (52 - box.height) / 2);
    // A flat strip: the height limits, the mark is centred horizontally.
    box = TavrixMark::fittedBox({0, 0, 90, 10});
    EXPECT_DOUBLE_EQ(box.height, 10);
    EXPECT_DOUBLE_EQ(box.width, 90.0 * 10 / 52);
    EXPECT_DOUBLE_EQ(box.x, (90 - box.width) / 2);
    // The visible box lands on the fitted box: design (5, 28) maps to its top left.
    auto glyph = TavrixMark::glyph({0, 0, 90, 52});
    EXPECT_DOUBLE_EQ(glyph.start.x, 3 - 5);
    EXPECT_DOUBLE_EQ(glyph.start.y, 74 - 28);
}

TEST(TavrixMark, logoStrokeAndRect) {
    EXPECT_DOUBLE_EQ(TavrixMark::logoStrokeWidth(10), 1.2);
    EXPECT_DOUBLE_EQ(TavrixMark::logoStrokeWidth(100), 7.2);
    Rect r = TavrixMark::logoWaveRect(90, 90);
    EXPECT_DOUBLE_EQ(r.x, -5);
    EXPECT_DOUBLE_EQ(r.width, 100);
}

TEST(TavrixMark, menuBarImagesAreTwentyBySixteenPointsAndKeepClearOfTheDot) {
    for (qreal dpr : {1.0, 2.0}) {
        QImage plain = menuBarImage(dpr);
        QImage dotted = menuBarImageWithDot(dpr);
        for (const QImage* image : {&plain, &dotted}) {
            EXPECT_EQ(image->deviceIndependentSize(), QSizeF(20, 16));
            EXPECT_EQ(image->size(), QSize(qRound(20 * dpr), qRound(16 * dpr)));
            // Template: only black, varying in opacity.
            for (int y = 0; y < image->height(); ++y) {
                for (int x = 0; x < image->width(); ++x) {
                    QColor c = image->pixelColor(x, y);
                    if (c.alpha() > 0) {
                        ASSERT_EQ(c.red() + c.green() + c.blue(), 0);
                    }
                }
            }
        }
        // The dot's centre is solid; the ring of the gap around the dot holds nothing of the mark.
        QPointF centre(14 + 2.75, 0.5 + 2.75);
        EXPECT_EQ(dotted.pixelColor(int(centre.x() * dpr), int(centre.y() * dpr)).alpha(), 255);
        EXPECT_EQ(plain.pixelColor(int(centre.x() * dpr), int(centre.y() * dpr)).alpha(), 0);
        int inGap = 0;
        for (int y = 0; y < dotted.height(); ++y)
            for (int x = 0; x < dotted.width(); ++x) {
                double d = std::hypot((x + 0.5) / dpr - centre.x(), (y + 0.5) / dpr - centre.y());
                if (d > 2.75 + 0.6 && d < 2.75 + 1.4 - 0.6 && dotted.pixelColor(x, y).alpha() > 0) ++inGap;
            }
        EXPECT_EQ(inGap, 0);
    }
}
