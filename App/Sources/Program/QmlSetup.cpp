#include "QmlSetup.hpp"

#include "IconCache.hpp"

#include <QQmlEngine>

namespace tavrix::app {

void prepareEngine(QQmlEngine& engine) {
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.addImageProvider(QStringLiteral("appicon"), new AppIconProvider);
}

} // namespace tavrix::app
