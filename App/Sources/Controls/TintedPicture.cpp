/*
 * Renders an SVG into an offscreen image, recolours it there and draws the image. The SVG is
 * loaded again at each paint. A setter that changes a value emits changed(), which the constructor
 * ties to update().
 */
#include "Controls/TintedPicture.hpp"

#include <QPainter>
#include <QQuickWindow>
#include <QSvgRenderer>

#include <cmath>

namespace tavrix::app {

// TintedPicture

TintedPicture::TintedPicture(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &TintedPicture::changed, this, [this] { update(); });
}

void TintedPicture::setSource(const QString& source) {
    if (source == source_) return;
    source_ = source;
    emit changed();
}

void TintedPicture::setColor(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    emit changed();
}

void TintedPicture::paint(QPainter* painter) {
    if (source_.isEmpty()) return;
    // QSvgRenderer takes a file name, not a URL: "qrc:/a.svg" becomes the resource path ":/a.svg".
    QString path = source_.startsWith(QLatin1String("qrc:")) ? source_.mid(3) : source_;
    QSvgRenderer renderer(path);
    if (!renderer.isValid() || width() <= 0 || height() <= 0) return;
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    QImage image(QSize(std::lround(width() * dpr), std::lround(height() * dpr)), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        renderer.render(&p, QRectF(0, 0, width(), height()));
        // SourceIn replaces the colours drawn so far and keeps their alpha, so only the SVG's
        // shape counts. It needs the separate image: on `painter` the fill would also take in what
        // is already painted there.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(QRectF(0, 0, width(), height()), color_);
    }
    painter->drawImage(QRectF(0, 0, width(), height()), image);
}

} // namespace tavrix::app
