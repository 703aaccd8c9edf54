/*
 * Gives the Qt views an AudioRouter that normally lives on a worker thread of its own. A control
 * goes through withRouter, which posts a job for the router and a publish after it; publishing
 * copies the router's state into a shared constant snapshot and queues adopt on this object's
 * thread, where the getters read state_. The worker alone touches router_, devices_, published_
 * and publishQueued_, while the level map is shared under a mutex. Without a worker the same
 * methods call the router directly and adopt its state at once. Teardown has a fixed order:
 * shutdown, then destroying the router on its thread, then stopping the worker.
 */
#include "AppAudioRouter.hpp"

#include "TavrixKit/Audio/AudioDeviceWatcher.hpp"
#include "TavrixKit/Audio/AudioWorker.hpp"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QtDebug>

#include <algorithm>

namespace tavrix::app {

namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// An app without a bundle path gets an empty string, so the views find the same five keys for each
// app.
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

AppAudioRouter::AppAudioRouter(SettingsStore& settings, platform::AudioSystem& audio,
                               std::optional<std::filesystem::path> settingsFolder,
                               std::optional<std::filesystem::path> ledgerMirror, QObject* parent)
    : QObject(parent), worker_(std::make_unique<AudioWorker>("tavrix.sound")) {
    // The constructor may return before the job below runs, so the folder and mirror path go into
    // it by value. The settings and the audio system go in by reference and must outlive this
    // object.
    const auto folder = settingsFolder ? *settingsFolder : defaultSettingsPath().parent_path();
    // Reading the permission and the stored settings may already wait: the router is made on its thread.
    worker_->post([this, &settings, &audio, folder, ledgerMirror = std::move(ledgerMirror)]() mutable {
        AudioRouter::Environment env{audio, *worker_, settings};
        // A raw pointer is enough here, because the destructor destroys the router before worker_
        // itself goes.
        env.post = [worker = worker_.get()](std::function<void()> job) { worker->post(std::move(job)); };
        env.unreadableFile = folder / "appAudioSettings.unreadable.json";
        // A file left alone is said where the user looks (Settings › General), not only in the log.
        auto problems = std::make_shared<std::string>(ledgerMirror ? AudioRouteLedger::mirrorRefusal(*ledgerMirror)
                                                                   : std::string());
        if (!problems->empty()) qWarning("Tavrix: %s", problems->c_str());
        env.ledgerMirror = std::move(ledgerMirror);
        env.log = [problems](const std::string& line) {
            qWarning("%s", line.c_str());
            // Only lines that contain "not kept" are collected for the user; other lines go to the
            // log alone.
            if (line.find("not kept") == std::string::npos) return;
            if (!problems->empty()) *problems += '\n';
            *problems += line + ".";
        };
        router_ = std::make_unique<AudioRouter>(std::move(env));
        if (!problems->empty()) {
            // The text crosses to the application's thread, where fileProblem_ is read. The
            // pointer is tested there again, since this object may be gone by the time the queued
            // call runs.
            QPointer<AppAudioRouter> self(this);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, text = qs(*problems)] {
                    if (!self || self->fileProblem_ == text) return;
                    self->fileProblem_ = text;
                    emit self->fileProblemChanged();
                },
                Qt::QueuedConnection);
        }
        // The callback is set only once the router is built, so the first state has to be
        // published explicitly on the next line.
        router_->setOnChange([this] { publishSoon(); });
        publishNow();
        QPointer<AppAudioRouter> self(this);
        devices_ = std::make_unique<AudioDeviceWatcher>(
            [self] {
                if (self) emit self->devicesChanged();
            },
            [self](std::function<void()> job) {
                // Hands the watcher's jobs to this object's thread; they are dropped once the
                // object is gone.
                if (self) QMetaObject::invokeMethod(self.data(), std::move(job), Qt::QueuedConnection);
            },
            audio);
    });
    // The destructor calls shutdown too; whichever comes second finds shutDown_ set and returns.
    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &AppAudioRouter::shutdown);
}

// Leaves worker_ empty, and that is what the other methods test to choose the inline path.
AppAudioRouter::AppAudioRouter(AudioRouter::Environment env, QObject* parent) : QObject(parent) {
    if (!env.post) {
        QPointer<AppAudioRouter> self(this);
        env.post = [self](std::function<void()> job) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, job = std::move(job)] {
                    // A job may still be queued when this object and its router are destroyed, so
                    // it runs only while the object lives.
                    if (self) job();
                },
                Qt::QueuedConnection);
        };
    }
    router_ = std::make_unique<AudioRouter>(std::move(env));
    router_->setOnChange([this] { publishNow(); });
    publishNow();
}

