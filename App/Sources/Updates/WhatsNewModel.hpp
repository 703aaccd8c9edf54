#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace tavrix {
class SettingsStore;
}

namespace tavrix::app {

/// What the What's New window does beside closing itself: lead to the full list of changes in the
/// settings window's Updates pane. Main thread only.
class WhatsNewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the app")

public:
    struct Actions {
        std::function<void()> openSettings;
        std::function<void()> activate;
    };

    WhatsNewModel(SettingsStore& settings, Actions actions, QObject* parent = nullptr);

    /// Selects the Updates pane ("settingsTab" = "updates"), opens the settings window and brings the app to
    /// the front; the view closes itself after.
    Q_INVOKABLE void seeAll();

private:
    SettingsStore& settings_;
    Actions actions_;
};

} // namespace tavrix::app
