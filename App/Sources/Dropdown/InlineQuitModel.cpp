/*
 * Tracks by app id which row is hovered and which one asks to quit. A derived model supplies the
 * rows, the candidates and the monitor. requestQuit() checks the shown rows, while confirmQuit()
 * looks the app up again in the current snapshot before it hands it to the monitor.
 */
#include "Dropdown/InlineQuitModel.hpp"

#include "ViewContext.hpp"
#include "Vocabulary/AppTable.hpp"

#include <QVariantMap>

namespace tavrix::app {

void InlineQuitModel::enter(const QString& appId) {
    if (hovered_ == appId) return;
    hovered_ = appId;
    emit hoverChanged();
}

void InlineQuitModel::leave(const QString& appId) {
    // A late leave must not clear another row's hover: after entering B, leaving A keeps B.
    if (hovered_ != appId) return;
    hovered_.clear();
    emit hoverChanged();
}

void InlineQuitModel::requestQuit(const QString& appId) {
    for (const QVariant& row : quitRows()) {
        const QVariantMap m = row.toMap();
        if (m.value(QStringLiteral("id")).toString() == appId && m.value(QStringLiteral("offersQuit")).toBool()) {
            confirming_ = appId;
            emit confirmingChanged();
            return;
        }
    }
}

void InlineQuitModel::cancelQuit() {
    if (confirming_.isEmpty()) return;
    confirming_.clear();
    emit confirmingChanged();
}

void InlineQuitModel::confirmQuit() {
    // Copied first because cancelQuit() clears the member; the question closes even when nothing
    // can be quit.
    QString id = confirming_;
    cancelQuit();
    Monitor* monitor = quitMonitor();
    const LiveSnapshot* s = monitor ? monitor->snapshot() : nullptr;
    if (id.isEmpty() || !s) return;
    for (const auto& app : quitCandidates(*s)) {
        if (qt(app.id()) != id) continue;
        if (!AppTable::offersQuit(app, ViewContext::ownBundlePath().toStdString())) return;
        AppUsage shown = app;
        shown.name = AppTable::oneLine(app.name);
        monitor->quitWithToast(shown);
        return;
    }
}

void InlineQuitModel::resetQuit() {
    hovered_.clear();
    confirming_.clear();
    emit hoverChanged();
    emit confirmingChanged();
}

} // namespace tavrix::app
