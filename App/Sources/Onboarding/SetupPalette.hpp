#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tavrix::app {

/// The fixed colour pairs of the first-run pages, resolved for the light or dark appearance.
class SetupPalette : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    /// "accent" (the selection colour), "sound", "privacy", "app0" to "app2" (the apps page's app colours),
    /// "processCount", "appCount", "spark0" to "spark7"; transparent for an unknown name.
    Q_INVOKABLE static QColor color(const QString& name, bool dark);
};

} // namespace tavrix::app
