#pragma once

#include "TavrixKit/Live/LiveSnapshot.hpp"
#include "Vocabulary/Format.hpp"
#include "Vocabulary/GraphPoint.hpp"
#include "Vocabulary/Metric.hpp"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix {
class SettingsStore;
}

namespace tavrix::app {

/// The look of a metric's menu-bar item: its figure, its ring or sparkline, or both.
enum class MenuBarItemMode { value, graph, both };

std::string_view rawValue(MenuBarItemMode mode);
/// The mode whose raw value is exactly `raw`.
std::optional<MenuBarItemMode> menuBarItemMode(std::string_view raw);

/// Where each part of a metric image goes. Rectangles are in points with the origin at the bottom left and y
/// growing upwards, as the images are laid out; `toTopDown` turns one into painter coordinates.
struct MenuBarLayout {
    double width = 0;       ///< W
    double height = 18;     ///< H
    double graphWidth = 0;  ///< g
    double figureWidth = 0; ///< w
    double symbolSlot = 0;  ///< 18 when the metric's symbol exists, else 0
    bool hasFigure = false;
    bool hasGraph = false;
    bool labelledFigure = false;
    bool labelledGraph = false;
    bool ring = false;         ///< the graph is a ring (else a sparkline)
    std::string label;         ///< the short label ("CPU", "MEM"…)
    std::string text;          ///< the figure (valueText)
    std::string upperLine;     ///< network: "↑ …"
    std::string lowerLine;     ///< network: "↓ …"
    std::string accessibility; ///< the image's description
    std::optional<QRectF> symbolRect;
    std::optional<QRectF> graphRect;
    std::optional<QRectF> graphLabelRect;
    std::optional<QRectF> figureLabelRect;
    std::optional<QRectF> figureRect;
    std::optional<QRectF> upperRect;
    std::optional<QRectF> lowerRect;
};

/// A rectangle laid out bottom-up in an image `height` points high, in top-down painter coordinates.
inline QRectF toTopDown(const QRectF& r, double height) {
    return QRectF(r.x(), height - r.y() - r.height(), r.width(), r.height());
}

/// The strain badge's layout: its width and the boxes of the triangle and the text (bottom-up).
struct StrainBadgeLayout {
    double width = 0;
    double textWidth = 0;
    QRectF symbolRect;
    QRectF textRect;
    std::string accessibility;
};

/// Draws the small pictures of the metric menu-bar items and the strain badge. Metric images are templates:
/// drawn in one colour (black unless a tint is given), so the tray's light or dark bar can recolour them.
namespace MenuBarRenderer {

/// The figure of a metric as a short text ("12%", "8.3 GB", "↓ 1.2M").
std::string valueText(Metric metric, const LiveSnapshot& snapshot, DisplayUnits units);
/// How full the ring of a ring metric is (memory, power, disk); 0 for the others.
double ringFraction(Metric metric, const LiveSnapshot& snapshot);
/// The text with every number character replaced by "8" (for measuring).
std::string digitsAsEights(std::string_view text);
/// The "menuBarLabels" setting: anything but a Bool means true.
bool showsLabels(const SettingsStore& settings);
/// The short label: "BATT" for power when the snapshot has a battery, else the table's.
std::string shortLabel(Metric metric, const LiveSnapshot& snapshot);

/// The four fonts, made once.
const QFont& font();
const QFont& smallFont();
const QFont& labelFont();
const QFont& labelledValueFont();
/// The width of `text` in `font`, rounded up to a whole point.
double width(std::string_view text, const QFont& font);

MenuBarLayout layout(Metric metric, MenuBarItemMode mode, const LiveSnapshot& snapshot, bool showsLabels,
                     DisplayUnits units);
/// The metric image at `devicePixelRatio`, drawn in `ink` (black for a template).
QImage image(Metric metric, MenuBarItemMode mode, const LiveSnapshot& snapshot, const std::vector<GraphPoint>& history,
             bool showsLabels, DisplayUnits units, qreal devicePixelRatio = 2, QColor ink = Qt::black);

StrainBadgeLayout strainLayout(std::string_view text);
/// The orange badge with a white triangle and the strain's text; keeps its colours.
QImage strainImage(std::string_view text, qreal devicePixelRatio = 2);

/// The orange of the badge, sRGB (224, 120, 42).
QColor strainColor();

/// Draws the symbol named `name` (when the symbol table knows it) centred in `box`, in `color`.
/// Returns false when the name is unknown.
bool drawSymbol(QPainter& painter, std::string_view name, const QRectF& box, const QColor& color);

/// A ring filling clockwise from the top, in bottom-up `rect` of an image `height` high.
void drawRing(QPainter& painter, double fraction, const QRectF& rect, double height, const QColor& ink);
/// The last 60 seconds of `points`, newest at the right edge, in bottom-up `rect`.
void drawSparkline(QPainter& painter, const std::vector<GraphPoint>& points, const QRectF& rect, double height,
                   const QColor& ink);

} // namespace MenuBarRenderer

} // namespace tavrix::app