// The watcher and the router were made on the worker's thread and are destroyed there too, in a
// job posted before the worker is stopped. Inline, the router is destroyed as a member after this
// body, so its callback is cleared first; otherwise a late change would call into a half-destroyed
// object.
AppAudioRouter::~AppAudioRouter() {
    shutdown();
    if (worker_) {
        worker_->post([this] {
            devices_.reset();
            router_.reset();
        });
        worker_->stop();
    } else {
        router_->setOnChange({});
    }
}

void AppAudioRouter::shutdown() {
    if (shutDown_) return;
    shutDown_ = true;
    if (!worker_) {
        router_->shutdown();
        return;
    }
    // The routed streams must be back before the process ends: this one time the main thread waits.
    worker_->sync([this] {
        // The watcher goes first, so no device change is reported while the streams are being put
        // back. The router object itself stays until the destructor.
        devices_.reset();
        if (router_) router_->shutdown();
    });
}

void AppAudioRouter::withRouter(std::function<void(AudioRouter&)> job) {
    if (!worker_) {
        job(*router_);
        return;
    }
    worker_->post([this, job = std::move(job)] {
        // A job that runs after the destructor's reset finds no router and does nothing.
        if (!router_) return;
        job(*router_);
        publishSoon(); // also when nothing changed: the views drop what they assumed meanwhile
    });
}

void AppAudioRouter::publishSoon() {
    if (!worker_) {
        publishNow();
        return;
    }
    // Merges a burst into one publish. With jobs A, B and C queued, A posts a publish behind C,
    // and B and C find the flag set, so one snapshot is taken instead of three. The flag needs no
    // lock, as only the worker's thread uses it.
    if (publishQueued_) return;
    publishQueued_ = true;
    worker_->post([this] {
        // Cleared before publishing, so a change raised during publishNow can queue another
        // publish.
        publishQueued_ = false;
        publishNow();
    });
}

void AppAudioRouter::publishNow() {
    if (!router_) return;
    // The copy is constant once made, so the views' thread can read it without a lock while the
    // router goes on changing its own state.
    auto state = std::make_shared<const AudioRouterState>(router_->state());
    if (!worker_) {
        adopt(std::move(state));
        return;
    }
    // Compares with the worker's own record, because state_ belongs to the views' thread and must
    // not be read here.
    if (published_ && *published_ == *state) return;
    published_ = state;
    QMetaObject::invokeMethod(
        this, [this, state] { adopt(state); }, Qt::QueuedConnection);
}

// Replaces the snapshot before emitting, so a slot on changed already reads the new values. state_
// starts as a default state and is never null, which lets the getters use it before the first
// publish.
void AppAudioRouter::adopt(std::shared_ptr<const AudioRouterState> state) {
    if (*state == *state_) return;
    state_ = std::move(state);
    emit changed();
}

QVariantList AppAudioRouter::apps() const {
    return appList(state_->apps);
}

QStringList AppAudioRouter::protectedApps() const {
    QStringList out;
    for (const auto& id : state_->protectedApps)
        out.push_back(qs(id));
    return out;
}

QVariantList AppAudioRouter::outputs() const {
    QVariantList out;
    for (const auto& o : state_->outputs)
        out.push_back(QVariantMap{{"id", uint(o.id)}, {"name", qs(o.name)}, {"uid", qs(o.uid)}});
    return out;
}

QString AppAudioRouter::permission() const {
    switch (state_->permission) {
    case AudioRouter::Status::granted:
        return "granted";
    case AudioRouter::Status::denied:
        return "denied";
    case AudioRouter::Status::notAsked:
        break;
    }
    return "notAsked";
}

QVariantList AppAudioRouter::playing() const {
    return appList(state_->playing);
}

QString AppAudioRouter::defaultOutputUID() const {
    return qs(state_->defaultOutputUID.value_or(std::string()));
}

void AppAudioRouter::setNowPlayingWanted(bool wanted) {
    withRouter([wanted](AudioRouter& r) { r.setNowPlayingWanted(wanted); });
}

void AppAudioRouter::setVisible(bool visible) {
    withRouter([visible](AudioRouter& r) { r.setVisible(visible); });
}

