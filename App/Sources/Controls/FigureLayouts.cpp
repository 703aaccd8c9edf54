/*
 * Translates between QML's variant lists and maps and the plain layout functions. Both stat row
 * methods pass their list through widths(), so the required width and the arrangement are worked
 * out from the same input. No method keeps state between calls.
 */
#include "Controls/FigureLayouts.hpp"

#include "Vocabulary/PillsAndMeters.hpp"
#include "Vocabulary/StatLayout.hpp"

namespace tavrix::app {

namespace {
// Only `wide` is carried over; an entry without it, or one that is not a map, counts as not wide.
// Order and count are kept, so indices in the layout refer to the caller's list.
std::vector<Stat> widths(const QVariantList& stats) {
    std::vector<Stat> plain;
    for (const QVariant& v : stats) {
        Stat s;
        s.wide = v.toMap().value(QStringLiteral("wide")).toBool();
        plain.push_back(s);
    }
    return plain;
}
} // namespace

double FigureLayouts::statRowWidth(const QVariantList& stats) const {
    return oneRowWidth(widths(stats));
}

QVariantMap FigureLayouts::statRow(const QVariantList& stats, double available) const {
    StatRowLayout layout = statRowLayout(widths(stats), available);
    QVariantList rows;
    for (const auto& row : layout.rows) {
        QVariantList cells;
        for (int index : row)
            cells.append(index);
        rows.append(QVariant(cells));
    }
    return {{QStringLiteral("oneRow"), layout.oneRow}, {QStringLiteral("rows"), rows}};
}

double FigureLayouts::meterFill(double barWidth, double fraction) const {
    return meterFillWidth(barWidth, fraction);
}

QVariantMap FigureLayouts::pillColors(const QString& tone) const {
    // Any other tone falls back to neutral, so the keys built below come from a fixed set: "good"
    // gives pill.good.foreground, "error" gives pill.neutral.foreground.
    QString name = tone == QLatin1String("good") || tone == QLatin1String("warning") ? tone : QStringLiteral("neutral");
    return {{QStringLiteral("foreground"), QStringLiteral("pill.%1.foreground").arg(name)},
            {QStringLiteral("background"), QStringLiteral("pill.%1.background").arg(name)}};
}

void FigureLayouts::select(QObject* control, const QVariant& value) const {
    // An assignment from QML would drop the owner's binding; a write through the meta-object keeps it.
    if (control) control->setProperty("selection", value);
}

} // namespace tavrix::app
