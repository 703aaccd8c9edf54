/*
 * Turns the stored choice for one side, plus the monitor's latest snapshot, into a look that QML
 * can draw. Each input setter stores its value, emits inputsChanged and calls refresh, and the
 * monitor's two signals lead to the same refresh. There NotchWingLook::make builds the look, the
 * network history is added for a graph, and changed is emitted only if the result differs from the
 * last one. The QML getters read that stored result and compute no figures themselves.
 */
#include "Notch/NotchSideModel.hpp"

#include "Monitor.hpp"
#include "QtColors.hpp"
#include "ViewContext.hpp"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace tavrix::app {

double NotchWingLook::ringFillFor(double fraction) {
    // Positive infinity counts as a full ring; negative infinity and NaN count as empty. This has
    // to come before the rounding and clamping, which would not reliably turn NaN into a usable
    // number.
    if (!std::isfinite(fraction)) fraction = std::isinf(fraction) && fraction > 0 ? 1 : 0;
    // The arc moves in whole steps: a change too small to see would still play the ring's growth (and
    // redraw the notch for its length) at every refresh.
    fraction = std::round(fraction * ringSteps) / ringSteps;
    // Clamping follows the rounding so the limits hold for the final value. 0.42 becomes 13 of 32
    // steps, 0.40625, while 0.01 rounds to 0 and is lifted to 0.02.
    return std::max(0.02, std::min(1.0, fraction));
}

std::string NotchWingLook::numberText(const Figure& f) {
    if (f.unit == "%") return f.value + "%";
    // A prefix test: any unit that starts with the degree sign is attached without a space.
    if (f.unit.rfind("°", 0) == 0) return f.value + f.unit;
    std::istringstream words(f.unit);
    std::string first;
    // Only the first word of the unit is kept, so "GB free" for the disk shortens to "GB". An
    // empty unit leaves first empty, and the value then stands alone.
    words >> first;
    return first.empty() ? f.value : f.value + " " + first;
}

std::string_view NotchWingLook::shortLabel(NotchStat stat) {
    switch (stat) {
    case NotchStat::cpu:
        return "CPU";
    case NotchStat::memory:
        return "MEM";
    case NotchStat::battery:
        return "BAT";
    case NotchStat::gpu:
        return "GPU";
    case NotchStat::disk:
        return "DISK";
    case NotchStat::download:
        return "NET";
    case NotchStat::temperature:
        return "TEMP";
    }
    return "";
}

std::string_view NotchWingLook::tooltipTitle(NotchStat stat) {
    return stat.title();
}

NotchWingLook NotchWingLook::make(std::string_view stored, const LiveSnapshot* s, bool gauges, bool leading,
                                  DisplayUnits units) {
    NotchWingLook look;
    // Tested before the snapshot, so the icon shows even when no data has arrived yet.
    if (stored == "icon") {
        look.kind = Kind::icon;
        return look;
    }
    const auto stat = NotchStat::fromRawValue(stored);
    // An unknown name, "none" or a missing snapshot returns the default look, whose kind is none.
    if (!stat || !s) return look;
    const Figure value = stat->value(*s, units);
    if (!gauges) {
        look.kind = Kind::number;
        look.number = numberText(value);
        look.markBeforeNumber = leading;
        return look;
    }
    // Download has no fraction to fill a ring with, so it is drawn as a graph; its ringFill still
    // gets the 0.02 minimum.
    look.kind = *stat == NotchStat::download ? Kind::graph : Kind::ring;
    look.ringFill = ringFillFor(stat->fraction(*s).value_or(0));
    look.color = stat->metric().color();
    // Only the battery figure can glow, either while charging or merely while on external power.
    look.glowing = *stat == NotchStat::battery && s->battery && (s->battery->isCharging || s->battery->onExternalPower);
    look.label = std::string(shortLabel(*stat));
    look.tooltip = std::string(tooltipTitle(*stat)) + " " + value.value + " " + value.unit;
    return look;
}

void NotchSideModel::setStored(const QString& v) {
    if (stored_ == v) return;
    stored_ = v;
    emit inputsChanged();
    refresh();
}

QObject* NotchSideModel::monitorObject() const {
    return monitor_.data();
}

void NotchSideModel::setMonitorObject(QObject* object) {
    // The cast gives null for an object of another type, which detaches the model just as passing
    // null does.
    auto* monitor = qobject_cast<Monitor*>(object);
    if (monitor_ == monitor) return;
    // The old connections are cut first; otherwise a replaced monitor that is still alive would
    // keep triggering refresh.
    disconnect(snapshotConnection_);
    disconnect(menuBarConnection_);
    monitor_ = monitor;
    if (monitor_) {
        snapshotConnection_ = connect(monitor_, &Monitor::snapshotChanged, this, &NotchSideModel::refresh);
        menuBarConnection_ = connect(monitor_, &Monitor::menuBarChanged, this, &NotchSideModel::refresh);
    }
    emit inputsChanged();
    refresh();
}

void NotchSideModel::setGauges(bool v) {
    if (gauges_ == v) return;
    gauges_ = v;
    emit inputsChanged();
    refresh();
}

void NotchSideModel::setLeading(bool v) {
    if (leading_ == v) return;
    leading_ = v;
    emit inputsChanged();
    refresh();
}

void NotchSideModel::refresh() {
    const LiveSnapshot* s = nullptr;
    if (monitor_) s = monitor_->menuBarSnapshot() ? monitor_->menuBarSnapshot() : monitor_->snapshot();
    NotchWingLook look = NotchWingLook::make(stored_.toStdString(), s, gauges_, leading_, ViewContext::units());
    QList<QPointF> points;
    // For the other kinds points stays empty, so switching away from the graph also clears the old
    // curve. Each point has seconds since 1970 as x and the reading as y.
    if (look.kind == NotchWingLook::Kind::graph && monitor_) {
        const auto history = monitor_->history();
        if (auto it = history.find(Metric::network); it != history.end()) {
            for (const auto& p : it->second)
                points.append(QPointF(secondsSince1970(p.time), p.value));
        }
    }
    // Monitor signals often bring no visible change, and returning here spares the views a redraw.
    // Points are compared too, since a graph can move while its look stays equal.
    if (look == look_ && points == points_) return;
    look_ = std::move(look);
    points_ = std::move(points);
    emit changed();
}

QString NotchSideModel::kind() const {
    switch (look_.kind) {
    case NotchWingLook::Kind::none:
        return QStringLiteral("none");
    case NotchWingLook::Kind::icon:
        return QStringLiteral("icon");
    case NotchWingLook::Kind::ring:
        return QStringLiteral("ring");
    case NotchWingLook::Kind::graph:
        return QStringLiteral("graph");
    case NotchWingLook::Kind::number:
        return QStringLiteral("number");
    }
    return QStringLiteral("none");
}

QColor NotchSideModel::color() const {
    return resolved(look_.color, true);
}
QString NotchSideModel::label() const {
    return qt(look_.label);
}
QString NotchSideModel::tooltip() const {
    return qt(look_.tooltip);
}
QString NotchSideModel::number() const {
    return qt(look_.number);
}

} // namespace tavrix::app
