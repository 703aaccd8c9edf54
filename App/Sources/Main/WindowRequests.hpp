#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace tavrix::app {

/// What the main window's views ask of the application: open the settings window (on the pane it shows
/// last; the request chooses none). The application installs the action once.
class WindowRequests : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    static void setOpenSettings(std::function<void()> action);

    Q_INVOKABLE void openSettings();

signals:
    void settingsRequested();
};

} // namespace tavrix::app
