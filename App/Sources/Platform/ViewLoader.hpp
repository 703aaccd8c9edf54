#pragma once

#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QVariantMap>

class QQmlEngine;

namespace tavrix::app {

/// Makes the view `view` of the app's QML module with `properties` and puts it in `window`, owned by it.
/// Null when the module has no such view (the window then stays empty) or it cannot be made.
QQuickItem* loadView(QQmlEngine& engine, const QString& view, const QVariantMap& properties, QQuickWindow* window);

} // namespace tavrix::app
