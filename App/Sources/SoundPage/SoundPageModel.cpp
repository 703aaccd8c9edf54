/*
 * Merges the monitor's snapshot and the router's state into one map and the app rows, and passes
 * the user's choices on to them. A signal from either source leads to `recompute`, which builds
 * everything afresh and publishes the map before the rows. It also remembers the last sound state,
 * rows and output names, and falls back on them while the sound server is silent. The page's
 * visibility is reported to the router from `setActive`, `setRouterObject` and the destructor,
 * because page and router can come and go in either order.
 */
#include "SoundPage/SoundPageModel.hpp"

#include "Audio/AppAudioRouter.hpp"
#include "Monitor.hpp"
#include "QtText.hpp"
#include "SoundControls/CompactSound.hpp"
#include "SoundPage/SoundPage.hpp"

namespace tavrix::app {

namespace {
platform::AudioSystem* defaultAudio = nullptr;
}

void SoundPageModel::useByDefault(platform::AudioSystem* audio) {
    defaultAudio = audio;
}

SoundPageModel::SoundPageModel(QObject* parent) : QObject(parent), audio_(defaultAudio) {
    recompute();
}

SoundPageModel::~SoundPageModel() {
    // A page destroyed while on screen gets no `setActive(false)`, so the router is told here.
    if (active_ && router_) router_->setVisible(false);
}

void SoundPageModel::setMonitor(Monitor* monitor) {
    if (monitor_ == monitor) return;
    // Without this the former monitor's snapshots would go on triggering `recompute`.
    disconnect(monitorConnection_);
    monitor_ = monitor;
    if (monitor_) monitorConnection_ = connect(monitor_, &Monitor::snapshotChanged, this, &SoundPageModel::recompute);
    emit monitorChanged();
    recompute();
}

QObject* SoundPageModel::routerObject() const {
    return router_.data();
}

void SoundPageModel::setRouterObject(QObject* router) {
    // An object of another type casts to null and so clears the router, just as passing null does.
    auto* typed = qobject_cast<AppAudioRouter*>(router);
    if (router_ == typed) return;
    disconnect(routerConnection_);
    router_ = typed;
    if (router_) routerConnection_ = connect(router_, &AppAudioRouter::changed, this, &SoundPageModel::recompute);
    // `setActive` may have run before there was a router to tell; this makes up for it.
    if (active_ && router_) router_->pageAppeared();
    emit routerChanged();
    recompute();
}

void SoundPageModel::setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    if (router_) {
        if (active_)
            router_->pageAppeared();
        else
            router_->setVisible(false);
    }
    emit activeChanged();
}

void SoundPageModel::recompute() {
    QVariantMap state;
    const LiveSnapshot* snapshot = monitor_ ? monitor_->snapshot() : nullptr;
    const bool readable = snapshot && snapshot->sound;
    // Copied, since it has to outlast the snapshot it came from.
    if (readable) lastSound_ = *snapshot->sound;
    // A server that stops answering leaves the last state it gave on the page, dimmed, until it answers again.
    const bool soundLost = snapshot && !readable && lastSound_;
    const bool hasSound = readable || soundLost;
    state.insert(QStringLiteral("hasSound"), hasSound);
    if (hasSound) {
        const SoundSnapshot& sound = readable ? *snapshot->sound : *lastSound_;
        QStringList names;
        for (const auto& o : sound.outputs)
            names.append(qt(o.name));
        state.insert(QStringLiteral("outputs"), names);
        state.insert(QStringLiteral("outputIndex"), SoundPage::outputIndex(sound));
        state.insert(QStringLiteral("outputAccessible"), qt(SoundPage::outputAccessibleName(sound)));
        const Figure figure = SoundPage::volumeFigure(sound);
        state.insert(QStringLiteral("figureValue"), qt(figure.value));
        state.insert(QStringLiteral("figureUnit"), qt(figure.unit));
        // `volume` is 0 when unknown, so this flag is what tells a missing volume from a silent
        // one.
        state.insert(QStringLiteral("volumeKnown"), sound.volume.has_value());
        state.insert(QStringLiteral("volume"), sound.volume.value_or(0));
        state.insert(QStringLiteral("muted"), sound.isMuted);
    }
    std::vector<AppSoundRow> rows;
    QString permission = QStringLiteral("notAsked");
    // Light turns carry the sound state over: a snapshot without one is a reading that found no server.
    const bool noSound = snapshot && !readable;
    // Without a router there is no answering flag to pass on, so true takes its place and only the
    // snapshot speaks for the server.
    auto server = CompactSound::server(true, noSound, lastSound_.has_value());
    if (router_) {
        const AudioRouterState& rules = router_->state();
        permission = router_->permission();
        // A server seen by either the monitor or the router counts as seen.
        server = CompactSound::server(rules.serverAnswering, noSound, lastSound_ || rules.serverSeen);
        const bool permitted = rules.permission == AudioRouter::Status::granted;
        for (const auto& app : rules.apps)
            rows.push_back(AppSoundRow::make(app, rules, permitted));
        QStringList outputs{QStringLiteral("Default output")};
        for (const auto& o : rules.outputs)
            outputs.append(qt(o.name));
        // Kept rows still point into this list by position: one with `outputIndex` 2 needs the
        // second output's name to stay at place 2. So the names are replaced only when the server
        // answers or the router still has apps of its own.
        if (server == CompactSound::Server::answering || !rows.empty()) lastAppOutputs_ = outputs;
        state.insert(QStringLiteral("appOutputs"), lastAppOutputs_);
    }
    const bool answering = server == CompactSound::Server::answering;
    if (answering) {
        // An empty list is stored too: when the server answers that there are no apps, old rows
        // must not come back later.
        lastRows_ = rows;
    } else {
        // The rows the server gave last stay, their controls off, until it answers again.
        if (rows.empty()) rows = lastRows_;
        for (auto& row : rows)
            row.enabled = false;
    }
    std::vector<AudioApp> shownApps;
    // The pill counts the router's present apps, not the kept rows, so it doesn't go on announcing
    // playback from a remembered list.
    if (router_) shownApps = router_->state().apps;
    state.insert(QStringLiteral("pill"), qt(SoundPage::playingPill(shownApps)));
    state.insert(QStringLiteral("stale"), !answering);
    state.insert(QStringLiteral("permission"), permission);
    state.insert(QStringLiteral("hasApps"), !rows.empty());
    state.insert(QStringLiteral("serverNote"), qt(CompactSound::serverNote(server)));
    // The state first: a row made now finds its output names already there, so its picker shows its choice.
    const bool stateChangedNow = state != state_;
    if (stateChangedNow) state_ = std::move(state);
    if (stateChangedNow) emit stateChanged();
    // This runs even when the map is unchanged, because an app's volume or mute state appears only
    // in its row.
    apps_.update(std::move(rows));
}

