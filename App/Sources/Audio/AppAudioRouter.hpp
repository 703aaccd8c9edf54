#pragma once

#include "TavrixKit/Audio/AudioRouter.hpp"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <filesystem>
#include <memory>
#include <optional>

namespace tavrix::app {

/// The app's one sound router, for the views: each app's own volume, mute state and output device, and the
/// apps making sound now. A thin main-thread shell over `AudioRouter`, whose rules it exposes unchanged; apps
/// and outputs are named by their ids (an app's desktop file path, an output's unique id). At the
/// application's orderly exit it stores a pending change and puts every routed stream back.
class AppAudioRouter : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList apps READ apps NOTIFY changed)
    Q_PROPERTY(QStringList protectedApps READ protectedApps NOTIFY changed)
    Q_PROPERTY(QVariantList outputs READ outputs NOTIFY changed)
    Q_PROPERTY(QString permission READ permission NOTIFY changed)
    Q_PROPERTY(QVariantList playing READ playing NOTIFY changed)
    Q_PROPERTY(QString defaultOutputUID READ defaultOutputUID NOTIFY changed)
    Q_PROPERTY(bool nowPlayingWanted READ nowPlayingWanted WRITE setNowPlayingWanted NOTIFY changed)
    Q_PROPERTY(bool visible READ visible WRITE setVisible NOTIFY changed)

public:
    /// `settingsFolder`: where "appAudioSettings.unreadable.json" goes (beside the settings file); none: the
    /// default settings file's folder.
    AppAudioRouter(SettingsStore& settings, Scheduler& scheduler,
                   platform::AudioSystem& audio = platform::systemAudioSystem(),
                   std::optional<std::filesystem::path> settingsFolder = std::nullopt,
                   std::optional<std::filesystem::path> ledgerMirror = AudioRouteLedger::defaultMirror(),
                   QObject* parent = nullptr);
    /// A router over a prepared environment (tests give fakes); an empty `post` hands jobs to the main thread.
    explicit AppAudioRouter(AudioRouter::Environment environment, QObject* parent = nullptr);
    ~AppAudioRouter() override;

    QVariantList apps() const;
    QStringList protectedApps() const;
    QVariantList outputs() const;
    QString permission() const;
    QVariantList playing() const;
    QString defaultOutputUID() const;
    bool nowPlayingWanted() const { return router_->nowPlayingWanted(); }
    void setNowPlayingWanted(bool wanted) { router_->setNowPlayingWanted(wanted); }
    bool visible() const { return router_->visible(); }
    void setVisible(bool visible) { router_->setVisible(visible); }

    /// The setting of an app: volume, volumes (by output), muted, outputUID ("" when it follows the default).
    Q_INVOKABLE QVariantMap setting(const QString& appId) const;
    Q_INVOKABLE double volume(const QString& appId) const;
    Q_INVOKABLE void setVolume(double value, const QString& appId);
    Q_INVOKABLE void setMuted(bool muted, const QString& appId);
    /// An empty id returns the app to the default output.
    Q_INVOKABLE void setOutput(const QString& outputUID, const QString& appId);
    Q_INVOKABLE float liveLevel(const QStringList& appIds);
    Q_INVOKABLE void pageAppeared() { router_->pageAppeared(); }
    Q_INVOKABLE void checkPermission() { router_->checkPermission(); }
    Q_INVOKABLE void requestPermission() { router_->requestPermission(); }
    Q_INVOKABLE void refresh(bool rescan) { router_->refresh(rescan); }

    void start() { router_->start(); }
    /// Stores a pending change and puts every routed stream back (also done at the application's exit).
    void shutdown();

    AudioRouter& rules() { return *router_; }

signals:
    void changed();

private:
    AudioApp appFor(const QString& appId) const;

    std::unique_ptr<AudioRouter> router_;
    bool shutDown_ = false;
};

} // namespace tavrix::app
