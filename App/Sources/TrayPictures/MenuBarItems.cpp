#include "TrayPictures/MenuBarItems.hpp"

#include "Vocabulary/Symbols.hpp"

#include "TavrixKit/Support/Units.hpp"
#include "Vocabulary/NumberText.hpp"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <initializer_list>
#include <iterator>

#include <cmath>

namespace tavrix::app {

std::vector<MenuBarItemId> MenuBarItemId::all() {
    std::vector<MenuBarItemId> items{{Kind::sound, Metric::cpu}, {Kind::bluetooth, Metric::cpu}};
    for (Metric m : {Metric::power, Metric::disk, Metric::gpu, Metric::temperature, Metric::network, Metric::memory,
                     Metric::cpu}) {
        items.push_back({Kind::metric, m});
    }
    items.push_back({Kind::main, Metric::cpu});
    return items;
}

std::string MenuBarItemId::name() const {
    switch (kind) {
    case Kind::sound:
        return "sound";
    case Kind::bluetooth:
        return "bluetooth";
    case Kind::main:
        return "main";
    case Kind::metric:
        return std::string(metric.rawValue());
    }
    return "main";
}

namespace MenuBarItems {

bool isCompact(const SettingsStore& settings) {
    return settings.text("menuBarStyle", "detailed") == "compact";
}

MenuBarItemMode mode(Metric metric, const SettingsStore& settings) {
    if (auto m = menuBarItemMode(settings.text("menuBarMode." + std::string(metric.rawValue()), ""))) return *m;
    return metric == Metric::cpu ? MenuBarItemMode::both : MenuBarItemMode::value;
}

bool isInMenuBarByDefault(Metric metric) {
    return metric == Metric::cpu || metric == Metric::memory || metric == Metric::network ||
           metric == Metric::temperature;
}

const std::array<Metric, 7>& menuBarOrder() {
    static const std::array<Metric, 7> order{Metric::cpu, Metric::memory, Metric::network, Metric::temperature,
                                             Metric::gpu, Metric::disk,   Metric::power};
    return order;
}

Section section(Metric metric) {
    switch (metric) {
    case Metric::cpu:
    case Metric::temperature:
        return Section::cpu;
    case Metric::memory:
        return Section::memory;
    case Metric::gpu:
        return Section::gpu;
    case Metric::power:
        return Section::power;
    case Metric::disk:
        return Section::disk;
    case Metric::network:
        return Section::network;
    }
    return Section::cpu;
}

bool present(const MenuBarItemId& item, const SettingsStore& settings) {
    switch (item.kind) {
    case MenuBarItemId::Kind::main:
        return true;
    case MenuBarItemId::Kind::sound:
        return settings.boolean("menuBar.sound", true);
    case MenuBarItemId::Kind::bluetooth:
        return !isCompact(settings) && settings.boolean("menuBar.bluetooth", false);
    case MenuBarItemId::Kind::metric:
        return !isCompact(settings) &&
               settings.boolean("menuBar." + std::string(item.metric.rawValue()), isInMenuBarByDefault(item.metric));
    }
    return false;
}

std::optional<LowestBattery> lowest(const std::optional<BluetoothSnapshot>& snapshot) {
    if (!snapshot) return std::nullopt;
    std::optional<LowestBattery> best;
    for (const auto& device : snapshot->connected) {
        auto battery = device.lowestBattery();
        if (!battery) continue;
        if (!best || battery->percent < best->percent) best = LowestBattery{device, battery->percent};
    }
    return best;
}

std::string bluetoothDescription(const std::optional<LowestBattery>& lowest) {
    if (!lowest) return "Bluetooth, nothing connected";
    return lowest->device.name + " battery " + std::to_string(lowest->percent) + " percent";
}

} // namespace MenuBarItems

namespace SquareIcon {

namespace {

// The figure's digits are drawn between these heights, squeezed sideways down to kMinSqueeze before they
// shrink; three digits still stand well over 9 px in the 22 px square.
constexpr double kFigureHeight = 12;
constexpr double kMinFigureHeight = 9.5;
constexpr double kMinSqueeze = 0.72;
constexpr double kUnitHeight = 6.2;
// Tray hosts may pack icons edge to edge (trayer does): a figure keeps 3 px clear on each side, so two
// neighbours' digits stand 6 px apart, four times the room between a number's own digits, and never read as
// one number ("87" beside "1.3" as "871.3").
constexpr double kInner = kSide - 6;

QImage canvas(qreal dpr) {
    QImage image(QSize(static_cast<int>(kSide * dpr), static_cast<int>(kSide * dpr)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    return image;
}

QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The pictures drawn lately, by what they show: the tray asks for every icon at each refresh and keeps the
// ones that did not change, so an unchanged figure is looked up, not drawn again (its text outline is the
// dearest part).
template <typename Draw> QImage remembered(const QString& key, Draw draw) {
    thread_local QHash<QString, QImage> drawn;
    if (auto it = drawn.constFind(key); it != drawn.constEnd()) return *it;
    if (drawn.size() >= 64) drawn.clear();
    QImage image = draw();
    drawn.insert(key, image);
    return image;
}

QString inkKey(const QColor& ink, qreal dpr) {
    return ink.name(QColor::HexArgb) + QLatin1Char('@') + QString::number(dpr);
}

// A bold outline of `text` with its baseline at 0 whose digits are one unit high.
QPainterPath outline(const QString& text) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setBold(true);
    f.setPixelSize(100);
    QPainterPath path;
    path.addText(0, 0, f, text);
    static const double digitHeight = [] {
        QFont g(QStringLiteral("DejaVu Sans"));
        g.setBold(true);
        g.setPixelSize(100);
        QPainterPath digits;
        digits.addText(0, 0, g, QStringLiteral("0123456789"));
        return digits.boundingRect().height();
    }();
    return QTransform::fromScale(1 / digitHeight, 1 / digitHeight).map(path);
}

// Fills `text` centred on `centreX` with its baseline at `baseline`: digits `height` high where the text fits
// `width` squeezed to no less than kMinSqueeze, else lower, but never under `minHeight`.
void drawLine(QPainter& p, const QString& text, double centreX, double baseline, double width, double height,
              double minHeight, const QColor& ink) {
    if (text.isEmpty()) return;
    const QPainterPath unit = outline(text);
    const QRectF box = unit.boundingRect();
    double squeeze = 1;
    if (box.width() * height > width) {
        squeeze = width / (box.width() * height);
        if (squeeze < kMinSqueeze) {
            height = std::max(minHeight, height * squeeze / kMinSqueeze);
            squeeze = std::min(1.0, width / (box.width() * height));
        }
    }
    QTransform t;
    t.translate(centreX - (box.left() + box.width() / 2) * height * squeeze, baseline);
    t.scale(height * squeeze, height);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawPath(t.map(unit));
}

// The strain badge's own edge parts it from its neighbours: its figure may come within 1.5 px of it.
constexpr double kBadgeInner = kSide - 3;

// A number over its unit, at most `width` wide; a figure without a unit stands in the middle.
void figure(QPainter& p, const QString& number, const QString& unit, const QColor& ink, double width = kInner) {
    if (unit.isEmpty()) {
        drawLine(p, number, kSide / 2, (kSide + kFigureHeight) / 2, width, kFigureHeight, kMinFigureHeight, ink);
        return;
    }
    drawLine(p, number, kSide / 2, 12.5, width, kFigureHeight, kMinFigureHeight, ink);
    drawLine(p, unit, kSide / 2, 21, width, kUnitHeight, 4, ink);
}

// At most three digits: one decimal below 10, none from 10 on.
std::string threeDigits(double v) {
    return v < 9.95 ? fixed(v, 1) : fixed(v, 0);
}

// `value` in the first of `units` (each `step` times the last) that keeps it under 1000.
std::pair<std::string, std::string> scaled(double value, std::initializer_list<const char*> units, double step) {
    auto unit = units.begin();
    while (value >= 999.5 && std::next(unit) != units.end()) {
        value /= step;
        ++unit;
    }
    return {threeDigits(value), *unit};
}

} // namespace

std::pair<std::string, std::string> figureLines(Metric metric, const LiveSnapshot& s, DisplayUnits units) {
    switch (metric) {
    case Metric::network: {
        const double kilo = units.networkBits ? 1000.0 : 1024.0;
        double v = (units.networkBits ? s.networkInPerSecond * 8 : s.networkInPerSecond) / kilo;
        if (v < 999.5) return {fixed(v, 0), "K↓"};
        auto [number, unit] = scaled(v / kilo, {"M", "G", "T"}, kilo);
        return {number, unit + "↓"};
    }
    case Metric::memory:
        if (!s.memory) return {kMissing, ""};
        return scaled(static_cast<double>(s.memory->used()) / kGiB, {"GB", "TB"}, 1024);
    case Metric::disk:
        if (!s.diskAvailable) return {kMissing, ""};
        return scaled(static_cast<double>(std::max<std::int64_t>(*s.diskAvailable, 0)) / 1e9, {"GB", "TB", "PB"}, 1000);
    case Metric::power:
        if (!s.battery && s.systemWatts) return scaled(std::max(*s.systemWatts, 0.0), {"W", "kW"}, 1000);
        break;
    default:
        break;
    }
    std::string text = MenuBarRenderer::valueText(metric, s, units);
    return splitFigure(text);
}

std::pair<std::string, std::string> splitFigure(const std::string& text) {
    // "86°C", "91%", "8.5 GB": the number, then the rest without the blank; a text without a number ("Hot",
    // "–") stays whole.
    std::size_t end = !text.empty() && text[0] == '-' ? 1 : 0;
    while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == '.'))
        ++end;
    if (end == 0 || (end == 1 && text[0] == '-')) {
        if (text.rfind(kMissing, 0) == 0) return {kMissing, text.substr(std::string_view(kMissing).size())};
        return {text, ""};
    }
    std::string unit = text.substr(end);
    if (!unit.empty() && unit.front() == ' ') unit.erase(0, 1);
    return {text.substr(0, end), unit};
}

QImage metric(Metric metric, MenuBarItemMode mode, const LiveSnapshot& snapshot, const std::vector<GraphPoint>& history,
              DisplayUnits units, const QColor& ink, qreal dpr) {
    if (mode != MenuBarItemMode::graph) {
        auto [number, unit] = figureLines(metric, snapshot, units);
        const QString n = qs(number), u = qs(unit);
        return remembered(QStringLiteral("figure|%1|%2|%3").arg(n, u, inkKey(ink, dpr)), [&] {
            QImage image = canvas(dpr);
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::TextAntialiasing);
            figure(p, n, u, ink);
            p.end();
            return image;
        });
    }
    QImage image = canvas(dpr);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const bool ring = metric == Metric::memory || metric == Metric::power || metric == Metric::disk;
    if (ring) {
        MenuBarRenderer::drawRing(p, MenuBarRenderer::ringFraction(metric, snapshot), QRectF(1, 1, 20, 20), kSide, ink);
    } else {
        MenuBarRenderer::drawSparkline(p, history, QRectF(0, 3, kSide, 16), kSide, ink);
    }
    p.end();
    return image;
}

