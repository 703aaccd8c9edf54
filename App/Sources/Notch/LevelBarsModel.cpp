/*
 * Connects the level meter to QML: the view calls tick, the meter computes the bars, and ticked
 * tells bindings to read heights and duration again.
 */
#include "Notch/LevelBarsModel.hpp"

#include "Monitor.hpp"

#include <QRandomGenerator>

namespace tavrix::app {

LevelBarsModel::LevelBarsModel(QObject* parent)
    : QObject(parent), meter_([] { return QRandomGenerator::global()->generateDouble(); },
                              [this] { return monitor_ && monitor_->savingEnergy(); }) {}

QObject* LevelBarsModel::monitorObject() const {
    return monitor_.data();
}

void LevelBarsModel::setMonitorObject(QObject* monitor) {
    auto* m = qobject_cast<Monitor*>(monitor);
    if (monitor_ == m) return;
    monitor_ = m;
    emit monitorChanged();
}

QVariantList LevelBarsModel::heights() const {
    QVariantList out;
    for (double h : meter_.heights())
        out.append(h);
    return out;
}

void LevelBarsModel::tick(double level, bool moving) {
    if (auto seconds = meter_.tick(level, moving)) {
        // Adding 0.5 rounds to whole milliseconds, so 1/6 s becomes 167. A skipped tick leaves the
        // duration alone and emits nothing.
        duration_ = static_cast<int>(*seconds * 1000 + 0.5);
        emit ticked();
    }
}

} // namespace tavrix::app
