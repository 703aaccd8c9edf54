/*
 * Paints a strip of tray items from the settings and the monitor's present values. A static step
 * first decides which items appear and in what order, without drawing; paint then turns each into
 * a picture or text, measures it, and places the row from the trailing edge backwards. Property
 * setters and the signals of the settings and the monitor only ask for a repaint, and paint reads
 * everything afresh. With no shared settings model nothing is drawn.
 */
#include "Settings/MenuBarPreview.hpp"

#include "MarkImages.hpp"
#include "Monitor.hpp"
#include "SettingsModel.hpp"
#include "TavrixKit/Settings/SettingsStore.hpp"
#include "TrayPictures/MenuBarItems.hpp"
#include "TrayPictures/MenuBarRenderer.hpp"
#include "ViewContext.hpp"
#include "Vocabulary/DeviceKind.hpp"
#include "Vocabulary/Symbols.hpp"

#include <QDateTime>
#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QQuickWindow>
#include <QRegularExpression>

namespace tavrix::app {

namespace {

// A stored bool wins. An absent key or a value of another type falls to the metric's own default,
// so the fallback passed to the read is never used as the answer.
bool metricOn(const SettingsStore& settings, Metric metric) {
    auto read = settings.readBool("menuBar." + std::string(metric.rawValue()), false);
    if (read.found == SettingsStore::Found::match) return read.value;
    return MenuBarItems::isInMenuBarByDefault(metric);
}

/// A picture drawn in `ink` where it is opaque (a template image).
QImage tinted(const QImage& picture, const QColor& ink) {
    // The conversion guarantees an alpha channel for the next step and leaves the caller's picture
    // as it was.
    QImage out = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&out);
    // SourceIn keeps the picture's alpha and takes the colour from the fill, so clear pixels stay
    // clear and soft edges stay soft.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(out.rect(), ink);
    return out;
}

} // namespace

// Compact drops the metrics and Bluetooth but keeps sound and the clock. With strain, compact on
// and the sound and warning settings absent, the list is strainBadge, sound, clock.
std::vector<MenuBarPreview::Item> MenuBarPreview::items(const SettingsStore& settings, bool compact,
                                                        std::optional<Metric> strained, bool hasSnapshot) {
    std::vector<Item> list;
    const bool warn = settings.boolean("warnUnderStrain", true);
    // The badge replaces the mark only when compact, the warning setting and a strained metric all
    // hold.
    list.push_back({compact && warn && strained ? Item::Kind::strainBadge : Item::Kind::mark, std::nullopt});
    if (!compact && hasSnapshot) {
        for (Metric metric : MenuBarItems::menuBarOrder()) {
            if (!metricOn(settings, metric)) continue;
            const bool badge = strained && static_cast<Metric::Kind>(*strained) == static_cast<Metric::Kind>(metric);
            list.push_back({badge ? Item::Kind::metricStrain : Item::Kind::metric, metric});
        }
    }
    if (!compact && settings.boolean("menuBar.bluetooth", false)) list.push_back({Item::Kind::bluetooth, std::nullopt});
    if (settings.boolean("menuBar.sound", true)) list.push_back({Item::Kind::sound, std::nullopt});
    list.push_back({Item::Kind::clock, std::nullopt});
    return list;
}

MenuBarPreview::MenuBarPreview(QQuickItem* parent) : QQuickPaintedItem(parent) {
    // Items are laid out towards the leading edge and may pass it, so clipping keeps them from
    // being painted outside the strip.
    setClip(true);
    setImplicitHeight(30);
    if (SettingsModel* settings = SettingsModel::shared())
        connect(settings, &SettingsModel::changed, this, [this] { update(); });
}

void MenuBarPreview::setMonitor(Monitor* monitor) {
    if (monitor_ == monitor) return;
    // Stops the former monitor from causing repaints here once it has been replaced.
    if (monitor_) disconnect(monitor_, nullptr, this, nullptr);
    monitor_ = monitor;
    if (monitor_) {
        for (auto signal : {&Monitor::menuBarChanged, &Monitor::strainChanged, &Monitor::soundSymbolChanged,
                            &Monitor::bluetoothChanged})
            connect(monitor_, signal, this, [this] { update(); });
    }
    emit monitorChanged();
    update();
}

void MenuBarPreview::setCompact(bool compact) {
    if (compact_ == compact) return;
    compact_ = compact;
    emit compactChanged();
    update();
}

void MenuBarPreview::setInk(QColor ink) {
    if (ink_ == ink) return;
    ink_ = ink;
    emit inkChanged();
    update();
}

