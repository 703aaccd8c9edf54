/*
 * Decides which tray items are present and how a metric is shown, from the settings, and paints
 * the square icons. Each painter starts from a transparent canvas in logical units of kSide, draws
 * in the given ink or its own colours, and returns the finished image. Values are split into a
 * number and a unit by `figureLines`, and text is shrunk until it fits the square.
 */
#include "Shared/MenuBarItems.hpp"

#include "Shared/Symbols.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tavrix::app {

std::vector<MenuBarItemId> MenuBarItemId::all() {
    // The metric only matters for Kind::metric; the other kinds carry cpu as a filler, which
    // `name` ignores.
    std::vector<MenuBarItemId> items{{Kind::sound, Metric::cpu}, {Kind::bluetooth, Metric::cpu}};
    // The metrics run in the reverse of `menuBarOrder`, so a change to one order needs the same
    // change in the other.
    for (Metric m : {Metric::power, Metric::disk, Metric::gpu, Metric::temperature, Metric::network, Metric::memory,
                     Metric::cpu}) {
        items.push_back({Kind::metric, m});
    }
    items.push_back({Kind::main, Metric::cpu});
    return items;
}

std::string MenuBarItemId::name() const {
    switch (kind) {
    case Kind::sound: return "sound";
    case Kind::bluetooth: return "bluetooth";
    case Kind::main: return "main";
    case Kind::metric: return std::string(metric.rawValue());
    }
    return "main";
}

