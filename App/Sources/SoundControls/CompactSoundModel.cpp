/*
 * Joins two sources for the sound controls: the monitor's snapshot, which drives refresh, and the
 * app audio router, whose signal drives refreshApps. Most master getters read the snapshot at the
 * moment they are called, while the app rows are built ahead and stored. User actions go to the
 * monitor or router, and their outcome comes back through those same signals. While inactive both
 * refreshes return at once, so activation has to run them again.
 */
#include "SoundControls/CompactSoundModel.hpp"

#include "Audio/AppAudioRouter.hpp"
#include "Monitor.hpp"
#include "QtText.hpp"
#include "SoundControls/CompactSound.hpp"
#include "Vocabulary/AppTable.hpp"

#include <algorithm>

namespace tavrix::app {

namespace {
// Null when the monitor, its snapshot or the sound state is absent. The pointer leads into the
// current snapshot, so callers fetch it anew each time and do not store it.
const SoundSnapshot* soundOf(const Monitor* monitor) {
    const LiveSnapshot* s = monitor ? monitor->snapshot() : nullptr;
    return s && s->sound ? &*s->sound : nullptr;
}
} // namespace

CompactSoundModel::CompactSoundModel(QObject* parent) : QObject(parent) {}

void CompactSoundModel::setMonitor(Monitor* monitor) {
    if (monitor_ == monitor) return;
    if (monitor_) disconnect(monitor_, nullptr, this, nullptr);
    monitor_ = monitor;
    // Forgets what was last announced, so the refresh below emits `changed` even if the new
    // monitor's figures equal the old ones.
    shown_.reset();
    if (monitor) connect(monitor->snapshotHandle(), &SnapshotHandle::changed, this, &CompactSoundModel::refresh);
    emit inputsChanged();
    refresh();
}

QObject* CompactSoundModel::routerObject() const {
    return router_.data();
}

void CompactSoundModel::setRouterObject(QObject* router) {
    // The cast gives null for an object of another type, which is then treated as having no
    // router; refreshApps below empties the rows in that case.
    auto* r = qobject_cast<AppAudioRouter*>(router);
    if (router_ == r) return;
    if (router_) disconnect(router_, nullptr, this, nullptr);
    router_ = r;
    if (r) connect(r, &AppAudioRouter::changed, this, &CompactSoundModel::refreshApps);
    emit inputsChanged();
    refreshApps();
}

void CompactSoundModel::setActive(bool active) {
    if (active_ == active) return;
    active_ = active;
    // The slider may vanish in mid-drag without endDrag being called; a leftover drag value would
    // hide the real volume on return.
    if (!active) dragging_.reset();
    emit inputsChanged();
    if (active) {
        // Turns were skipped while inactive, so the comparison in refresh must not suppress the
        // first announcement.
        shown_.reset();
        refresh();
        refreshApps();
    }
}

bool CompactSoundModel::hasSound() const {
    return soundOf(monitor_) != nullptr;
}

bool CompactSoundModel::muted() const {
    const SoundSnapshot* s = soundOf(monitor_);
    return s && s->isMuted;
}

bool CompactSoundModel::volumeEnabled() const {
    const SoundSnapshot* s = soundOf(monitor_);
    return s && s->volume;
}

double CompactSoundModel::sliderValue() const {
    if (dragging_) return *dragging_;
    const SoundSnapshot* s = soundOf(monitor_);
    return s && s->volume ? *s->volume : 0;
}

QString CompactSoundModel::figure() const {
    return qt(CompactSound::masterFigure(soundOf(monitor_), dragging_));
}

QString CompactSoundModel::cardFigure() const {
    return qt(CompactSound::cardFigure(soundOf(monitor_)));
}

QString CompactSoundModel::rowFigure() const {
    return qt(CompactSound::rowFigure(soundOf(monitor_), dragging_));
}

QString CompactSoundModel::outputLabel() const {
    return qt(CompactSound::outputLabel(soundOf(monitor_)));
}

QString CompactSoundModel::outputName() const {
    const SoundSnapshot* s = soundOf(monitor_);
    return s && s->output ? qt(AppTable::oneLine(s->output->name)) : QStringLiteral("Output");
}

QString CompactSoundModel::outputSymbol() const {
    const SoundSnapshot* s = soundOf(monitor_);
    // Without a snapshot or an output this asks for the symbol of no device, which is the generic
    // speaker.
    return qt(CompactSound::symbol(s ? s->output : std::nullopt));
}

QVariantList CompactSoundModel::outputs() const {
    QVariantList out;
    const SoundSnapshot* s = soundOf(monitor_);
    if (!s) return out;
    for (const auto& o : s->outputs)
        out.append(QVariantMap{{QStringLiteral("id"), o.id},
                               {QStringLiteral("name"), qt(AppTable::oneLine(o.name))},
                               {QStringLiteral("current"), s->output && s->output->id == o.id}});
    return out;
}

bool CompactSoundModel::permissionGranted() const {
    return router_ && router_->state().permission == AudioRouter::Status::granted;
}

// The snapshot and the router can each show that the server is gone. Without a router, `answering`
// counts as true and the snapshot alone decides: a snapshot with no sound gives the "missing"
// sentence, or "not answering" if sound was seen earlier.
QString CompactSoundModel::serverNote() const {
    // Light turns carry the sound state over: a snapshot without one is a reading that found no server.
    const bool noSound = monitor_ && monitor_->snapshot() && !hasSound();
    const bool answering = !router_ || router_->state().serverAnswering;
    const bool seen = soundSeen_ || (router_ && router_->state().serverSeen);
    return qt(CompactSound::serverNote(CompactSound::server(answering, noSound, seen)));
}

// Announces the master figures only when they differ from the last ones announced. It compares a
// copy, because the snapshot's own data may have been replaced by the next turn.
void CompactSoundModel::refresh() {
    if (!active_) return;
    const SoundSnapshot* sound = soundOf(monitor_);
    std::optional<SoundSnapshot> now = sound ? std::optional<SoundSnapshot>(*sound) : std::nullopt;
    // Recorded before the early return; serverNote relies on it once the sound state is gone.
    if (sound) soundSeen_ = true;
    // The outer optional says whether anything was announced, the inner one whether there was
    // sound. A first turn without sound therefore still emits once, and later ones stay quiet.
    if (shown_ && *shown_ == now) return;
    shown_ = std::move(now);
    emit changed();
}

// Rebuilds every app row from the router's state. It emits without comparing, because
// permissionGranted and serverNote also depend on that state and share the `changed` signal.
void CompactSoundModel::refreshApps() {
    if (!active_) return;
    apps_.clear();
    if (router_) {
        const AudioRouterState& rules = router_->state();
        const bool granted = rules.permission == AudioRouter::Status::granted;
        for (const AudioApp& app : rules.apps) {
            AppAudioSetting setting = rules.setting(app.id);
            double volume = rules.volume(app.id);
            // Empty for an output that is no longer listed, so the row shows followsDefault and
            // marks no entry as chosen, even though the setting still holds a uid.
            auto chosen = CompactSound::chosenOutput(setting, rules.outputs);
            QVariantList outputs;
            for (const auto& o : rules.outputs)
                outputs.append(QVariantMap{{QStringLiteral("uid"), qt(o.uid)},
                                           {QStringLiteral("name"), qt(AppTable::oneLine(o.name))},
                                           {QStringLiteral("chosen"), chosen && chosen->uid == o.uid}});
            QString id = qt(app.id);
            // "silent" looks at the volume alone and "sliderValue" at mute as well: an app muted
            // at 0.4 has muted true, silent false and a slider at 0. "controllable" needs the
            // permission and an app that is not in protectedApps.
            apps_.append(QVariantMap{
                {QStringLiteral("id"), id},
                {QStringLiteral("name"), qt(AppTable::oneLine(app.name))},
                {QStringLiteral("app"),
                 QVariantMap{{QStringLiteral("bundlePath"), app.bundlePath ? qt(*app.bundlePath) : QString()},
                             {QStringLiteral("iconSymbol"), QStringLiteral("app")}}},
                {QStringLiteral("playing"), app.isPlaying},
                {QStringLiteral("muted"), setting.muted},
                {QStringLiteral("silent"), volume == 0},
                {QStringLiteral("sliderValue"), setting.muted ? 0.0 : volume},
                {QStringLiteral("controllable"), granted && !rules.protectedApps.contains(app.id)},
                {QStringLiteral("muteHelp"), qt(CompactSound::muteHelp(app.name, setting.muted))},
                {QStringLiteral("pickerSymbol"),
                 qt(CompactSound::pickerSymbol(chosen, rules.outputs, rules.defaultOutputUID))},
                {QStringLiteral("pickerHelp"), qt(CompactSound::pickerHelp(app.name, chosen))},
                {QStringLiteral("pickerName"), qt(CompactSound::pickerAccessibleName(app.name, chosen))},
                {QStringLiteral("followsDefault"), !chosen.has_value()},
                {QStringLiteral("outputs"), outputs},
            });
        }
    }
    // Updated before the signal, so `apps` and `appRows` agree when bindings read them.
    appRows_.update(apps_);
    emit changed();
}

// Flips the state in the last snapshot. With no sound state muted() is false, so this asks for
// mute.
void CompactSoundModel::toggleMute() {
    if (monitor_) monitor_->setMuted(!muted());
}

// Starts or continues a drag: 1.3 is clamped to 1, kept in dragging_ and sent on. The kept value
// holds the slider in place while snapshots still carry the older volume, so the caller must
// finish with endDrag. The signal is sent here because refresh compares only snapshot figures and
// would not notice a drag.
void CompactSoundModel::setVolume(double value) {
    value = std::clamp(value, 0.0, 1.0);
    dragging_ = value;
    if (monitor_) monitor_->setVolume(value);
    emit changed();
}

// From here the getters show the snapshot's volume again. Without a drag nothing has changed, so
// no signal is sent.
void CompactSoundModel::endDrag() {
    if (!dragging_) return;
    dragging_.reset();
    emit changed();
}

void CompactSoundModel::chooseOutput(quint32 deviceId) {
    if (monitor_) monitor_->setOutput(deviceId);
}

void CompactSoundModel::allow() {
    if (router_) router_->requestPermission();
}

void CompactSoundModel::toggleAppMute(const QString& appId) {
    if (!router_) return;
    // Reads the setting from the router rather than from apps_, which is not rebuilt while
    // inactive.
    QVariantMap setting = router_->setting(appId);
    router_->setMuted(!setting.value(QStringLiteral("muted")).toBool(), appId);
}

void CompactSoundModel::setAppVolume(double value, const QString& appId) {
    if (!router_) return;
    // The mute state is read before anything changes, and the unmute comes after the new volume,
    // so the app is not heard again at its old level first.
    bool wasMuted = router_->setting(appId).value(QStringLiteral("muted")).toBool();
    router_->setVolume(value, appId);
    if (wasMuted) router_->setMuted(false, appId);
}

void CompactSoundModel::chooseAppOutput(const QString& uid, const QString& appId) {
    if (!router_) return;
    // An empty uid names no device and skips the lookup. Any other must still be in the router's
    // list, since a menu may have been open while the outputs changed.
    if (!uid.isEmpty()) {
        const auto& outputs = router_->state().outputs;
        bool listed =
            std::any_of(outputs.begin(), outputs.end(), [&](const AudioOutput& o) { return qt(o.uid) == uid; });
        if (!listed) return; // unplugged meanwhile: nothing changes
    }
    router_->setOutput(uid, appId);
}

} // namespace tavrix::app