void AppAudioRouter::pageAppeared() {
    withRouter([](AudioRouter& r) { r.pageAppeared(); });
}

void AppAudioRouter::checkPermission() {
    withRouter([](AudioRouter& r) { r.checkPermission(); });
}

void AppAudioRouter::requestPermission() {
    withRouter([](AudioRouter& r) { r.requestPermission(); });
}

void AppAudioRouter::refresh(bool rescan) {
    withRouter([rescan](AudioRouter& r) { r.refresh(rescan); });
}

void AppAudioRouter::start() {
    withRouter([](AudioRouter& r) { r.start(); });
}

// Looks in the published snapshot, so it belongs on the views' thread. An id the snapshot doesn't
// know still gives a usable record: the id fills the text fields, with no process objects and not
// playing.
AudioApp AppAudioRouter::appFor(const QString& appId) const {
    const auto id = appId.toStdString();
    if (const AudioApp* app = state_->app(id)) return *app;
    return AudioApp{id, id, id, {}, false};
}

QVariantMap AppAudioRouter::setting(const QString& appId) const {
    auto s = state_->setting(appId.toStdString());
    QVariantMap volumes;
    for (const auto& [uid, v] : s.volumes)
        volumes.insert(qs(uid), v);
    return {{"volume", s.volume},
            {"volumes", volumes},
            {"muted", s.muted},
            {"outputUID", qs(s.outputUID.value_or(std::string()))}};
}

double AppAudioRouter::volume(const QString& appId) const {
    return state_->volume(appId.toStdString());
}

// The app is looked up again on the router's thread: its process objects may have changed meanwhile.
void AppAudioRouter::setVolume(double value, const QString& appId) {
    // The fallback is taken by value on the calling thread; the worker then prefers the router's
    // current entry with the same id and uses the fallback only if there is none.
    withRouter([value, fallback = appFor(appId)](AudioRouter& r) {
        auto found =
            std::find_if(r.apps().begin(), r.apps().end(), [&](const AudioApp& a) { return a.id == fallback.id; });
        r.setVolume(value, found == r.apps().end() ? fallback : *found);
    });
}

void AppAudioRouter::setMuted(bool muted, const QString& appId) {
    withRouter([muted, fallback = appFor(appId)](AudioRouter& r) {
        auto found =
            std::find_if(r.apps().begin(), r.apps().end(), [&](const AudioApp& a) { return a.id == fallback.id; });
        r.setMuted(muted, found == r.apps().end() ? fallback : *found);
    });
}

void AppAudioRouter::setOutput(const QString& outputUID, const QString& appId) {
    // Empty text becomes no value, the reverse of setting(), which shows an app without its own
    // output as "".
    std::optional<std::string> uid;
    if (!outputUID.isEmpty()) uid = outputUID.toStdString();
    withRouter([uid, fallback = appFor(appId)](AudioRouter& r) {
        auto found =
            std::find_if(r.apps().begin(), r.apps().end(), [&](const AudioApp& a) { return a.id == fallback.id; });
        r.setOutput(uid, found == r.apps().end() ? fallback : *found);
    });
}

// With a worker this returns at once with the levels of an earlier measurement and asks for a new
// one, so the first call gives 0.
float AppAudioRouter::liveLevel(const QStringList& appIds) {
    std::vector<std::string> ids;
    for (const auto& id : appIds)
        ids.push_back(id.toStdString());
    if (!worker_) return router_->liveLevel(ids);
    // Callers that ask before the job has run share one measurement: the first exchange returns
    // false and posts it, the next ones return true and skip.
    if (!levelsQueued_.exchange(true)) {
        worker_->post([this] {
            levelsQueued_ = false;
            if (!router_) return;
            // Measured outside the lock, which is held only to store the result; a slow
            // measurement therefore doesn't block a view that is reading levels.
            auto levels = router_->liveLevels();
            std::lock_guard lock(levelsMutex_);
            levels_ = std::move(levels);
        });
    }
    float level = 0;
    std::lock_guard lock(levelsMutex_);
    // Ids without a level are skipped. With a at 0.2, b at 0.6 and c unknown, asking for all three
    // gives 0.6; an empty list gives 0.
    for (const auto& id : ids)
        if (auto it = levels_.find(id); it != levels_.end()) level = std::max(level, it->second);
    return level;
}

} // namespace tavrix::app