namespace MenuBarItems {

bool isCompact(const SettingsStore& settings) {
    return settings.text("menuBarStyle", "detailed") == "compact";
}

MenuBarItemMode mode(Metric metric, const SettingsStore& settings) {
    // An unset or unrecognised mode falls through to the default: both for the processor, the
    // value alone for the rest.
    if (auto m = menuBarItemMode(settings.text("menuBarMode." + std::string(metric.rawValue()), ""))) return *m;
    return metric == Metric::cpu ? MenuBarItemMode::both : MenuBarItemMode::value;
}

bool isInMenuBarByDefault(Metric metric) {
    // Applies only while the metric's own "menuBar." setting is unset; these are the first four of
    // `menuBarOrder`.
    return metric == Metric::cpu || metric == Metric::memory || metric == Metric::network ||
           metric == Metric::temperature;
}

const std::array<Metric, 7>& menuBarOrder() {
    static const std::array<Metric, 7> order{Metric::cpu,  Metric::memory, Metric::network, Metric::temperature,
                                             Metric::gpu,  Metric::disk,   Metric::power};
    return order;
}

Section section(Metric metric) {
    switch (metric) {
    case Metric::cpu:
    // Temperature has no section of its own and opens the processor's.
    case Metric::temperature: return Section::cpu;
    case Metric::memory: return Section::memory;
    case Metric::gpu: return Section::gpu;
    case Metric::power: return Section::power;
    case Metric::disk: return Section::disk;
    case Metric::network: return Section::network;
    }
    return Section::cpu;
}

// The compact style hides the metrics and Bluetooth whatever their settings say. Sound follows its
// own setting in both styles, and the main item can't be turned off, so one item is left in every
// case.
bool present(const MenuBarItemId& item, const SettingsStore& settings) {
    switch (item.kind) {
    case MenuBarItemId::Kind::main: return true;
    case MenuBarItemId::Kind::sound: return settings.boolean("menuBar.sound", true);
    case MenuBarItemId::Kind::bluetooth: return !isCompact(settings) && settings.boolean("menuBar.bluetooth", false);
    case MenuBarItemId::Kind::metric:
        return !isCompact(settings) && settings.boolean("menuBar." + std::string(item.metric.rawValue()),
                                                        isInMenuBarByDefault(item.metric));
    }
    return false;
}

std::optional<LowestBattery> lowest(const std::optional<BluetoothSnapshot>& snapshot) {
    if (!snapshot) return std::nullopt;
    std::optional<LowestBattery> best;
    for (const auto& device : snapshot->connected) {
        auto battery = device.lowestBattery();
        // A device that reports no battery is passed over, so the result can be absent even with
        // devices connected.
        if (!battery) continue;
        // The strict comparison keeps the first device on a tie: with 40, 15 and 15 percent the
        // second one wins.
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

QImage canvas(qreal dpr) {
    // The image holds kSide times the ratio in real pixels, cut to whole ones. Setting the ratio
    // on it lets the painters keep using logical coordinates on sharp screens.
    QImage image(QSize(static_cast<int>(kSide * dpr), static_cast<int>(kSide * dpr)), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    // A new QImage holds uninitialised memory, so it must be cleared before anything is drawn over
    // it.
    image.fill(Qt::transparent);
    return image;
}

QString qs(std::string_view s) {
    // The length is passed along because a string view need not end in a null character.
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The largest bold size at which `text` fits `width`, at most `maxPixels`.
QFont fitted(const QString& text, double width, int maxPixels) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setBold(true);
    for (int px = maxPixels; px > 5; --px) {
        f.setPixelSize(px);
        if (QFontMetricsF(f).horizontalAdvance(text) <= width) return f;
    }
    // Nothing from `maxPixels` down to 6 fitted. Text that is too wide even at 5 is still drawn at
    // that size.
    f.setPixelSize(5);
    return f;
}

void twoLines(QPainter& p, const QString& top, const QString& bottom, const QColor& ink, int topMax, int bottomMax) {
    p.setPen(ink);
    const double inner = kSide - 1;
    p.setFont(fitted(top, inner, topMax));
    // The top line sits on the bottom of its box and the lower line hangs from the top of the
    // next, so they meet at 13 whatever sizes were fitted.
    p.drawText(QRectF(0, 0, kSide, 13), Qt::AlignHCenter | Qt::AlignBottom, top);
    p.setFont(fitted(bottom, inner, bottomMax));
    p.drawText(QRectF(0, 13, kSide, 9), Qt::AlignHCenter | Qt::AlignTop, bottom);
}

} // namespace

std::pair<std::string, std::string> figureLines(Metric metric, const LiveSnapshot& s, DisplayUnits units) {
    if (metric == Metric::network) {
        std::string rate = Format::shortRate(s.networkInPerSecond, units);
        // The last byte of the rate is taken as its unit, so "12K" becomes "12" over "K↓". The
        // rate must not be empty and must end in a one-byte character.
        std::string unit = rate.substr(rate.size() - 1) + "↓";
        return {rate.substr(0, rate.size() - 1), unit};
    }
    std::string text = MenuBarRenderer::valueText(metric, s, units);
    if (metric == Metric::temperature) {
        // "86°C": the number, then the degree sign and letter.
        auto degree = text.find("°");
        // The cut falls before the degree sign, which is two bytes long in UTF-8 and so stays
        // whole: "86" and "°C".
        if (degree != std::string::npos) return {text.substr(0, degree), text.substr(degree)};
        return {text, ""};
    }
    // The last space splits, so "1.5 GB" gives "1.5" and "GB". A percentage has no space and is
    // split at its sign: "37%" gives "37" and "%". Anything else stays whole over an empty second
    // line.
    auto space = text.rfind(' ');
    if (space != std::string::npos) return {text.substr(0, space), text.substr(space + 1)};
    if (!text.empty() && text.back() == '%') return {text.substr(0, text.size() - 1), "%"};
    return {text, ""};
}

QImage metric(Metric metric, MenuBarItemMode mode, const LiveSnapshot& snapshot,
              const std::vector<GraphPoint>& history, DisplayUnits units, const QColor& ink, qreal dpr) {
    QImage image = canvas(dpr);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    if (mode == MenuBarItemMode::graph) {
        // Memory, power and disk show a fraction as a ring and ignore the history; the other
        // metrics draw the history as a line.
        const bool ring = metric == Metric::memory || metric == Metric::power || metric == Metric::disk;
        if (ring) {
            MenuBarRenderer::drawRing(p, MenuBarRenderer::ringFraction(metric, snapshot), QRectF(1, 1, 20, 20), kSide, ink);
        } else {
            MenuBarRenderer::drawSparkline(p, history, QRectF(0, 3, kSide, 16), kSide, ink);
        }
    } else {
        // Every mode but the graph lands here, `both` included: the square has room for the figure
        // alone.
        auto [number, unit] = figureLines(metric, snapshot, units);
        twoLines(p, qs(number), qs(unit), ink, 12, 9);
    }
    // Painting ends before the image is returned, since the painter still refers to it until then.
    p.end();
    return image;
}

QImage symbol(std::string_view symbolName, const QColor& ink, qreal dpr) {
    QImage image = canvas(dpr);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    MenuBarRenderer::drawSymbol(p, symbolName, QRectF(2, 2, 18, 18), ink);
    p.end();
    return image;
}

QImage strain(std::string_view value, qreal dpr) {
    QImage image = canvas(dpr);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(Qt::NoPen);
    // The badge fills the square with its own colour, so the white text doesn't depend on the
    // panel and no ink is passed in.
    p.setBrush(MenuBarRenderer::strainColor());
    p.drawRoundedRect(QRectF(0, 0, kSide, kSide), 5, 5);
    p.setPen(Qt::white);
    const QString text = qs(value);
    p.setFont(fitted(text, kSide - 2, 11));
    p.drawText(QRectF(0, 0, kSide, kSide), Qt::AlignCenter, text);
    p.end();
    return image;
}

QImage device(std::string_view symbolName, std::int64_t percent, const QColor& ink, qreal dpr) {
    QImage image = canvas(dpr);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    MenuBarRenderer::drawSymbol(p, symbolName, QRectF(5, 0, 12, 12), ink);
    const QString text = QString::number(percent) + "%";
    p.setPen(ink);
    // The figure starts at 9 pixels and shrinks to the width, so "100%" may come out smaller than
    // "55%".
    p.setFont(fitted(text, kSide - 1, 9));
    p.drawText(QRectF(0, 12, kSide, 10), Qt::AlignHCenter | Qt::AlignTop, text);
    p.end();
    return image;
}

} // namespace SquareIcon

QColor trayInk(bool darkScheme, bool darkPanel) {
    // Either sign of a dark background is enough for white; black needs both to be false.
    return darkScheme || darkPanel ? QColor(Qt::white) : QColor(Qt::black);
}

} // namespace tavrix::app
