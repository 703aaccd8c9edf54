#pragma once

#include "TavrixKit/Audio/AudioRouter.hpp"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace tavrix {
class AudioDeviceWatcher;
class AudioWorker;
} // namespace tavrix

namespace tavrix::app {

/// The app's one sound router, for the views: each app's own volume, mute state and output device, and the
/// apps making sound now. The router and every call to the sound server run on the router's own thread; the
/// views read the copy of its state it last published (`state()`, renewed before each `changed`), and the
/// controls are handed to that thread, so a server that stalls never holds up the main thread. Apps and
/// outputs are named by their ids (an app's desktop file path, an output's unique id). At the application's
/// orderly exit it stores a pending change and puts every routed stream back.
class AppAudioRouter : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList apps READ apps NOTIFY changed)
    Q_PROPERTY(QStringList protectedApps READ protectedApps NOTIFY changed)
    Q_PROPERTY(QVariantList outputs READ outputs NOTIFY changed)
    Q_PROPERTY(QString permission READ permission NOTIFY changed)
    Q_PROPERTY(QVariantList playing READ playing NOTIFY changed)
    Q_PROPERTY(QString defaultOutputUID READ defaultOutputUID NOTIFY changed)
    Q_PROPERTY(bool serverAnswering READ serverAnswering NOTIFY changed)
    Q_PROPERTY(bool nowPlayingWanted READ nowPlayingWanted WRITE setNowPlayingWanted NOTIFY changed)
    Q_PROPERTY(bool visible READ visible WRITE setVisible NOTIFY changed)
    /// Why a file the router keeps is left alone or could not be written (the route ledger's mirror, the copy of
    /// unreadable settings); empty when all is well.
    Q_PROPERTY(QString fileProblem READ fileProblem NOTIFY fileProblemChanged)

public:
    /// The app's router, on its own thread. `settingsFolder`: where "appAudioSettings.unreadable.json" goes
    /// (beside the settings file); none: the default settings file's folder. Also watches the server's devices
    /// and defaults (`devicesChanged`).
    explicit AppAudioRouter(SettingsStore& settings, platform::AudioSystem& audio = platform::systemAudioSystem(),
                            std::optional<std::filesystem::path> settingsFolder = std::nullopt,
                            std::optional<std::filesystem::path> ledgerMirror = AudioRouteLedger::defaultMirror(),
                            QObject* parent = nullptr);
    /// A router over a prepared environment that runs on the calling thread and publishes at once (tests give
    /// fakes and a virtual scheduler); an empty `post` hands jobs to the main thread.
    explicit AppAudioRouter(AudioRouter::Environment environment, QObject* parent = nullptr);
    ~AppAudioRouter() override;

    /// The router's state as last published.
    const AudioRouterState& state() const { return *state_; }

    QVariantList apps() const;
    QStringList protectedApps() const;
    QVariantList outputs() const;
    QString permission() const;
    QVariantList playing() const;
    QString defaultOutputUID() const;
    bool serverAnswering() const { return state_->serverAnswering; }
    bool nowPlayingWanted() const { return state_->nowPlayingWanted; }
    void setNowPlayingWanted(bool wanted);
    bool visible() const { return state_->visible; }
    QString fileProblem() const { return fileProblem_; }
    void setVisible(bool visible);

    /// The setting of an app: volume, volumes (by output), muted, outputUID ("" when it follows the default).
    Q_INVOKABLE QVariantMap setting(const QString& appId) const;
    Q_INVOKABLE double volume(const QString& appId) const;
    Q_INVOKABLE void setVolume(double value, const QString& appId);
    Q_INVOKABLE void setMuted(bool muted, const QString& appId);
    /// An empty id returns the app to the default output.
    Q_INVOKABLE void setOutput(const QString& outputUID, const QString& appId);
    /// The largest latest level of the apps, as last measured on the router's thread (asking measures anew).
    Q_INVOKABLE float liveLevel(const QStringList& appIds);
    Q_INVOKABLE void pageAppeared();
    Q_INVOKABLE void checkPermission();
    Q_INVOKABLE void requestPermission();
    Q_INVOKABLE void refresh(bool rescan);

    void start();
    /// Stores a pending change and puts every routed stream back (also done at the application's exit); waits
    /// for the router's thread to do so.
    void shutdown();

    /// The rules themselves, for a router that runs on the calling thread (tests) only.
    AudioRouter& rules() { return *router_; }

signals:
    void changed();
    void fileProblemChanged();
    /// The server's device list, default output or default input changed, or the server went or came back.
    void devicesChanged();

private:
    /// Runs `job` with the router on its thread; on the calling thread for an inline router.
    void withRouter(std::function<void(AudioRouter&)> job);
    /// On the router's thread: publishes once after the jobs already queued.
    void publishSoon();
    void publishNow();
    void adopt(std::shared_ptr<const AudioRouterState> state);

    QString fileProblem_;
    AudioApp appFor(const QString& appId) const;

    std::shared_ptr<const AudioRouterState> state_ = std::make_shared<AudioRouterState>();
    std::unique_ptr<AudioWorker> worker_;         ///< none: the router runs on the calling thread
    std::unique_ptr<AudioRouter> router_;         ///< made, used and destroyed on the worker's thread when there is one
    std::unique_ptr<AudioDeviceWatcher> devices_; ///< likewise
    // The worker's side of publishing.
    std::shared_ptr<const AudioRouterState> published_;
    bool publishQueued_ = false;
    // Levels measured on the worker, read by the views.
    std::mutex levelsMutex_;
    std::map<std::string, float> levels_;
    std::atomic<bool> levelsQueued_{false};
    bool shutDown_ = false;
};

} // namespace tavrix::app