void SoundPageModel::chooseOutput(int index) {
    if (!monitor_ || !monitor_->snapshot() || !monitor_->snapshot()->sound) return;
    // A copy to edit: the snapshot is read-only here, and the changed sound state goes back
    // through `replaceSound`.
    SoundSnapshot sound = *monitor_->snapshot()->sound;
    if (index < 0 || static_cast<std::size_t>(index) >= sound.outputs.size()) return;
    const AudioOutput device = sound.outputs[static_cast<std::size_t>(index)];
    // Shown at once; the server's own word follows with its change event (a read right after the write may
    // still give the old default).
    sound.output = device;
    monitor_->replaceSound(std::move(sound));
    // The job captures the pointer and the device, not `this`, so it can still run after the
    // page's model is gone.
    platform::AudioSystem* audio = audio_;
    auto set = [audio, device] { SoundController::setOutput(device, audio ? *audio : platform::systemAudioSystem()); };
    if (monitor_->services().background)
        monitor_->services().background(set);
    else
        set();
}

void SoundPageModel::setVolume(double value) {
    if (monitor_) monitor_->setVolume(value);
}

void SoundPageModel::setMuted(bool muted) {
    if (monitor_) monitor_->setMuted(muted);
}

// The callers use the result only as a yes or no, to ignore an app that has left the router's list
// since its row was drawn.
const AudioApp* SoundPageModel::findApp(const QString& appId) const {
    return router_ ? router_->state().app(appId.toStdString()) : nullptr;
}

void SoundPageModel::setAppVolume(const QString& appId, double value) {
    if (!findApp(appId)) return;
    // Read before the volume is set, so the decision rests on the state the user acted on. Any
    // value lifts the mute here, 0 included, and the volume goes first so that the app returns at
    // the new one.
    const bool muted = router_->state().setting(appId.toStdString()).muted;
    router_->setVolume(value, appId);
    if (muted) router_->setMuted(false, appId);
}

void SoundPageModel::setAppMuted(const QString& appId, bool muted) {
    if (!findApp(appId)) return;
    router_->setMuted(muted, appId);
}

void SoundPageModel::setAppOutput(const QString& appId, int index) {
    if (!findApp(appId)) return;
    if (index <= 0) {
        router_->setOutput(QString(), appId);
        return;
    }
    const auto& outputs = router_->state().outputs;
    // The picker's first entry is the default, so with two outputs 1 and 2 are valid and 3 is
    // ignored. Values up to 0 have already returned, so subtracting 1 below can't wrap around.
    if (static_cast<std::size_t>(index) > outputs.size()) return;
    router_->setOutput(qt(outputs[static_cast<std::size_t>(index) - 1].uid), appId);
}

void SoundPageModel::requestPermission() {
    if (router_) router_->requestPermission();
}

} // namespace tavrix::app
