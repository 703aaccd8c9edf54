#include "Tray/MainItem.hpp"

#include "MarkImages.hpp"

#include <QPainter>

namespace tavrix::app {

namespace {

/// The mark tinted in `ink`, centred in the tray's square.
QImage inSquare(const QImage& picture, const QColor& ink) {
    QImage square(QSize(44, 44), QImage::Format_ARGB32_Premultiplied);
    square.setDevicePixelRatio(2);
    square.fill(Qt::transparent);
    QPainter p(&square);
    const QSizeF size = picture.deviceIndependentSize();
    p.drawImage(QPointF((SquareIcon::kSide - size.width()) / 2, (SquareIcon::kSide - size.height()) / 2), picture);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(QRectF(0, 0, SquareIcon::kSide, SquareIcon::kSide), ink);
    p.end();
    return square;
}

} // namespace

TrayItemLook MainItem::look(const std::optional<Strain>& strain, const SettingsStore& settings, bool updateReady,
                            const QColor& ink) {
    if (strain && MenuBarItems::isCompact(settings) && settings.boolean("warnUnderStrain", true)) {
        return {SquareIcon::strain(strain->value), QString::fromStdString("Under strain: " + strain->text)};
    }
    if (updateReady) return {inSquare(menuBarImageWithDot(2), ink), QStringLiteral("Tavrix, update ready")};
    return {inSquare(menuBarImage(2), ink), QStringLiteral("Tavrix")};
}

} // namespace tavrix::app
