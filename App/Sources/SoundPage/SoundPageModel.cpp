#include "SoundPage/SoundPageModel.hpp"

#include "Audio/AppAudioRouter.hpp"
#include "Monitor.hpp"
#include "SoundPage/SoundPage.hpp"
#include "ViewContext.hpp"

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
    if (active_ && router_) router_->setVisible(false);
}

void SoundPageModel::setMonitor(Monitor* monitor) {
    if (monitor_ == monitor) return;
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
    auto* typed = qobject_cast<AppAudioRouter*>(router);
    if (router_ == typed) return;
    disconnect(routerConnection_);
    router_ = typed;
    if (router_) routerConnection_ = connect(router_, &AppAudioRouter::changed, this, &SoundPageModel::recompute);
    if (active_ && router_) router_->pageAppeared();
    emit routerChanged();
    recompute();
}

void SoundPageModel::setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    if (router_) {
        if (active_) router_->pageAppeared();
        else router_->setVisible(false);
    }
    emit activeChanged();
}

void SoundPageModel::recompute() {
    QVariantMap state;
    const LiveSnapshot* snapshot = monitor_ ? monitor_->snapshot() : nullptr;
    const bool hasSound = snapshot && snapshot->sound;
    state.insert(QStringLiteral("hasSound"), hasSound);
    if (hasSound) {
        const SoundSnapshot& sound = *snapshot->sound;
        QStringList names;
        for (const auto& o : sound.outputs)
            names.append(qt(o.name));
        state.insert(QStringLiteral("outputs"), names);
        state.insert(QStringLiteral("outputIndex"), SoundPage::outputIndex(sound));
        state.insert(QStringLiteral("outputAccessible"), qt(SoundPage::outputAccessibleName(sound)));
        const Figure figure = SoundPage::volumeFigure(sound);
        state.insert(QStringLiteral("figureValue"), qt(figure.value));
        state.insert(QStringLiteral("figureUnit"), qt(figure.unit));
        state.insert(QStringLiteral("volumeKnown"), sound.volume.has_value());
        state.insert(QStringLiteral("volume"), sound.volume.value_or(0));
        state.insert(QStringLiteral("muted"), sound.isMuted);
    }
    std::vector<AppSoundRow> rows;
    QString permission = QStringLiteral("notAsked");
    if (router_) {
        const AudioRouter& rules = router_->rules();
        permission = router_->permission();
        const bool permitted = rules.permission() == AudioRouter::Status::granted;
        for (const auto& app : rules.apps())
            rows.push_back(AppSoundRow::make(app, rules, permitted));
        state.insert(QStringLiteral("pill"), qt(SoundPage::playingPill(rules.apps())));
        QStringList outputs{QStringLiteral("Default output")};
        for (const auto& o : rules.outputs())
            outputs.append(qt(o.name));
        state.insert(QStringLiteral("appOutputs"), outputs);
    }
    state.insert(QStringLiteral("permission"), permission);
    state.insert(QStringLiteral("hasApps"), !rows.empty());
    apps_.update(std::move(rows));
    if (state == state_) return;
    state_ = std::move(state);
    emit stateChanged();
}

void SoundPageModel::chooseOutput(int index) {
    if (!monitor_ || !monitor_->snapshot() || !monitor_->snapshot()->sound) return;
    const auto& outputs = monitor_->snapshot()->sound->outputs;
    if (index < 0 || static_cast<std::size_t>(index) >= outputs.size()) return;
    platform::AudioSystem& audio = audio_ ? *audio_ : platform::systemAudioSystem();
    const AudioOutput device = outputs[static_cast<std::size_t>(index)];
    SoundController::setOutput(device, audio);
    monitor_->replaceSound(SoundController::read(audio));
}

void SoundPageModel::setVolume(double value) {
    if (monitor_) monitor_->setVolume(value);
}

void SoundPageModel::setMuted(bool muted) {
    if (monitor_) monitor_->setMuted(muted);
}

const AudioApp* SoundPageModel::findApp(const QString& appId) const {
    if (!router_) return nullptr;
    const std::string id = appId.toStdString();
    for (const auto& app : router_->rules().apps())
        if (app.id == id) return &app;
    return nullptr;
}

void SoundPageModel::setAppVolume(const QString& appId, double value) {
    const AudioApp* found = findApp(appId);
    if (!found) return;
    const AudioApp app = *found;
    AudioRouter& rules = router_->rules();
    rules.setVolume(value, app);
    if (rules.setting(app).muted) rules.setMuted(false, app);
}

void SoundPageModel::setAppMuted(const QString& appId, bool muted) {
    const AudioApp* found = findApp(appId);
    if (!found) return;
    router_->rules().setMuted(muted, AudioApp(*found));
}

void SoundPageModel::setAppOutput(const QString& appId, int index) {
    const AudioApp* found = findApp(appId);
    if (!found) return;
    const AudioApp app = *found;
    AudioRouter& rules = router_->rules();
    if (index <= 0) {
        rules.setOutput(std::nullopt, app);
        return;
    }
    const auto& outputs = rules.outputs();
    if (static_cast<std::size_t>(index) > outputs.size()) return;
    rules.setOutput(outputs[static_cast<std::size_t>(index) - 1].uid, app);
}

void SoundPageModel::requestPermission() {
    if (router_) router_->requestPermission();
}

} // namespace tavrix::app
