/*
 * Paints the blurred shadow in software and keeps the result as an image. A setter that changes a
 * value empties the cache key and asks for a repaint; paint() then draws the shape's coverage,
 * blurs it, colours it and stores it, while later paints at the same pixel size only draw the
 * stored image. The work is done in device pixels, so the blur radius grows with the window's
 * pixel ratio.
 */
#include "Controls/SoftShadow.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tavrix::app {

namespace {

/// One box blur pass over the alpha values, along rows (`horizontal`) or columns.
void boxBlur(std::vector<float>& alpha, int width, int height, int radius, bool horizontal) {
    if (radius < 1) return;
    const int lines = horizontal ? height : width;
    const int length = horizontal ? width : height;
    std::vector<float> line(static_cast<std::size_t>(length));
    auto at = [&](int l, int i) -> float& {
        return horizontal ? alpha[static_cast<std::size_t>(l * width + i)]
                          : alpha[static_cast<std::size_t>(i * width + l)];
    };
    // Divides by the whole window even at the ends, so pixels outside the image count as
    // transparent: with radius 1, a line of 1, 1, 1 becomes 2/3, 1, 2/3.
    const float scale = 1.0f / static_cast<float>(2 * radius + 1);
    for (int l = 0; l < lines; ++l) {
        float sum = 0;
        for (int i = -radius; i <= radius; ++i)
            sum += (i >= 0 && i < length) ? at(l, i) : 0.0f;
        for (int i = 0; i < length; ++i) {
            line[static_cast<std::size_t>(i)] = sum * scale;
            // The window slides by one pixel: the value it leaves is subtracted and the one it
            // reaches is added, so the cost per pixel does not grow with the radius.
            const int out = i - radius;
            const int in = i + radius + 1;
            if (out >= 0) sum -= at(l, out);
            if (in < length) sum += at(l, in);
        }
        // Written back only after the whole line: the sliding sum still subtracts the original
        // values behind the current pixel.
        for (int i = 0; i < length; ++i)
            at(l, i) = line[static_cast<std::size_t>(i)];
    }
}

} // namespace

SoftShadow::SoftShadow(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void SoftShadow::set(double& field, double value) {
    if (field == value) return;
    field = value;
    // A default QSize is invalid and never equals the non-empty size paint() compares it with, so
    // the next paint rebuilds the image.
    cacheSize_ = {};
    emit changed();
    update();
}

void SoftShadow::setColor(const QColor& color) {
    if (color_ == color) return;
    color_ = color;
    cacheSize_ = {};
    emit changed();
    update();
}

void SoftShadow::setBlur(double blur) {
    set(blur_, blur);
}

void SoftShadow::setMargin(double margin) {
    set(margin_, margin);
}

void SoftShadow::setShapeRadius(double radius) {
    set(shapeRadius_, radius);
}

void SoftShadow::paint(QPainter* painter) {
    const double ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSize pixels(qCeil(width() * ratio), qCeil(height() * ratio));
    if (pixels.isEmpty()) return;
    if (cacheSize_ != pixels) {
        // The shape's coverage, blurred by three box passes (close to a Gaussian of sigma blur / 2).
        QImage shape(pixels, QImage::Format_Alpha8);
        shape.fill(0);
        {
            QPainter p(&shape);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(ratio, ratio);
            QPainterPath path;
            const QRectF rect(margin_, margin_, width() - 2 * margin_, height() - 2 * margin_);
            path.addRoundedRect(rect, shapeRadius_, shapeRadius_);
            p.fillPath(path, Qt::black);
        }
        const int w = pixels.width();
        const int h = pixels.height();
        std::vector<float> alpha(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        for (int y = 0; y < h; ++y) {
            const uchar* row = shape.constScanLine(y);
            for (int x = 0; x < w; ++x)
                alpha[static_cast<std::size_t>(y * w + x)] = row[x] / 255.0f;
        }
        const double sigma = blur_ * ratio / 2;
        // Blur 10 at ratio 1 gives sigma 5 and sqrt(101) / 2 - 0.5 = 4.52, so radius 5, a window
        // of 11 pixels. Blur 0 gives radius 0, and boxBlur() returns at once.
        const int box = std::max(0, static_cast<int>(std::lround(std::sqrt(12 * sigma * sigma / 3 + 1) / 2 - 0.5)));
        for (int pass = 0; pass < 3; ++pass) {
            boxBlur(alpha, w, h, box, true);
            boxBlur(alpha, w, h, box, false);
        }
        cache_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        const float a = static_cast<float>(color_.alphaF());
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<QRgb*>(cache_.scanLine(y));
            for (int x = 0; x < w; ++x) {
                // Rounding in the running sum can leave a value slightly outside 0…1; the clamp
                // keeps alpha8 a valid alpha.
                const float cover = std::clamp(alpha[static_cast<std::size_t>(y * w + x)], 0.0f, 1.0f) * a;
                const int alpha8 = qRound(cover * 255);
                row[x] = qPremultiply(qRgba(color_.red(), color_.green(), color_.blue(), alpha8));
            }
        }
        cache_.setDevicePixelRatio(ratio);
        cacheSize_ = pixels;
    }
    painter->drawImage(QPointF(0, 0), cache_);
}

} // namespace tavrix::app
