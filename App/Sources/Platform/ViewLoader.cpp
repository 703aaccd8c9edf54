/*
 * Turns a view's name into a live item from the QML in the app's resources, giving null at the
 * first step that fails.
 */
#include "Platform/ViewLoader.hpp"

#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QUrl>

namespace tavrix::app {

QQuickItem* loadView(QQmlEngine& engine, const QString& view, const QVariantMap& properties, QQuickWindow* window) {
    if (view.isEmpty()) return nullptr;
    const QString file = QStringLiteral(":/qt/qml/Tavrix/UI/%1.qml").arg(view);
    if (!QFile::exists(file)) return nullptr;
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc") + file));
    if (!component.isReady()) return nullptr;
    QObject* object = component.createWithInitialProperties(properties);
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item) {
        delete object;
        return nullptr;
    }
    // The parent item puts it in the window's scene; the QObject parent is what deletes it with
    // the window.
    item->setParentItem(window->contentItem());
    item->setParent(window);
    return item;
}

} // namespace tavrix::app
