/*
 * Looks up a light and dark colour pair by name and resolves it to the one colour for the
 * appearance asked for.
 */
#include "Onboarding/SetupPalette.hpp"

#include "QtColors.hpp"
#include "Vocabulary/Metric.hpp"

#include <map>

namespace tavrix::app {

QColor SetupPalette::color(const QString& name, bool dark) {
    // Built on the first call and only read afterwards. Several names repeat the same pair, for
    // example "privacy", "appCount" and "spark3", so a change to one entry leaves the others as
    // they were.
    static const std::map<QString, AdaptiveColor> pairs{
        {QStringLiteral("accent"), AdaptiveColor::adaptive(0x007AFF, 0x0A84FF)},
        {QStringLiteral("sound"), AdaptiveColor::adaptive(0xBE2BC0, 0xF171F4)},
        {QStringLiteral("privacy"), AdaptiveColor::adaptive(0x2F8F46, 0x4CD07D)},
        {QStringLiteral("app0"), AdaptiveColor::adaptive(0xE0782A, 0xFF9F45)},
        {QStringLiteral("app1"), AdaptiveColor::adaptive(0x2772AF, 0x5FB0F2)},
        {QStringLiteral("app2"), AdaptiveColor::adaptive(0x8A44D4, 0xB27CFF)},
        {QStringLiteral("processCount"), AdaptiveColor::adaptive(0xBC4C2A, 0xF2815F)},
        {QStringLiteral("appCount"), AdaptiveColor::adaptive(0x2F8F46, 0x4CD07D)},
        {QStringLiteral("spark0"), AdaptiveColor::adaptive(0x2772AF, 0x5FB0F2)},
        {QStringLiteral("spark1"), AdaptiveColor::adaptive(0xE0782A, 0xFF9F45)},
        {QStringLiteral("spark2"), AdaptiveColor::adaptive(0x8A44D4, 0xB27CFF)},
        {QStringLiteral("spark3"), AdaptiveColor::adaptive(0x2F8F46, 0x4CD07D)},
        {QStringLiteral("spark4"), AdaptiveColor::adaptive(0x1A8A7C, 0x2EC4B0)},
        {QStringLiteral("spark5"), AdaptiveColor::adaptive(0xBC4C2A, 0xF2815F)},
        {QStringLiteral("spark6"), AdaptiveColor::adaptive(0x5048C4, 0x8079FF)},
        {QStringLiteral("spark7"), AdaptiveColor::adaptive(0xBE2BC0, 0xF171F4)},
    };
    // The name must match exactly, case included. The appearance is applied after the lookup, so
    // one table serves both and a switch of appearance needs a new call.
    auto it = pairs.find(name);
    if (it == pairs.end()) return Qt::transparent;
    return resolved(it->second, dark);
}

} // namespace tavrix::app
