#include "AppAudioRouter.hpp"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QtDebug>

namespace tavrix::app {

namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

QVariantMap appMap(const AudioApp& app) {
    QVariantList objects;
    for (auto o : app.processObjects)
        objects.push_back(QVariant::fromValue(uint(o)));
    return {{"id", qs(app.id)},
            {"name", qs(app.name)},
            {"bundlePath", qs(app.bundlePath.value_or(std::string()))},
            {"processObjects", objects},
            {"isPlaying", app.isPlaying}};
}

QVariantList appList(const std::vector<AudioApp>& apps) {
    QVariantList out;
    for (const auto& a : apps)
        out.push_back(appMap(a));
    return out;
}

} // namespace

AppAudioRouter::AppAudioRouter(SettingsStore& settings, Scheduler& scheduler, platform::AudioSystem& audio,
                               std::optional<std::filesystem::path> settingsFolder,
                               std::optional<std::filesystem::path> ledgerMirror, QObject* parent)
    : QObject(parent) {
    QPointer<AppAudioRouter> self(this);
    AudioRouter::Environment env{audio, scheduler, settings};
    env.post = [self](std::function<void()> job) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, job = std::move(job)] {
                if (self) job();
            },
            Qt::QueuedConnection);
    };
    const auto folder = settingsFolder ? *settingsFolder : defaultSettingsPath().parent_path();
    env.unreadableFile = folder / "appAudioSettings.unreadable.json";
    env.ledgerMirror = std::move(ledgerMirror);
    env.log = [](const std::string& line) { qWarning("%s", line.c_str()); };
    router_ = std::make_unique<AudioRouter>(std::move(env));
    router_->setOnChange([this] { emit changed(); });
    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &AppAudioRouter::shutdown);
}

AppAudioRouter::AppAudioRouter(AudioRouter::Environment env, QObject* parent) : QObject(parent) {
    if (!env.post) {
        QPointer<AppAudioRouter> self(this);
        env.post = [self](std::function<void()> job) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, job = std::move(job)] {
                    if (self) job();
                },
                Qt::QueuedConnection);
        };
    }
    router_ = std::make_unique<AudioRouter>(std::move(env));
    router_->setOnChange([this] { emit changed(); });
}

AppAudioRouter::~AppAudioRouter() {
    router_->setOnChange({});
    shutdown();
}

void AppAudioRouter::shutdown() {
    if (shutDown_) return;
    shutDown_ = true;
    router_->shutdown();
}

QVariantList AppAudioRouter::apps() const {
    return appList(router_->apps());
}

QStringList AppAudioRouter::protectedApps() const {
    QStringList out;
    for (const auto& id : router_->protectedApps())
        out.push_back(qs(id));
    return out;
}

QVariantList AppAudioRouter::outputs() const {
    QVariantList out;
    for (const auto& o : router_->outputs())
        out.push_back(QVariantMap{{"id", uint(o.id)}, {"name", qs(o.name)}, {"uid", qs(o.uid)}});
    return out;
}

QString AppAudioRouter::permission() const {
    switch (router_->permission()) {
    case AudioRouter::Status::granted: return "granted";
    case AudioRouter::Status::denied: return "denied";
    case AudioRouter::Status::notAsked: break;
    }
    return "notAsked";
}

QVariantList AppAudioRouter::playing() const {
    return appList(router_->playing());
}

QString AppAudioRouter::defaultOutputUID() const {
    return qs(router_->defaultOutputUID().value_or(std::string()));
}

AudioApp AppAudioRouter::appFor(const QString& appId) const {
    const auto id = appId.toStdString();
    for (const auto& a : router_->apps())
        if (a.id == id) return a;
    return AudioApp{id, id, id, {}, false};
}

QVariantMap AppAudioRouter::setting(const QString& appId) const {
    auto s = router_->setting(appFor(appId));
    QVariantMap volumes;
    for (const auto& [uid, v] : s.volumes)
        volumes.insert(qs(uid), v);
    return {{"volume", s.volume}, {"volumes", volumes}, {"muted", s.muted},
            {"outputUID", qs(s.outputUID.value_or(std::string()))}};
}

double AppAudioRouter::volume(const QString& appId) const {
    return router_->volume(appFor(appId));
}

void AppAudioRouter::setVolume(double value, const QString& appId) {
    router_->setVolume(value, appFor(appId));
}

void AppAudioRouter::setMuted(bool muted, const QString& appId) {
    router_->setMuted(muted, appFor(appId));
}

void AppAudioRouter::setOutput(const QString& outputUID, const QString& appId) {
    router_->setOutput(outputUID.isEmpty() ? std::nullopt : std::optional(outputUID.toStdString()), appFor(appId));
}

float AppAudioRouter::liveLevel(const QStringList& appIds) {
    std::vector<std::string> ids;
    for (const auto& id : appIds)
        ids.push_back(id.toStdString());
    return router_->liveLevel(ids);
}

} // namespace tavrix::app
