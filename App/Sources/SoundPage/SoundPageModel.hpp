#pragma once

#include "SoundPage/AppSoundRowsModel.hpp"
#include "TavrixKit/Platform/AudioSystem.hpp"

#include "Monitor.hpp"

#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace tavrix::app {

class AppAudioRouter;

/// What the Sound page shows: the output (device, volume, mute) from the app model's snapshot and the apps
/// with their own sound from the router's published state, as one `state` map and the keyed `apps` rows;
/// `serverNote` says when there is no sound server or it is not answering; `stale` that the rows and the output
/// shown are the last it gave. Tells the router when the page comes and goes.
/// Nothing here waits on the sound server: the router works on its own thread, and a new output device is
/// shown at once and set in the background.
class SoundPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(tavrix::app::Monitor* monitor READ monitor WRITE setMonitor NOTIFY monitorChanged)
    Q_PROPERTY(QObject* router READ routerObject WRITE setRouterObject NOTIFY routerChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(QVariantMap state READ state NOTIFY stateChanged)
    Q_PROPERTY(tavrix::app::AppSoundRowsModel* apps READ apps CONSTANT)

public:
    explicit SoundPageModel(QObject* parent = nullptr);
    ~SoundPageModel() override;

    Monitor* monitor() const { return monitor_; }
    void setMonitor(Monitor* monitor);
    QObject* routerObject() const;
    void setRouterObject(QObject* router);
    bool active() const { return active_; }
    void setActive(bool active);
    QVariantMap state() const { return state_; }
    AppSoundRowsModel* apps() { return &apps_; }
    /// Tests: the audio system of models made from now on (none: the system's own).
    static void useByDefault(platform::AudioSystem* audio);
    /// Where the output is set (tests give a fake).
    void setAudioSystem(platform::AudioSystem* audio) { audio_ = audio; }

    /// Makes the output at `index` of the snapshot's list the default; the snapshot shows it at once.
    Q_INVOKABLE void chooseOutput(int index);
    Q_INVOKABLE void setVolume(double value);
    Q_INVOKABLE void setMuted(bool muted);
    Q_INVOKABLE void setAppVolume(const QString& appId, double value);
    Q_INVOKABLE void setAppMuted(const QString& appId, bool muted);
    /// 0 returns the app to the default output; i + 1 sends it to the router's output i.
    Q_INVOKABLE void setAppOutput(const QString& appId, int index);
    Q_INVOKABLE void requestPermission();

signals:
    void monitorChanged();
    void routerChanged();
    void activeChanged();
    void stateChanged();

private:
    void recompute();
    const AudioApp* findApp(const QString& appId) const;

    QPointer<Monitor> monitor_;
    QPointer<AppAudioRouter> router_;
    platform::AudioSystem* audio_ = nullptr;
    bool active_ = false;
    QVariantMap state_;
    AppSoundRowsModel apps_;
    /// What the sound server gave last: shown, dimmed, while it does not answer.
    std::optional<SoundSnapshot> lastSound_;
    std::vector<AppSoundRow> lastRows_;
    QStringList lastAppOutputs_;
    QMetaObject::Connection monitorConnection_;
    QMetaObject::Connection routerConnection_;
};

} // namespace tavrix::app
