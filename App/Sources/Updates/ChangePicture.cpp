/*
 * Paints one picture, clipped to a rounded frame, over a backdrop colour. Setters ignore an
 * unchanged value; otherwise they store it, emit the shared signal and request a repaint, which
 * runs paint(). The picture is decoded once in setSource(), not on each repaint.
 */
#include "Updates/ChangePicture.hpp"

#include <QPainter>
#include <QPainterPath>

namespace tavrix::app {

ChangePicture::ChangePicture(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void ChangePicture::setSource(const QUrl& source) {
    if (source_ == source) return;
    source_ = source;
    // Pictures come from the changelog's folder: the resources, or a folder the tests name.
    const QString path =
        source.scheme() == QLatin1String("qrc") ? QLatin1Char(':') + source.path() : source.toLocalFile();
    // An empty path or a file that fails to load leaves a null image, for which paint() shows just
    // the backdrop.
    picture_ = path.isEmpty() ? QImage() : QImage(path);
    emit changed();
    update();
}

void ChangePicture::setBackdrop(const QColor& color) {
    if (backdrop_ == color) return;
    backdrop_ = color;
    emit changed();
    update();
}

void ChangePicture::setRadius(double radius) {
    if (radius_ == radius) return;
    radius_ = radius;
    emit changed();
    update();
}

void ChangePicture::paint(QPainter* painter) {
    const QRectF frame(0, 0, width(), height());
    if (frame.isEmpty()) return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath shape;
    shape.addRoundedRect(frame, radius_, radius_);
    painter->fillPath(shape, backdrop_);
    if (picture_.isNull() || picture_.width() <= 0 || picture_.height() <= 0) return;
    painter->setClipPath(shape);
    const double w = picture_.width();
    const double h = picture_.height();
    if (w < h) {
        // A 100 × 200 picture in a 50 × 60 frame is drawn 50 × 100, and the clip hides the lower
        // 40.
        const double scale = frame.width() / w;
        painter->drawImage(QRectF(0, 0, frame.width(), h * scale), picture_);
    } else {
        // The smaller scale fits both sides: 200 × 100 in a 100 × 100 frame becomes 100 × 50,
        // starting at y 25.
        const double scale = std::min(frame.width() / w, frame.height() / h);
        const QSizeF size(w * scale, h * scale);
        painter->drawImage(
            QRectF(QPointF((frame.width() - size.width()) / 2, (frame.height() - size.height()) / 2), size), picture_);
    }
}

} // namespace tavrix::app
