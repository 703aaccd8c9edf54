/*
 * Flattens a snapshot's battery into a map for QML, taking the derived values from BatteryBar. A
 * null handle, a missing snapshot and a missing battery all give the same one-entry map, so
 * `present` has to be checked before other keys are read.
 */
#include "Controls/BatteryBarFigures.hpp"

#include "Vocabulary/BatteryBar.hpp"

namespace tavrix::app {

QVariantMap BatteryBarFigures::battery(SnapshotHandle* snapshot) const {
    const LiveSnapshot* s = snapshot ? snapshot->snapshot() : nullptr;
    if (!s || !s->battery) return {{QStringLiteral("present"), false}};
    const BatterySnapshot& b = *s->battery;
    return {{QStringLiteral("present"), true},
            {QStringLiteral("percent"), static_cast<qint64>(b.percent)},
            {QStringLiteral("charging"), b.isCharging},
            {QStringLiteral("plugged"), BatteryBar::plugged(b)},
            {QStringLiteral("level"), QString::fromLatin1(BatteryBar::levelName(BatteryBar::level(b)))},
            {QStringLiteral("fill"), BatteryBar::fill(b)}};
}

} // namespace tavrix::app
