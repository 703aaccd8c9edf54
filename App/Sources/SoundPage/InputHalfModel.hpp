#pragma once

#include "TavrixKit/Audio/SoundController.hpp"
#include "TavrixKit/Support/Scheduler.hpp"

#include "Monitor.hpp"

#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tavrix::app {

/// The input side of the Sound page: the input devices, the default input's level and mute state, and the
/// apps using the microphone. While on screen it reads the sound controller at once, 3 s after each
/// microphone listing and at once when the app model reports a change of audio devices. Every read and write
/// of the devices, and the microphone listing, run in the app model's background (the main thread never waits
/// on the sound server); what a loop older than the one already shown read is dropped.
class InputHalfModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(tavrix::app::Monitor* monitor READ monitor WRITE setMonitor NOTIFY monitorChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(QVariantMap state READ state NOTIFY stateChanged)

public:
    static constexpr double pauseSeconds = 3;
    using Listing = std::function<std::vector<std::string>()>;

    explicit InputHalfModel(QObject* parent = nullptr);
    ~InputHalfModel() override;

    Monitor* monitor() const { return monitor_; }
    void setMonitor(Monitor* monitor);
    bool active() const { return active_; }
    void setActive(bool active);
    QVariantMap state() const { return state_; }

    /// Tests: the audio system and listing of models made from now on (none: the system's own).
    static void useByDefault(platform::AudioSystem* audio, Listing listing);
    /// Tests: the devices' audio system and the microphone listing.
    void setAudioSystem(platform::AudioSystem* audio) { audio_ = audio; }
    void setListing(Listing listing) { listing_ = std::move(listing); }

    /// Refreshes the devices, the default input, its level and mute state.
    Q_INVOKABLE void read();
    Q_INVOKABLE void chooseInput(int index);
    Q_INVOKABLE void setLevel(double value);
    Q_INVOKABLE void setMuted(bool muted);

    const std::vector<std::string>& users() const { return users_; }

signals:
    void monitorChanged();
    void activeChanged();
    void stateChanged();

private:
    struct Reading {
        std::vector<AudioOutput> inputs;
        std::optional<std::uint32_t> current;
        std::optional<double> level;
        std::optional<bool> muted;
    };
    static Reading readDevices(platform::AudioSystem& audio);
    void take(const Reading& reading);
    void inBackground(std::function<void()> job) const;
    void restart();
    void turn(std::uint64_t loop);
    void cancelTimer();
    void recompute();
    platform::AudioSystem& audio() const;

    QPointer<Monitor> monitor_;
    QMetaObject::Connection versionConnection_;
    platform::AudioSystem* audio_ = nullptr;
    Listing listing_;
    bool active_ = false;
    std::uint64_t loop_ = 0;
    std::uint64_t loops_ = 0;
    std::uint64_t usersLoop_ = 0;
    std::optional<Scheduler::TimerId> timer_;

    std::vector<AudioOutput> inputs_;
    std::optional<std::uint32_t> current_;
    std::optional<double> level_;
    std::optional<bool> muted_;
    std::vector<std::string> users_;
    QVariantMap state_;
};

} // namespace tavrix::app
