/*
 * Draws the mark as a menu-bar picture, with or without a dot, and as the logo tile used for the
 * app icon. The geometry comes from TavrixMark in points; markPath turns it into a painter path
 * that both kinds of drawing share. Menu-bar pictures start from a blank image whose device pixel
 * ratio lets the code paint in points, while the logo is painted into a rectangle the caller
 * chooses.
 */
#include "MarkImages.hpp"

#include "QtColors.hpp"
#include "TavrixKit/Platform/DesktopId.hpp"
#include "Vocabulary/Palette.hpp"

#include <QPainter>
#include <QPainterPathStroker>
#include <QPixmap>

namespace tavrix::app {

namespace {

QRectF toQRect(const Rect& r) {
    return {r.x, r.y, r.width, r.height};
}

QPointF toQPoint(const Point& p) {
    return {p.x, p.y};
}

QPen markPen(const QColor& color, qreal width) {
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// The size is rounded to whole pixels: 20 × 16 points at a ratio of 1.5 give 30 × 24 pixels.
QImage blankImage(qreal dpr) {
    QImage image(qRound(TavrixMark::kMenuBarWidth * dpr), qRound(TavrixMark::kMenuBarHeight * dpr),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    return image;
}

void strokeFittedMark(QPainter& painter, const Rect& r) {
    // Cuts off stroke and caps that reach past the fitted box. Intersecting keeps a clip the
    // caller has already set, which menuBarImageWithDot needs for the gap around its dot.
    painter.setClipRect(toQRect(TavrixMark::fittedBox(r)), Qt::IntersectClip);
    painter.setPen(markPen(Qt::black, TavrixMark::kMenuBarStroke));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(markPath(TavrixMark::glyph(r)));
}

} // namespace

QPainterPath markPath(const TavrixMark::Wave& wave) {
    QPainterPath path(toQPoint(wave.start));
    // Each curve begins where the one before ended, so their order matters.
    for (const auto& c : wave.curves)
        path.cubicTo(toQPoint(c.control1), toQPoint(c.control2), toQPoint(c.end));
    return path;
}

QImage menuBarImage(qreal dpr) {
    QImage image = blankImage(dpr);
    QPainter painter(&image);
    // Painting cannot start on a null image, for example when the ratio rounds the size to zero.
    if (!painter.isActive()) return image;
    painter.setRenderHint(QPainter::Antialiasing);
    strokeFittedMark(painter, {0, 0, TavrixMark::kMenuBarWidth, TavrixMark::kMenuBarHeight});
    return image;
}

QImage menuBarImageWithDot(qreal dpr) {
    QImage image = blankImage(dpr);
    QPainter painter(&image);
    if (!painter.isActive()) return image;
    painter.setRenderHint(QPainter::Antialiasing);
    const Rect r{0, 0, TavrixMark::kMenuBarWidth, TavrixMark::kMenuBarHeight};
    const QRectF dot = toQRect(TavrixMark::kMenuBarDot);
    const qreal gap = TavrixMark::kMenuBarDotGap;

    painter.save();
    QPainterPath clear;
    // With odd-even filling, the grown ellipse inside the rectangle counts as a hole, so the mark
    // is left out around the dot.
    clear.setFillRule(Qt::OddEvenFill);
    clear.addRect(toQRect(r));
    clear.addEllipse(dot.adjusted(-gap, -gap, gap, gap));
    painter.setClipPath(clear);
    strokeFittedMark(painter, r);
    // The clip must go before the dot is drawn, because the dot lies wholly inside the hole.
    painter.restore();

    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawEllipse(dot);
    return image;
}

void paintLogo(QPainter& painter, const QRectF& rect, bool dark) {
    const qreal w = rect.width();
    const qreal h = rect.height();
    const qreal radius = 0.233 * w;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.topLeft());
    QPainterPath tile;
    tile.addRoundedRect(QRectF(0, 0, w, h), radius, radius);
    painter.fillPath(tile, resolved(Palette::logoTile, dark));
    if (!dark) {
        // The hairline stays inside the tile.
        QPainterPath outline;
        // A pen of width 1 centred half a unit inside the edge covers 0 to 1, and the smaller
        // radius keeps the corners parallel to the tile's.
        outline.addRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), radius - 0.5, radius - 0.5);
        painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.1f), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(outline);
    }
    // The stroke's outline cut to the tile (rather than a clip, which an SVG painter does not keep).
    QPainterPathStroker stroker;
    stroker.setWidth(TavrixMark::logoStrokeWidth(w));
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::MiterJoin);
    stroker.setMiterLimit(10);
    const QPainterPath stroke = stroker.createStroke(markPath(TavrixMark::wave(TavrixMark::logoWaveRect(w, h))));
    // The wave runs past both sides of the tile, so its outline is merged into one area and cut to
    // the tile, rounded corners included.
    painter.fillPath(stroke.simplified().intersected(tile), resolved(Palette::logoStroke, dark));
    painter.restore();
}

// Each drawn size leaves a margin of a sixteenth on every side: 64 pixels give an inset of 4 and a
// logo of 56.
QIcon appIcon() {
    const QString id =
        QString::fromLatin1(platform::desktopId.data(), static_cast<qsizetype>(platform::desktopId.size()));
    if (QIcon::hasThemeIcon(id)) return QIcon::fromTheme(id);
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        const qreal inset = size / 16.0;
        paintLogo(painter, QRectF(inset, inset, size - 2 * inset, size - 2 * inset), false);
        // Painting has to be finished before the image is converted to a pixmap.
        painter.end();
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

} // namespace tavrix::app