void MenuBarPreview::paint(QPainter* painter) {
    SettingsModel* model = SettingsModel::shared();
    if (!model) return;
    const SettingsStore& settings = model->store();
    // Outside a window there is no ratio to ask for, so pictures are made at 2.
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 2;
    const LiveSnapshot* snapshot = monitor_ ? monitor_->menuBarSnapshot() : nullptr;
    std::optional<Metric> strained;
    std::string strainText;
    if (monitor_ && monitor_->strain()) {
        strained = monitor_->strain()->metric;
        strainText = monitor_->strain()->text;
    }
    const DisplayUnits units = ViewContext::units();

    QFont font = painter->font();
    font.setPixelSize(12);
    font.setWeight(QFont::Medium);
    QFont icons(qt(Symbols::kFontFamily));
    icons.setPixelSize(16);

    // Each item as a picture or a text, measured, then laid out from the trailing edge.
    struct Drawn {
        QImage image;
        QString text;
        QFont font;
        QColor color;
        qreal width = 0;
        QString glyph; ///< a symbol before the text
        QFont glyphFont;
        qreal glyphWidth = 0;
    };
    std::vector<Drawn> drawn;
    // Metric items are listed only when a snapshot exists, and a snapshot comes only from a
    // monitor. The metric case below relies on this when it uses both pointers without a test.
    for (const Item& item : items(settings, compact_, strained, snapshot != nullptr)) {
        Drawn d;
        switch (item.kind) {
        case Item::Kind::mark:
            d.image = tinted(menuBarImage(dpr), ink_);
            break;
        case Item::Kind::strainBadge:
        case Item::Kind::metricStrain:
            d.image = MenuBarRenderer::strainImage(strainText, dpr);
            break;
        case Item::Kind::metric: {
            // Static because the conditional below needs an object of the same type as the stored
            // series; a metric with no history is drawn with this empty one.
            static const std::vector<GraphPoint> none;
            const auto& series = monitor_->menuBarHistory();
            auto it = series.find(*item.metric);
            d.image = MenuBarRenderer::image(*item.metric, MenuBarItems::mode(*item.metric, settings), *snapshot,
                                             it == series.end() ? none : it->second,
                                             MenuBarRenderer::showsLabels(settings), units, dpr, ink_);
            break;
        }
        case Item::Kind::bluetooth: {
            const BluetoothLabel label = bluetoothLabel(monitor_ ? monitor_->bluetooth() : std::nullopt);
            d.glyph = qt(Symbols::glyph(label.symbol).source);
            d.glyphFont = icons;
            d.text = qt(label.percent);
            d.font = font;
            d.color = ink_;
            break;
        }
        case Item::Kind::sound: {
            const std::string symbol = monitor_ ? monitor_->soundSymbol() : std::string("speaker.wave.2.fill");
            d.text = qt(Symbols::glyph(symbol).source);
            d.font = icons;
            d.color = ink_;
            break;
        }
        case Item::Kind::clock: {
            const QLocale locale = QLocale::system();
            const QDateTime now = QDateTime::currentDateTime();
            d.text = locale.toString(now.date(), dateFormat(locale)) + QStringLiteral("  ") +
                     locale.toString(now.time(), QLocale::ShortFormat);
            d.font = font;
            d.color = ink_;
            // This replaces the ink's own alpha rather than scaling it.
            d.color.setAlphaF(0.6);
            break;
        }
        }
        // Pictures hold device pixels, so the width is divided by their ratio to match the font
        // measurements: 44 pixels at ratio 2 take 22 points.
        d.width = d.image.isNull() ? QFontMetricsF(d.font).horizontalAdvance(d.text)
                                   : d.image.width() / d.image.devicePixelRatio();
        if (!d.glyph.isEmpty()) {
            d.glyphWidth = QFontMetricsF(d.glyphFont).horizontalAdvance(d.glyph);
            // The gap of 3 counts only when text follows the symbol, so a Bluetooth symbol without
            // a percent takes just its own width.
            d.width += d.glyphWidth + (d.text.isEmpty() ? 0 : 3);
        }
        drawn.push_back(std::move(d));
    }
    // The strip keeps 12 points free at the trailing edge, the same distance as between items.
    qreal x = width() - 12;
    const qreal h = height();
    painter->setRenderHint(QPainter::Antialiasing);
    // Walking the list backwards puts its last item, the clock, at the trailing edge. When room
    // runs out, the first items are the ones cut. In a strip 200 wide a clock of 80 starts at 108,
    // and the next item ends at 96.
    for (auto it = drawn.rbegin(); it != drawn.rend(); ++it) {
        x -= it->width;
        if (!it->image.isNull()) {
            const qreal ih = it->image.height() / it->image.devicePixelRatio();
            painter->drawImage(QPointF(x, (h - ih) / 2), it->image);
        } else {
            qreal at = x;
            painter->setPen(it->color);
            if (!it->glyph.isEmpty()) {
                painter->setFont(it->glyphFont);
                painter->drawText(QRectF(at, 0, it->glyphWidth + 1, h), Qt::AlignVCenter | Qt::AlignLeft, it->glyph);
                at += it->glyphWidth + 3;
            }
            painter->setFont(it->font);
            // The right side of this box is the item's end plus 1, whether or not a symbol has
            // already moved the start along.
            painter->drawText(QRectF(at, 0, x + it->width + 1 - at, h), Qt::AlignVCenter | Qt::AlignLeft, it->text);
        }
        x -= 12;
    }
}

MenuBarPreview::BluetoothLabel MenuBarPreview::bluetoothLabel(const std::optional<BluetoothSnapshot>& bluetooth) {
    const auto lowest = MenuBarItems::lowest(bluetooth);
    if (!lowest) return {"dot.radiowaves.left.and.right", ""};
    return {DeviceKind::symbol(lowest->device), std::to_string(lowest->percent) + "%"};
}

QString MenuBarPreview::dateFormat(const QLocale& locale) {
    QString format = locale.dateFormat(QLocale::LongFormat);
    // The year goes with the separators around it and a quoted word that follows it ("'г'.").
    static const QRegularExpression year(QStringLiteral("[^dMy']*y+[^dMy']*('[^']*'\\.?)?"));
    // The year goes first, together with its separators: "dddd, MMMM d, yyyy" becomes "dddd, MMMM
    // d", and the two replacements below make it "ddd, MMM d".
    format.remove(year);
    format.replace(QStringLiteral("dddd"), QStringLiteral("ddd"));
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    // What stood between the month or day and the year may be left at an end.
    static const QRegularExpression ends(QStringLiteral("^[\\s,./-]+|[\\s,/-]+$"));
    // A full stop is stripped at the start but kept at the end, where it can belong to the day, as
    // in "d.".
    format.remove(ends);
    // A pattern with nothing left would show no date, so a fixed order stands in.
    return format.isEmpty() ? QStringLiteral("ddd d MMM") : format;
}

} // namespace tavrix::app
