/*
 * Hands ChargeFlow's figures to QML: the period multiplied by 1000 to give milliseconds, the band
 * as a map with named entries.
 */
#include "Controls/ChargeFlowFigures.hpp"

#include "Vocabulary/ChargeFlow.hpp"

namespace tavrix::app {

double ChargeFlowFigures::period() const {
    return ChargeFlow::period * 1000;
}

QVariantMap ChargeFlowFigures::band(double width, double height) const {
    ChargeFlow::Band b = ChargeFlow::band(width, height);
    return {{QStringLiteral("width"), b.width}, {QStringLiteral("from"), b.from}, {QStringLiteral("to"), b.to}};
}

} // namespace tavrix::app
