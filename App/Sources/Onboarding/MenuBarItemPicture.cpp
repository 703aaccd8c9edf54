/*
 * Keeps a ready-made image of one menu-bar item and draws it centred in a Qt Quick item. A changed
 * property or a monitor signal leads to refresh(), which stores the result of picture(), sets the
 * implicit size from it and asks for a repaint. paint() uses only the stored image, or the
 * metric's title while there is none, so a change that skips refresh() does not show.
 */
#include "Onboarding/MenuBarItemPicture.hpp"

#include "MarkImages.hpp"
#include "Monitor.hpp"
#include "TrayPictures/MenuBarRenderer.hpp"
#include "ViewContext.hpp"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

namespace tavrix::app {

MenuBarItemPicture::MenuBarItemPicture(QQuickItem* parent) : QQuickPaintedItem(parent) {
    refresh();
}

void MenuBarItemPicture::setMonitor(Monitor* monitor) {
    if (monitor_ == monitor) return;
    // Without this the former monitor would go on triggering refreshes.
    if (monitor_) disconnect(monitor_, nullptr, this, nullptr);
    monitor_ = monitor;
    if (monitor_) {
        connect(monitor_, &Monitor::menuBarChanged, this, &MenuBarItemPicture::refresh);
        connect(monitor_, &Monitor::snapshotChanged, this, [this] {
            // picture() prefers the menu-bar copy, so a new sample matters only while there is no
            // copy; after that menuBarChanged drives the refresh.
            if (monitor_ && !monitor_->menuBarSnapshot()) refresh();
        });
    }
    // Refreshed before the signal, so a handler of changed already finds the new implicit size.
    refresh();
    emit changed();
}

void MenuBarItemPicture::setMetric(const QString& metric) {
    if (metric_ == metric) return;
    metric_ = metric;
    refresh();
    emit changed();
}

void MenuBarItemPicture::setMode(const QString& mode) {
    if (mode_ == mode) return;
    mode_ = mode;
    refresh();
    emit changed();
}

void MenuBarItemPicture::setLabels(bool labels) {
    if (labels_ == labels) return;
    labels_ = labels;
    refresh();
    emit changed();
}

void MenuBarItemPicture::setColor(const QColor& color) {
    if (color_ == color) return;
    color_ = color;
    refresh();
    emit changed();
}

QImage MenuBarItemPicture::picture() const {
    auto metric = Metric::fromRawValue(metric_.toStdString());
    if (!metric) {
        QImage mark = menuBarImage(2);
        QPainter p(&mark);
        // SourceIn keeps the alpha of the mark and takes the colour from the fill: transparent
        // pixels stay transparent.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(mark.rect(), color_);
        return mark;
    }
    const LiveSnapshot* snapshot = nullptr;
    if (monitor_) snapshot = monitor_->menuBarSnapshot() ? monitor_->menuBarSnapshot() : monitor_->snapshot();
    if (!snapshot) return {};
    // An unknown mode name is drawn as the plain value.
    const MenuBarItemMode mode = menuBarItemMode(mode_.toStdString()).value_or(MenuBarItemMode::value);
    // Static because the image call takes a reference to it when the metric has no history yet.
    static const std::vector<GraphPoint> none;
    // monitor_ cannot be null here: a snapshot can only have come from it.
    const auto& series = monitor_->menuBarHistory();
    auto it = series.find(*metric);
    return MenuBarRenderer::image(*metric, mode, *snapshot, it == series.end() ? none : it->second, labels_,
                                  ViewContext::units(), 2, color_);
}

void MenuBarItemPicture::refresh() {
    image_ = picture();
    if (!image_.isNull()) {
        // Size in layout units, not pixels: an image of 80 by 36 pixels with a device pixel ratio
        // of 2 asks for 40 by 18.
        const QSizeF size = image_.deviceIndependentSize();
        setImplicitSize(size.width(), size.height());
    } else {
        // Before the first sample: the metric's title in 11 points, semibold.
        QFont font;
        font.setPixelSize(11);
        font.setWeight(QFont::DemiBold);
        auto metric = Metric::fromRawValue(metric_.toStdString());
        const QString title = metric ? qt(metric->title()) : QString();
        // Rounded up so that a fractional text width is not cut. The font must match the one in
        // paint(), or the title no longer fits its item.
        setImplicitSize(std::ceil(QFontMetricsF(font).horizontalAdvance(title)), 18);
    }
    update();
}

void MenuBarItemPicture::paint(QPainter* painter) {
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    if (!image_.isNull()) {
        const QSizeF size = image_.deviceIndependentSize();
        painter->drawImage(
            QRectF((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height()), image_);
        return;
    }
    auto metric = Metric::fromRawValue(metric_.toStdString());
    if (!metric) return;
    QFont font;
    font.setPixelSize(11);
    font.setWeight(QFont::DemiBold);
    painter->setFont(font);
    painter->setPen(color_);
    painter->drawText(QRectF(0, 0, width(), height()), Qt::AlignCenter, qt(metric->title()));
}

} // namespace tavrix::app
