#include "Tray/MainItem.hpp"

#include "MarkImages.hpp"

#include <QPainter>

#include <map>
#include <utility>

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
    // The mark is drawn once per ink: the tray asks for it again at every refresh.
    thread_local std::map<std::pair<bool, QRgb>, QImage> drawn;
    QImage& picture = drawn[{updateReady, ink.rgba()}];
    if (picture.isNull()) picture = inSquare(updateReady ? menuBarImageWithDot(2) : menuBarImage(2), ink);
    if (updateReady) return {picture, QStringLiteral("Tavrix, update ready")};
    return {picture, QStringLiteral("Tavrix")};
}

} // namespace tavrix::app