QImage symbol(std::string_view symbolName, const QColor& ink, qreal dpr) {
    return remembered(QStringLiteral("symbol|%1|%2").arg(qs(symbolName), inkKey(ink, dpr)), [&] {
        QImage image = canvas(dpr);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        MenuBarRenderer::drawSymbol(p, symbolName, QRectF(2, 2, 18, 18), ink);
        p.end();
        return image;
    });
}

QImage strain(std::string_view value, qreal dpr) {
    return remembered(QStringLiteral("strain|%1|%2").arg(qs(value)).arg(dpr), [&] {
        QImage image = canvas(dpr);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(MenuBarRenderer::strainColor());
        p.drawRoundedRect(QRectF(0, 0, kSide, kSide), 5, 5);
        auto [number, unit] = splitFigure(std::string(value));
        figure(p, qs(number), qs(unit), Qt::white, kBadgeInner);
        p.end();
        return image;
    });
}

QImage device(std::string_view symbolName, std::int64_t percent, const QColor& ink, qreal dpr) {
    return remembered(QStringLiteral("device|%1|%2|%3").arg(qs(symbolName)).arg(percent).arg(inkKey(ink, dpr)), [&] {
        QImage image = canvas(dpr);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        // The symbol says what the number is; the percent sign gives its room to the digits.
        MenuBarRenderer::drawSymbol(p, symbolName, QRectF(6, 0, 10, 10), ink);
        drawLine(p, QString::number(percent), kSide / 2, 21.5, kInner, kMinFigureHeight, kMinFigureHeight, ink);
        p.end();
        return image;
    });
}

} // namespace SquareIcon

QColor trayInk(bool darkTray) {
    return darkTray ? QColor(Qt::white) : QColor(Qt::black);
}

} // namespace tavrix::app
