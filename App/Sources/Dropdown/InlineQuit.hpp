#pragma once

#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace tavrix::app {

/// The app rows' pointer and inline "Quit?" state: which row the pointer is on and which row asks. Each
/// change answers whether it changed anything, so the model tells its views only then.
struct InlineQuit {
    QString hovered;
    QString confirming;

    bool enter(const QString& appId) {
        if (hovered == appId) return false;
        hovered = appId;
        return true;
    }
    bool leave(const QString& appId) {
        if (hovered != appId) return false;
        hovered.clear();
        return true;
    }
    /// Asks for the row of `appId` among `rows` (maps with "id" and "offersQuit") when it offers Quit.
    bool request(const QVariantList& rows, const QString& appId) {
        for (const QVariant& row : rows) {
            const QVariantMap m = row.toMap();
            if (m.value(QStringLiteral("id")).toString() == appId && m.value(QStringLiteral("offersQuit")).toBool()) {
                confirming = appId;
                return true;
            }
        }
        return false;
    }
    bool cancel() {
        if (confirming.isEmpty()) return false;
        confirming.clear();
        return true;
    }
};

} // namespace tavrix::app
