/*
 * Turns a live snapshot into the small menu-bar images: one per metric and an orange strain badge.
 * For a metric, image() asks layout() for the texts, widths and boxes, then draws the boxes that
 * were set, so measuring and drawing share one set of numbers. Boxes are laid out with y growing
 * upwards. drawText(), drawRing() and drawSparkline() flip them to painter coordinates themselves,
 * whereas drawSymbol() expects a box already passed through toTopDown(). The badge takes the same
 * route through strainLayout() and strainImage(). Apart from the four cached fonts, nothing is
 * kept between calls.
 */
#include "TrayPictures/MenuBarRenderer.hpp"

#include "TavrixKit/Settings/SettingsStore.hpp"
#include "TavrixKit/Support/Units.hpp"
#include "Vocabulary/NumberText.hpp"
#include "Vocabulary/Symbols.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

namespace tavrix::app {

std::string_view rawValue(MenuBarItemMode mode) {
    switch (mode) {
    case MenuBarItemMode::value:
        return "value";
    case MenuBarItemMode::graph:
        return "graph";
    case MenuBarItemMode::both:
        return "both";
    }
    return "value";
}

// Compares against rawValue(), so both directions share one spelling. The match is case-sensitive:
// "Graph" gives nullopt.
std::optional<MenuBarItemMode> menuBarItemMode(std::string_view raw) {
    for (auto mode : {MenuBarItemMode::value, MenuBarItemMode::graph, MenuBarItemMode::both}) {
        if (raw == rawValue(mode)) return mode;
    }
    return std::nullopt;
}

namespace MenuBarRenderer {

namespace {

// Height of the images in points. drawText() flips its boxes with this constant instead of taking
// a height, so it places text correctly only in images this tall.
constexpr double kHeight = 18;
constexpr const char* kFontFamily = "DejaVu Sans";

// Fixed look of a metric. graphWidth has to agree with the graph sizes written out in layout(): 13
// for a ring, 26 for a sparkline.
struct MetricLook {
    const char* label;
    const char* symbol;
    bool ring;
    double graphWidth;
};

MetricLook look(Metric metric) {
    switch (metric) {
    case Metric::cpu:
        return {"CPU", "cpu", false, 26};
    case Metric::memory:
        return {"MEM", "memorychip", true, 13};
    case Metric::gpu:
        return {"GPU", "cube.transparent", false, 26};
    case Metric::power:
        return {"POWER", "bolt.fill", true, 13};
    case Metric::disk:
        return {"DISK", "internaldrive", true, 13};
    case Metric::temperature:
        return {"TEMP", "thermometer.medium", false, 26};
    case Metric::network:
        return {"NET", "arrow.up.arrow.down", false, 26};
    }
    return {"", "", false, 26};
}

// Fonts are sized in pixels of the logical (1×) image; QFont takes fractional sizes only in points, so the
// size is converted at the 96 dpi that QImage paints at.
QFont makeFont(double pixels, QFont::Weight weight) {
    QFont f(QString::fromLatin1(kFontFamily));
    f.setPointSizeF(pixels * 72.0 / 96.0);
    f.setWeight(weight);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Makes a transparent image measured in points: 60 × 18 at a ratio of 2 becomes 120 × 36 pixels.
// Fractions round up so that the last column and row are not lost.
QImage canvas(double width, double height, qreal dpr) {
    QImage image(QSize(static_cast<int>(std::ceil(width * dpr)), static_cast<int>(std::ceil(height * dpr))),
                 QImage::Format_ARGB32_Premultiplied);
    // With the ratio set, painters on this image work in points, so the drawing code needs no
    // scaling of its own.
    image.setDevicePixelRatio(dpr);
    // A new QImage holds uninitialised pixels, so it must be cleared before anything is blended
    // onto it.
    image.fill(Qt::transparent);
    return image;
}

// Multiplies the colour's own alpha instead of replacing it: an ink at 0.5 with opacity 0.6 ends
// at 0.3.
QColor withOpacity(QColor c, double opacity) {
    c.setAlphaF(c.alphaF() * opacity);
    return c;
}

enum class Align { left, right };

// Draws one line of text in a bottom-up box, aligned horizontally and centred vertically by its measured height.
void drawText(QPainter& p, std::string_view text, const QFont& font, const QColor& color, const QRectF& box,
              Align align) {
    QFontMetricsF metrics(font);
    const QString s = qs(text);
    const double textWidth = metrics.horizontalAdvance(s);
    const double textHeight = metrics.height();
    // Nothing clips or shortens the text: right-aligned text wider than its box starts to the left
    // of it.
    const double x = align == Align::left ? box.x() : box.x() + box.width() - textWidth;
    const double yBottomUp = box.y() + box.height() / 2 - textHeight / 2; // the text box's bottom
    // Qt places text by its baseline, which lies one descent above the bottom of the text box;
    // subtracting from the image height turns the upward y into a downward one.
    const double baseline = kHeight - yBottomUp - metrics.descent();
    p.setFont(font);
    p.setPen(color);
    p.drawText(QPointF(x, baseline), s);
}

} // namespace

// Built on the first call and then shared. Measuring or drawing with it needs a running
// QGuiApplication, so no static initialiser should call this.
const QFont& font() {
    static const QFont f = makeFont(12.5, QFont::Medium);
    return f;
}
const QFont& smallFont() {
    static const QFont f = makeFont(9, QFont::Medium);
    return f;
}
const QFont& labelFont() {
    static const QFont f = makeFont(7.5, QFont::Bold);
    return f;
}
const QFont& labelledValueFont() {
    static const QFont f = makeFont(11, QFont::DemiBold);
    return f;
}

double width(std::string_view text, const QFont& f) {
    // The tiny subtraction absorbs floating-point noise: an advance of 30.0000000001 stays 30
    // instead of growing to 31.
    return std::ceil(QFontMetricsF(f).horizontalAdvance(qs(text)) - 1e-9);
}

// Used by layout() so that an item keeps its width while its figure changes: "12%" and "97%" are
// both measured as "88%". The width still changes with the number of characters, as from "9%" to
// "10%".
std::string digitsAsEights(std::string_view text) {
    const QString s = qs(text);
    QString out;
    out.reserve(s.size());
    for (QChar c : s)
        out.append(c.isNumber() ? QChar(u'8') : c);
    return out.toStdString();
}

bool showsLabels(const SettingsStore& settings) {
    return settings.boolean("menuBarLabels", true);
}

std::string shortLabel(Metric metric, const LiveSnapshot& snapshot) {
    if (metric == Metric::power) return snapshot.battery ? "BATT" : "POWER";
    return look(metric).label;
}

std::string valueText(Metric metric, const LiveSnapshot& s, DisplayUnits units) {
    switch (metric) {
    case Metric::cpu:
        if (!s.cpu) return std::string(kMissing) + "%";
        // The shares are fractions of one: user 0.12 and system 0.05 give "17%".
        return fixed((s.cpu->user + s.cpu->system) * 100, 0) + "%";
    case Metric::memory:
        if (!s.memory) return kMissing;
        return fixed(static_cast<double>(s.memory->used()) / kGiB, 1) + " GB";
    case Metric::gpu:
        if (!s.gpu) return std::string(kMissing) + "%";
        return fixed(s.gpu->device * 100, 0) + "%";
    case Metric::power:
        // A battery takes precedence; the system's watts are shown only without one.
        if (s.battery) return std::to_string(s.battery->percent) + "%";
        if (s.systemWatts) return fixed(*s.systemWatts, 0) + " W";
        return kMissing;
    case Metric::disk: {
        if (!s.diskAvailable) return kMissing;
        // A negative amount is raised to 0 before the cast, since as an unsigned number it would
        // wrap to a huge capacity.
        auto figure = Format::capacity(static_cast<std::uint64_t>(std::max<std::int64_t>(*s.diskAvailable, 0)));
        return figure.value + " " + figure.unit;
    }
    case Metric::temperature: {
        if (!s.cpuTemperature) return kMissing;
        auto figure = Format::temperature(s.cpuTemperature, units);
        return figure.value + figure.unit;
    }
    case Metric::network:
        // Holds the download rate alone. layout() builds both network lines itself, and image()
        // draws those instead of this text.
        return "↓ " + Format::shortRate(s.networkInPerSecond, units);
    }
    return kMissing;
}

double ringFraction(Metric metric, const LiveSnapshot& s) {
    switch (metric) {
    case Metric::memory: {
        if (!s.memory) return 0;
        // A total of 0 is replaced by 1 to avoid dividing by zero.
        const double total = s.memory->total == 0 ? 1.0 : static_cast<double>(s.memory->total);
        return static_cast<double>(s.memory->used()) / total;
    }
    case Metric::power:
        return s.battery ? static_cast<double>(s.battery->percent) / 100.0 : 0;
    case Metric::disk: {
        if (!s.diskAvailable || !s.diskCapacity) return 0;
        const double capacity = *s.diskCapacity < 1 ? 1.0 : static_cast<double>(*s.diskCapacity);
        // The ring shows used space: 100 free of 400 gives 0.75. The result can leave the range 0
        // to 1 when the two readings disagree; drawRing() copes with both ends.
        return 1.0 - static_cast<double>(*s.diskAvailable) / capacity;
    }
    default:
        return 0;
    }
}

// Measures first, then places the parts from left to right. An unlabelled CPU item in mode both,
// with a known symbol, has its symbol at 0, sparkline at 18 and figure at 18 + 26 + 4 = 48, so its
// width is 48 plus the figure's. Optional boxes left unset are parts that image() skips.
MenuBarLayout layout(Metric metric, MenuBarItemMode mode, const LiveSnapshot& s, bool labels, DisplayUnits units) {
    MenuBarLayout l;
    const MetricLook m = look(metric);
    const double H = kHeight;
    l.height = H;
    l.text = valueText(metric, s, units);
    l.hasFigure = mode == MenuBarItemMode::value || mode == MenuBarItemMode::both;
    l.hasGraph = mode == MenuBarItemMode::graph || mode == MenuBarItemMode::both;
    // Network never labels its figure because its two rate lines already fill the height. In mode
    // both the label goes with the figure, so the graph stays unlabelled.
    l.labelledFigure = l.hasFigure && metric != Metric::network && labels;
    l.labelledGraph = mode == MenuBarItemMode::graph && labels;
    l.ring = m.ring;
    l.label = shortLabel(metric, s);

    l.graphWidth = m.graphWidth;
    // A label can be wider than its graph, such as "POWER" over a 13-point ring, so the slot grows
    // to hold it.
    if (l.labelledGraph) l.graphWidth = std::max(l.graphWidth, width(l.label, labelFont()));

    if (metric == Metric::network) {
        l.upperLine = "↑ " + Format::shortRate(s.networkOutPerSecond, units);
        l.lowerLine = "↓ " + Format::shortRate(s.networkInPerSecond, units);
        l.figureWidth =
            std::max(width(digitsAsEights(l.upperLine), smallFont()), width(digitsAsEights(l.lowerLine), smallFont()));
    } else if (l.labelledFigure) {
        l.figureWidth = std::max(width(digitsAsEights(l.text), labelledValueFont()), width(l.label, labelFont()));
    } else {
        l.figureWidth = width(digitsAsEights(l.text), font());
    }

    // The slot is the 14-point symbol plus a 4-point gap. A symbol missing from the table takes no
    // room.
    l.symbolSlot = Symbols::contains(m.symbol) ? 18 : 0;
    // These sums must match the steps by which x advances below; otherwise the last part is cut
    // off or followed by a gap.
    switch (mode) {
    case MenuBarItemMode::value:
        l.width = l.symbolSlot + l.figureWidth;
        break;
    case MenuBarItemMode::graph:
        l.width = l.symbolSlot + l.graphWidth;
        break;
    case MenuBarItemMode::both:
        l.width = l.symbolSlot + l.graphWidth + 4 + l.figureWidth;
        break;
    }

    l.accessibility = std::string(metric.title()) + " ";
    if (metric == Metric::network) {
        l.accessibility += "up " + Format::shortRate(s.networkOutPerSecond, units) + ", down " +
                           Format::shortRate(s.networkInPerSecond, units);
    } else {
        l.accessibility += l.text;
    }

    double x = 0;
    if (l.symbolSlot > 0) {
        l.symbolRect = QRectF(0, (H - 14) / 2, 14, 14);
        x = 18;
    }
    if (l.hasGraph) {
        if (!l.labelledGraph) {
            l.graphRect = m.ring ? QRectF(x, (H - 13) / 2, 13, 13) : QRectF(x, (H - 12) / 2, 26, 12);
            x += l.graphWidth + (l.hasFigure ? 4 : 0);
        } else {
            // With y growing upwards, H - 6.5 puts the label at the top, from 11.5 to 18, and the
            // graph below it ends at 9.5 at most.
            l.graphLabelRect = QRectF(x, H - 6.5, l.graphWidth, 6.5);
            l.graphRect = m.ring ? QRectF(x, 0.5, 9, 9) : QRectF(x, 0.5, l.graphWidth, 8);
            x += l.graphWidth;
        }
    }
    if (l.hasFigure) {
        const double w = l.figureWidth;
        if (metric == Metric::network) {
            l.upperRect = QRectF(x, H / 2, w, H / 2);
            l.lowerRect = QRectF(x, 0, w, H / 2);
        } else if (l.labelledFigure) {
            l.figureLabelRect = QRectF(x, H - 7.5, w, 7.5);
            l.figureRect = QRectF(x, -0.5, w, 12);
        } else {
            l.figureRect = QRectF(x, 0, w, H);
        }
    }
    return l;
}

QColor strainColor() {
    return QColor::fromRgb(224, 120, 42);
}

bool drawSymbol(QPainter& p, std::string_view name, const QRectF& box, const QColor& color) {
    if (!Symbols::contains(name)) return false;
    const Glyph glyph = Symbols::glyph(name);
    if (glyph.kind == Glyph::Kind::ligature) {
        QFont f(qs(Symbols::kFontFamily));
        // The smaller side sets the size, so the glyph fits both ways: the badge's 13 × 12 box
        // gives 12 pixels.
        f.setPixelSize(static_cast<int>(std::lround(std::min(box.width(), box.height()))));
        p.setFont(f);
        p.setPen(color);
        p.drawText(box, Qt::AlignCenter, qs(glyph.source));
        return true;
    }
    QSvgRenderer renderer(qs(glyph.source));
    if (!renderer.isValid()) return false;
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    // The SVG is drawn on a layer of its own because the recolouring below would otherwise also
    // affect what the target already holds. The layer uses the target's pixel ratio to stay sharp.
    QImage layer = canvas(box.width(), box.height(), dpr);
    {
        QPainter lp(&layer);
        lp.setRenderHint(QPainter::Antialiasing);
        renderer.render(&lp, QRectF(0, 0, box.width(), box.height()));
        // SourceIn keeps the layer's alpha and replaces its colour, so the whole shape takes the
        // requested colour whatever the SVG contains.
        lp.setCompositionMode(QPainter::CompositionMode_SourceIn);
        lp.fillRect(QRectF(0, 0, box.width(), box.height()), color);
    }
    p.drawImage(box, layer);
    return true;
}

void drawRing(QPainter& p, double fraction, const QRectF& rect, double height, const QColor& ink) {
    // The inset is half the 2.5-point pen, which keeps the stroke inside the rectangle.
    const QRectF r = toTopDown(rect, height).adjusted(1.25, 1.25, -1.25, -1.25);
    p.setBrush(Qt::NoBrush);
    QPen track(withOpacity(ink, 0.25), 2.5);
    p.setPen(track);
    p.drawEllipse(r);
    // Written as a negation so that NaN stops here too, leaving just the faint track.
    if (!(fraction > 0)) return;
    const double f = std::min(fraction, 1.0);
    QPen arc(ink, 2.5);
    // A flat cap ends the arc exactly at its fraction; the other caps would overshoot it.
    arc.setCapStyle(Qt::FlatCap);
    p.setPen(arc);
    // Qt's angles run anticlockwise from three o'clock in 1/16 degree: start at the top, sweep clockwise.
    const QRectF circle(r.center().x() - r.width() / 2, r.center().y() - r.width() / 2, r.width(), r.width());
    // A negative span runs clockwise: a fraction of 0.25 gives -1440 sixteenths, or 90 degrees.
    p.drawArc(circle, 90 * 16, static_cast<int>(std::lround(-360.0 * f * 16)));
}

void drawSparkline(QPainter& p, const std::vector<GraphPoint>& points, const QRectF& rect, double height,
                   const QColor& ink) {
    const QRectF r = toTopDown(rect, height);
    p.setBrush(Qt::NoBrush);
    if (points.size() < 2) {
        QPen pen(withOpacity(ink, 0.3), 1.2);
        p.setPen(pen);
        // Bottom-up minY + 1 is one point above the bottom edge.
        p.drawLine(QPointF(r.left(), r.bottom() - 1), QPointF(r.right(), r.bottom() - 1));
        return;
    }
    // Ages count back from the last point, not from the current time, so points must be ordered
    // oldest first.
    const WallTime last = points.back().time;
    QPainterPath path;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double age = std::chrono::duration<double>(last - points[i].time).count();
        // A point 30 seconds old lands in the middle; those older than 60 seconds collapse onto
        // the left edge.
        const double x = std::max(r.left(), r.right() - age / 60.0 * r.width());
        const double v = std::clamp(points[i].value, 0.0, 1.0);
        // One point stays free above and below for the stroke: in a 12-point box, 0 lies 1 above
        // the bottom, 0.5 lies 6 and 1 lies 11.
        const double y = r.bottom() - 1 - (r.height() - 2) * v;
        if (i == 0)
            path.moveTo(x, y);
        else
            path.lineTo(x, y);
    }
    QPen pen(ink, 1.4);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.drawPath(path);
}

QImage image(Metric metric, MenuBarItemMode mode, const LiveSnapshot& s, const std::vector<GraphPoint>& history,
             bool labels, DisplayUnits units, qreal dpr, QColor ink) {
    const MenuBarLayout l = layout(metric, mode, s, labels, units);
    const MetricLook m = look(metric);
    // At least one point wide, as a QImage of zero width is null and cannot be painted on.
    QImage img = canvas(std::max(l.width, 1.0), l.height, dpr);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const double H = l.height;
    if (l.symbolRect) drawSymbol(p, m.symbol, toTopDown(*l.symbolRect, H), ink);
    if (l.graphRect) {
        if (l.graphLabelRect) drawText(p, l.label, labelFont(), withOpacity(ink, 0.6), *l.graphLabelRect, Align::left);
        if (l.ring)
            drawRing(p, ringFraction(metric, s), *l.graphRect, H, ink);
        else
            drawSparkline(p, history, *l.graphRect, H, ink);
    }
    if (l.upperRect) drawText(p, l.upperLine, smallFont(), ink, *l.upperRect, Align::right);
    if (l.lowerRect) drawText(p, l.lowerLine, smallFont(), ink, *l.lowerRect, Align::right);
    // layout() sets the label's box only together with figureRect, so the dereference below holds.
    if (l.figureLabelRect) {
        drawText(p, l.label, labelFont(), withOpacity(ink, 0.6), *l.figureLabelRect, Align::left);
        drawText(p, l.text, labelledValueFont(), ink, *l.figureRect, Align::left);
    } else if (l.figureRect) {
        // Right alignment keeps the figure's right edge still when its digits are narrower than
        // the eights it was measured with.
        drawText(p, l.text, font(), ink, *l.figureRect, Align::right);
    }
    p.end();
    img.setText(QStringLiteral("Description"), qs(l.accessibility));
    return img;
}

namespace {
QFont strainFont() {
    return makeFont(12, QFont::DemiBold);
}
} // namespace

// The text starts at 25: 7 of padding, 13 of triangle and a gap of 5. Another 7 follows it, so a
// 30-point text gives a badge 62 wide. The actual text is measured, not eights, so the width
// follows the digits.
StrainBadgeLayout strainLayout(std::string_view text) {
    StrainBadgeLayout b;
    b.textWidth = width(text, strainFont());
    b.width = 25 + b.textWidth + 7;
    b.symbolRect = QRectF(7, (kHeight - 12) / 2, 13, 12);
    b.textRect = QRectF(25, 0, b.textWidth, kHeight);
    b.accessibility = "Under strain: " + std::string(text);
    return b;
}

QImage strainImage(std::string_view text, qreal dpr) {
    const StrainBadgeLayout b = strainLayout(text);
    QImage img = canvas(b.width, kHeight, dpr);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(strainColor());
    p.drawRoundedRect(QRectF(0, 0, b.width, kHeight), 5, 5);
    drawSymbol(p, "exclamationmark.triangle.fill", toTopDown(b.symbolRect, kHeight), Qt::white);
    drawText(p, text, strainFont(), Qt::white, b.textRect, Align::right);
    p.end();
    img.setText(QStringLiteral("Description"), qs(b.accessibility));
    return img;
}

} // namespace MenuBarRenderer

} // namespace tavrix::app
