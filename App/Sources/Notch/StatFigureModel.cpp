/*
 * Turns a live snapshot into the texts, bar fill and colour of one big figure. The static
 * functions compute a complete look from their arguments, and the model keeps the latest one for
 * its getters to convert to Qt types. A new figure name, a new handle or a change signalled by the
 * handle leads to `refresh`, which rebuilds the whole look and emits one signal for all
 * properties.
 */
#include "Notch/StatFigureModel.hpp"

#include "QtColors.hpp"
#include "ViewContext.hpp"

#include <algorithm>

namespace tavrix::app {

StatFigureLook StatFigureLook::make(NotchStat stat, const LiveSnapshot& s, DisplayUnits units) {
    StatFigureLook look;
    look.title = std::string(stat.title());
    if (stat == NotchStat::battery && s.battery) {
        look.charging = s.battery->isCharging;
        look.pluggedIn = !s.battery->isCharging && s.battery->onExternalPower;
        look.powered = s.battery->isCharging || s.battery->onExternalPower;
    }
    // Charging wins over plugged in, and the two flags are never both set.
    look.titleLine = look.title + (look.charging ? " · Charging" : look.pluggedIn ? " · Plugged in" : "");
    look.value = stat.value(s, units);

    look.barFraction = barFill(stat, s);

    look.barColor = stat.metric().color();
    // Replaces the metric's colour by the battery level. Charging is good at any percent;
    // otherwise 15 is danger, 16 and 30 are warning, and 31 is good.
    if (stat == NotchStat::battery && s.battery) {
        const auto percent = s.battery->percent;
        if (s.battery->isCharging)
            look.barColor = Levels::good;
        else if (percent <= 15)
            look.barColor = Levels::danger;
        else if (percent <= 30)
            look.barColor = Levels::warning;
        else
            look.barColor = Levels::good;
    }
    look.accessibility = look.title + " " + look.value.value + " " + look.value.unit + ", open";
    return look;
}

double StatFigureLook::barFill(NotchStat stat, const LiveSnapshot& s) {
    // Download has no scale of its own: its bar shows the rate against 5 MB/s. Any other figure without a
    // fraction is missing (no battery, no GPU reading), and its bar stays empty.
    double fill = 0;
    // A rate of 2.5 MB/s fills half the bar; 7.5 MB/s gives 1.5, which the clamp below cuts to 1.
    if (auto f = stat.fraction(s))
        fill = *f;
    else if (stat == NotchStat::download)
        fill = s.networkInPerSecond / 5'000'000.0;
    // NaN is the one value unequal to itself, and it would pass through the clamp unchanged.
    if (!(fill == fill)) return 0; // NaN
    return std::clamp(fill, 0.0, 1.0);
}

void StatFigureModel::setStat(const QString& stat) {
    if (stat_ == stat) return;
    stat_ = stat;
    refresh();
}

void StatFigureModel::setSnapshot(SnapshotHandle* snapshot) {
    if (snapshot_ == snapshot) return;
    // Drops the old handle's signal first, so that a replaced snapshot no longer triggers
    // refreshes here.
    disconnect(connection_);
    snapshot_ = snapshot;
    if (snapshot_) connection_ = connect(snapshot_, &SnapshotHandle::changed, this, &StatFigureModel::refresh);
    refresh();
}

void StatFigureModel::refresh() {
    // An unknown figure name falls back to CPU, and a missing snapshot is drawn from a default
    // one.
    const auto stat = NotchStat::fromRawValue(stat_.toStdString()).value_or(NotchStat::cpu);
    static const LiveSnapshot empty;
    const LiveSnapshot* s = snapshot_ ? snapshot_->snapshot() : nullptr;
    look_ = StatFigureLook::make(stat, s ? *s : empty, ViewContext::units());
    emit changed();
}

QString StatFigureModel::title() const {
    return qt(look_.title);
}
QString StatFigureModel::titleLine() const {
    return qt(look_.titleLine);
}
QString StatFigureModel::value() const {
    return qt(look_.value.value);
}
QString StatFigureModel::unit() const {
    return qt(look_.value.unit);
}
QVariantMap StatFigureModel::barColor() const {
    return colorPair(look_.barColor);
}
QString StatFigureModel::accessibility() const {
    return qt(look_.accessibility);
}

} // namespace tavrix::app
