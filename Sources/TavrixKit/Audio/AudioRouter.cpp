/*
 * Applies each app's stored volume, mute and output to its streams through a tap per app, and
 * works out which apps are sounding. `refresh` compares the scanned apps with `settings_` and
 * makes, adjusts or stops the entries of `taps_`; `updateNowPlaying` reads levels from those taps,
 * or from `meters_` for apps without one. Both run from a timer that `runPass` sets again each
 * time and from the activity watcher, and share one server scan per pass. Delayed callbacks check
 * `alive_` first, so one that comes after destruction does nothing. `shutdown` stops taps and
 * meters before the ledger puts back whatever is left.
 */
#include "TavrixKit/Audio/AudioRouter.hpp"

#include "TavrixKit/Settings/SettingsFile.hpp"
#include "TavrixKit/Support/SafeFiles.hpp"

#include <algorithm>
#include <system_error>

namespace tavrix {

namespace {

// Compares ids in order, and lists of different length differ. A change in an app's other fields
// does not count, so `setPlaying` then keeps the list it has.
bool sameIds(const std::vector<AudioApp>& a, const std::vector<AudioApp>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const AudioApp& x, const AudioApp& y) { return x.id == y.id; });
}

} // namespace

std::optional<std::string> appTargetOutput(const AppAudioSetting& s, const std::vector<AudioOutput>& outputs,
                                           const std::optional<std::string>& defaultOutputUID) {
    // A chosen output counts only while it is listed. With "B" chosen and only "A" present, the
    // default is used; the choice itself stays stored and applies again when "B" returns.
    if (s.outputUID &&
        std::any_of(outputs.begin(), outputs.end(), [&](const AudioOutput& o) { return o.uid == *s.outputUID; }))
        return s.outputUID;
    return defaultOutputUID;
}

AppAudioSetting AudioRouterState::setting(const std::string& appId) const {
    auto it = settings.find(appId);
    return it == settings.end() ? AppAudioSetting() : it->second;
}

double AudioRouterState::volume(const std::string& appId) const {
    auto s = setting(appId);
    // Volumes are kept per output, so the answer depends on where the app would play now and can
    // change when an output comes or goes.
    return s.volumeOn(appTargetOutput(s, outputs, defaultOutputUID));
}

// The pointer leads into this state's own `apps` and is good only while that list is unchanged.
const AudioApp* AudioRouterState::app(const std::string& appId) const {
    auto it = std::find_if(apps.begin(), apps.end(), [&](const AudioApp& a) { return a.id == appId; });
    return it == apps.end() ? nullptr : &*it;
}

AudioRouter::AudioRouter(Environment environment)
    : env_(std::move(environment)), context_(env_.audio, env_.ledgerMirror) {
    // Parts the caller left out are filled in before `permission_` is read below, which calls one
    // of them.
    if (!env_.permission) env_.permission = [&audio = env_.audio] { return AudioCapturePermission::status(audio); };
    if (!env_.requestPermission)
        env_.requestPermission = [&audio = env_.audio](std::function<void(bool)> done) {
            AudioCapturePermission::request(std::move(done), audio);
        };
    if (!env_.lookup) env_.lookup = std::make_shared<AudioAppLookup>();
    permission_ = env_.permission();
    loadSettings();
}

AudioRouter::~AudioRouter() {
    *alive_ = false;
    if (loopTimer_) env_.scheduler.cancel(*loopTimer_);
    // A save still waiting is dropped here; `shutdown` is what writes it.
    if (saveTimer_) env_.scheduler.cancel(*saveTimer_);
    // Goes before the taps, so no activity callback comes while they are being released.
    watcher_.reset();
    // Releasing the taps puts their streams back.
    meters_.clear();
    taps_.clear();
}

void AudioRouter::changed() {
    if (onChange_) onChange_();
}

double AudioRouter::since(MonoTime t) const {
    return std::chrono::duration<double>(env_.scheduler.now() - t).count();
}

// --- Settings ------------------------------------------------------------------------------------------------------

void AudioRouter::loadSettings() {
    auto stored = env_.settings.value(kSettingsKey);
    if (!stored) return;
    if (auto parsed = parseAppAudioSettings(*stored)) {
        settings_ = std::move(*parsed);
        return;
    }
    // Start with no settings, but keep what was there so that the next save loses nothing for good.
    std::string kept;
    if (env_.unreadableFile) {
        // Private like the settings it comes from, and kept under its key, as in the settings file: through a link
        // only into an earlier copy of this user's, one that holds that key and nothing else. Any other JSON file
        // (a project.json) is left as it is.
        static const OwnFileKind kind{maxSettingsFileSize, [](std::string_view text) {
                                          auto copy = nlohmann::json::parse(text, nullptr, false);
                                          return copy.is_object() && copy.size() == 1 && copy.contains(kSettingsKey);
                                      }};
        auto& calls = FileCalls::system();
        // Starts from the result of making the folder, so that a failure there is reported by the
        // same branches as a failed write.
        OwnFileWrite written{makeOwnFolder(calls, env_.unreadableFile->parent_path())};
        if (!written.error)
            written =
                writeOwnFile(calls, *env_.unreadableFile, nlohmann::json{{kSettingsKey, *stored}}.dump(2) + '\n', kind);
        const auto name = env_.unreadableFile->filename().string();
        // Asked before the error, because a refusal can carry an error code too and has its own
        // wording.
        if (written.refusal != LinkRefusal::none)
            kept = "; not kept: " + name + " " + linkRefusalText(written.refusal, written.error);
        else if (written.error)
            kept = "; not kept in " + name + ": " + std::system_category().message(written.error);
        else
            kept = "; kept in " + env_.unreadableFile->string();
    }
    if (env_.log)
        env_.log(std::string("The stored \"") + kSettingsKey + "\" could not be read; starting without them" + kept);
}

AppAudioSetting AudioRouter::setting(const AudioApp& app) const {
    auto it = settings_.find(app.id);
    return it == settings_.end() ? AppAudioSetting() : it->second;
}

std::optional<std::string> AudioRouter::target(const AppAudioSetting& s) const {
    return appTargetOutput(s, outputs_, defaultOutputUID_);
}

AudioRouterState AudioRouter::state() const {
    // The values are matched by position, so their order must follow what `AudioRouterState`
    // expects.
    return {apps_,    protectedApps_,   outputs_,  permission_, playing_, defaultOutputUID_, nowPlayingWanted_,
            visible_, serverAnswering_, settings_, serverSeen_};
}

// Muting gives a gain of 0 and leaves the stored volume alone, so unmuting brings it back.
float AudioRouter::gain(const AppAudioSetting& s) const {
    return s.muted ? 0.0f : float(s.volumeOn(target(s)));
}

double AudioRouter::volume(const AudioApp& app) const {
    auto s = setting(app);
    return s.volumeOn(target(s));
}

void AudioRouter::setVolume(double value, const AudioApp& app) {
    // NaN has to be caught first: every comparison with it is false, so `clamp` would pass it on
    // into the settings. Other values are limited, 1.4 to 1.0 and -0.2 to 0.
    if (std::isnan(value)) return;
    value = std::clamp(value, 0.0, 1.0);
    // The volume is stored for the output the app would play on now. The general `volume` is set
    // only when no output is known at all.
    auto to = target(setting(app));
    update(app, [&](AppAudioSetting& s) {
        if (to)
            s.volumes[*to] = value;
        else
            s.volume = value;
    });
}

void AudioRouter::setMuted(bool muted, const AudioApp& app) {
    update(app, [&](AppAudioSetting& s) { s.muted = muted; });
}

void AudioRouter::setOutput(const std::optional<std::string>& outputUID, const AudioApp& app) {
    update(app, [&](AppAudioSetting& s) { s.outputUID = outputUID; });
}

// Every change of a setting comes through here: it is stored, a save is scheduled, listeners are
// told, and the routing is brought in line, by a change of gain alone where that is enough.
void AudioRouter::update(const AudioApp& app, const std::function<void(AppAudioSetting&)>& change) {
    auto s = setting(app);
    const auto oldOutput = s.outputUID;
    change(s);
    // Settings equal to the defaults are not kept, so an empty `settings_` means there is nothing
    // to route, which `refresh` relies on to return early.
    if (s.isDefault())
        settings_.erase(app.id);
    else
        settings_[app.id] = s;
    scheduleSave();
    // A change by the user gives a protected app another try at being routed.
    const bool wasProtected = protectedApps_.erase(app.id) > 0;
    changed();

    // Looked up only after `changed()`, because a listener may call back into the router and alter
    // `taps_`.
    auto tap = taps_.find(app.id);
    // With the output unchanged the running tap only needs the new gain, so moving a slider costs
    // no scan and no new tap.
    if (tap != taps_.end() && !wasProtected && oldOutput == s.outputUID) {
        tap->second->setVolume(gain(s));
        // Back at untouched values the app needs no tap, and `refresh` is what stops it.
        if (s.isUntouched(target(s))) refresh(false);
        return;
    }
    refresh(false);
}

void AudioRouter::scheduleSave() {
    // Each change starts the delay anew, so a run of quick changes is written once, after the
    // last.
    if (saveTimer_) env_.scheduler.cancel(*saveTimer_);
    std::weak_ptr<bool> alive = alive_;
    saveTimer_ = env_.scheduler.after(Seconds(kSaveDelay), [this, alive] {
        if (auto a = alive.lock(); a && *a) flushSave();
    });
}

void AudioRouter::flushSave() {
    // Called directly, as from `shutdown`, this keeps the waiting timer from writing a second
    // time.
    if (saveTimer_) env_.scheduler.cancel(*saveTimer_);
    saveTimer_.reset();
    env_.settings.set(kSettingsKey, encodeAppAudioSettings(settings_));
}

// Returns the loudest of the given apps. An id with neither tap nor meter adds nothing, so the
// result is 0 when none is known.
float AudioRouter::liveLevel(const std::vector<std::string>& ids) {
    float level = 0;
    for (const auto& id : ids) {
        if (auto t = taps_.find(id); t != taps_.end())
            level = std::max(level, t->second->latestLevel());
        else if (auto m = meters_.find(id); m != meters_.end())
            level = std::max(level, m->second->latestLevel());
    }
    return level;
}

std::map<std::string, float> AudioRouter::liveLevels() {
    std::map<std::string, float> levels;
    for (auto& [id, meter] : meters_)
        levels[id] = meter->latestLevel();
    // Written after the meters, so that a tap's level wins if an app has both for a moment.
    for (auto& [id, tap] : taps_)
        levels[id] = tap->latestLevel();
    return levels;
}

// --- Permission and visibility ------------------------------------------------------------------------------------

void AudioRouter::pageAppeared() {
    bool notify = !visible_;
    // Must be set before `refresh`, which returns at once when nothing is visible, set, tapped or
    // pending.
    visible_ = true;
    auto status = env_.permission();
    if (status != permission_) {
        permission_ = status;
        notify = true;
    }
    if (notify) changed();
    refresh(true);
}

// Starts no scan itself: `runPass` reads `visible_` to choose its rescans and its pause.
void AudioRouter::setVisible(bool visible) {
    if (visible_ == visible) return;
    visible_ = visible;
    changed();
}

void AudioRouter::checkPermission() {
    auto status = env_.permission();
    if (status == permission_) return;
    permission_ = status;
    changed();
    // `refresh` starts or stops taps according to `permission_`, so a new status has no effect
    // until it runs.
    refresh(true);
}

void AudioRouter::requestPermission() {
    std::weak_ptr<bool> alive = alive_;
    // Copied so that the callback can use it without reading `env_`, which may be gone by then.
    auto post = env_.post;
    // The answer passed in is ignored; the status is read again, so that `permission_` has a
    // single source.
    env_.requestPermission([this, alive, post](bool) {
        auto resume = [this, alive] {
            // Checked where `resume` runs and not where it is posted, since the router may be
            // destroyed in between.
            auto a = alive.lock();
            if (!a || !*a) return;
            auto status = env_.permission();
            if (status != permission_) {
                permission_ = status;
                changed();
            }
            refresh(true);
        };
        if (post)
            post(resume);
        else
            resume();
    });
}

// --- The loop ------------------------------------------------------------------------------------------------------

void AudioRouter::start() {
    if (looping_) return;
    looping_ = true;
    // Streams a run that was killed left routed are put back before anything is routed.
    context_.ledger().recoverOnce();
    std::weak_ptr<bool> alive = alive_;
    watcher_ = std::make_unique<AudioActivityWatcher>(
        [this, alive] {
            auto a = alive.lock();
            if (!a || !*a) return;
            // Marks the two calls below as one pass, so that they share a scan.
            inPass_ = true;
            passScanned_ = false;
            refresh(true);
            updateNowPlaying(true);
            inPass_ = false;
        },
        env_.post, env_.scheduler, env_.audio);
    // Runs outside a pass and therefore does its own scan.
    updateNowPlaying(true);
    // `updateNowPlaying` may already have started the loop on finding candidates; this replaces
    // that timer, so one loop remains.
    startLoop();
}

void AudioRouter::startLoop() {
    if (loopTimer_) env_.scheduler.cancel(*loopTimer_);
    // The number tells loops apart: a pass that belongs to an older loop sees that it differs and
    // ends without setting a timer.
    const auto generation = ++loopGeneration_;
    // Pass 0 always rescans, since 0 divides evenly by `kRescanEvery`.
    pass_ = 0;
    std::weak_ptr<bool> alive = alive_;
    loopTimer_ = env_.scheduler.after(Seconds(0), [this, alive, generation] {
        if (auto a = alive.lock(); a && *a) runPass(generation);
    });
}

void AudioRouter::runPass(std::uint64_t generation) {
    if (generation != loopGeneration_) return;
    loopTimer_.reset();
    const bool tapActive = std::any_of(taps_.begin(), taps_.end(), [](const auto& t) { return t.second->isRunning(); });
    const int number = pass_;
    inPass_ = true;
    passScanned_ = false;
    const bool rescanPass = number % kRescanEvery == 0;
    // Besides the regular rescans, one is done while the ledger has something to put back, and
    // while visible on every second pass, or on each pass as long as there are no candidates.
    const bool rescan =
        rescanPass || context_.ledger().hasPending() || (visible_ && (number % 2 == 0 || candidates_.empty()));
    // Without a rescan, `refresh` still passes on gains and times the silence of running taps
    // against the last known apps.
    if (rescan || tapActive) refresh(rescan);
    if (rescanPass)
        updateNowPlaying(true);
    else if (!candidates_.empty())
        updateNowPlaying(false);
    inPass_ = false;
    if (generation != loopGeneration_) return; // restarted from within this pass: the new loop runs on
    ++pass_;
    const bool pending = context_.ledger().hasPending();
    // A server that stopped answering is asked again soon, so its return shows.
    const double pause = !candidates_.empty()                                      ? kFastPause
                         : (tapActive || visible_ || pending || !serverAnswering_) ? kActivePause
                                                                                   : kIdlePause;
    std::weak_ptr<bool> alive = alive_;
    loopTimer_ = env_.scheduler.after(Seconds(pause), [this, alive, generation] {
        if (auto a = alive.lock(); a && *a) runPass(generation);
    });
}

// --- Routing -------------------------------------------------------------------------------------------------------

bool AudioRouter::rescanServer() {
    // Within a pass the second caller gets the first scan's result, so `refresh` and
    // `updateNowPlaying` work from the same apps. Outside a pass each call scans, because line-ups
    // kept from earlier may be stale.
    if (inPass_ && passScanned_) return scanOk_;
    passScanned_ = inPass_;
    scanOk_ = context_.rescan();
    if (scanOk_ && !serverSeen_) {
        // Never set back, unlike `serverAnswering_`, which follows each scan.
        serverSeen_ = true;
        changed();
    }
    scannedApps_ =
        scanOk_ ? AudioApps::all(context_.clients(), context_.streams(), *env_.lookup) : std::vector<AudioApp>{};
    if (scanOk_ != serverAnswering_) {
        serverAnswering_ = scanOk_;
        changed();
    }
    return scanOk_;
}

// May give no tap, so callers have to test the result. The `false` is what sets a routing tap
// apart from a meter, which `updateNowPlaying` makes with `true`.
std::unique_ptr<AppAudioTap> AudioRouter::makeRoutingTap(const AudioApp& app, const std::string& to, float g) {
    return AppAudioTap::make(app.processObjects, to, g, false, defaultOutputUID_, context_, env_.scheduler.now());
}

void AudioRouter::refresh(bool rescan) {
    auto& ledger = context_.ledger();
    // Keeps the router from asking the server for apps when nobody looks, nothing is set or
    // tapped, and the ledger has nothing waiting.
    if (!visible_ && settings_.empty() && taps_.empty() && !ledger.hasPending()) return;
    const MonoTime now = env_.scheduler.now();
    bool notify = false;

    if (rescan) {
        if (rescanServer()) {
            // What an earlier run (or a stop while the server was away) left changed goes back before any
            // stream is routed again.
            ledger.retryPending();
            // Copied rather than moved, as `updateNowPlaying` may use the same scan later in this
            // pass.
            auto apps = scannedApps_;
            auto outputs = SoundController::listed(context_.outputs());
            std::optional<std::string> defaultUID;
            if (auto d = context_.defaultOutput()) defaultUID = context_.outputUID(*d);
            notify = apps != apps_ || outputs != outputs_ || defaultUID != defaultOutputUID_;
            apps_ = std::move(apps);
            outputs_ = std::move(outputs);
            defaultOutputUID_ = std::move(defaultUID);
        } else {
            // No server: no apps, no outputs.
            notify = !apps_.empty() || !outputs_.empty() || defaultOutputUID_;
            // With the list empty, the last loop below stops every tap.
            apps_.clear();
            outputs_.clear();
            defaultOutputUID_.reset();
        }
    }

    for (const auto& app : apps_) {
        if (app.isPlaying) {
            // Keeps the start of the current stretch of playing, while `lastPlayed_` moves on with
            // each refresh.
            playingSince_.try_emplace(app.id, now);
            lastPlayed_[app.id] = now;
        } else {
            playingSince_.erase(app.id);
        }
    }
    for (auto it = protectedApps_.begin(); it != protectedApps_.end();) {
        auto app = std::find_if(apps_.begin(), apps_.end(), [&](const AudioApp& a) { return a.id == *it; });
        // Protection lasts for one stretch of playing: once the app stops or disappears, it may be
        // routed again.
        if (app == apps_.end() || !app->isPlaying) {
            it = protectedApps_.erase(it);
            notify = true;
        } else {
            ++it;
        }
    }

    for (const auto& app : apps_) {
        const auto s = setting(app);
        const auto to = target(s);
        auto existing = taps_.find(app.id);
        // An app is left alone without permission, with an untouched setting, while protected, or
        // when there is no output to send it to. A tap it still has is stopped.
        if (permission_ != Status::granted || s.isUntouched(to) || protectedApps_.contains(app.id) || !to) {
            if (existing != taps_.end()) {
                auto tap = std::move(existing->second);
                taps_.erase(existing);
                tap->stop();
                notify = true;
            }
            continue;
        }
        const float g = gain(s);
        if (existing != taps_.end()) {
            auto& tap = *existing->second;
            // A tap is kept only while it has the same processes, output and source. Any
            // difference leads to a new one below.
            if (tap.processObjects() == app.processObjects && tap.outputUID() == *to &&
                tap.sourceUID() == defaultOutputUID_) {
                tap.setVolume(g);
                if (rescan) tap.sync();
                auto since = playingSince_.find(app.id);
                double playingTime = 0;
                // Counted from the later of the two starts: an app playing since second 10 whose
                // tap started at 14 has, at second 20, been heard for 6 seconds, not 10.
                if (since != playingSince_.end())
                    playingTime = std::chrono::duration<double>(now - std::max(tap.started(), since->second)).count();
                // A tap that hears nothing from a playing app for this long is taken away, and the
                // app plays unrouted. A muted app, or one at gain 0, is excluded, since its
                // silence is what the setting asks for.
                if (app.isPlaying && !tap.hasHeardSound() && !s.muted && playingTime > kSilenceBeforeProtection &&
                    g > 0) {
                    protectedApps_.insert(app.id);
                    auto owned = std::move(existing->second);
                    taps_.erase(existing);
                    owned->stop();
                    notify = true;
                    continue;
                }
                auto last = lastPlayed_.find(app.id);
                // An app that has not been seen playing counts as idle straight away.
                const bool idle = last == lastPlayed_.end() ||
                                  std::chrono::duration<double>(now - last->second).count() > kIdleBeforeReplacement;
                if (!app.isPlaying && idle && tap.isRunning()) {
                    // Here the old tap stops first, unlike below, so its streams go back before
                    // the new one takes hold. `tap` refers to the old object and must not be used
                    // after this.
                    existing->second->stop();
                    auto fresh = makeRoutingTap(app, *to, g);
                    if (fresh)
                        existing->second = std::move(fresh);
                    else
                        taps_.erase(existing);
                    notify = true;
                }
                continue;
            }
        }
        // No tap, or one that no longer matches: the new one is made before the old one stops, so it takes
        // the streams over and the old one's stop puts nothing back.
        auto fresh = makeRoutingTap(app, *to, g);
        if (existing != taps_.end()) {
            auto old = std::move(existing->second);
            taps_.erase(existing);
            old->stop();
        }
        // If no tap could be made the app stays without one, and the next `refresh` tries again.
        if (fresh) taps_[app.id] = std::move(fresh);
        notify = true;
    }

    for (auto it = taps_.begin(); it != taps_.end();) {
        const bool listed =
            std::any_of(apps_.begin(), apps_.end(), [&](const AudioApp& a) { return a.id == it->first; });
        if (listed) {
            ++it;
            continue;
        }
        // The app has left the list, or a failed scan emptied it.
        it->second->stop();
        it = taps_.erase(it);
        notify = true;
    }
    // Told once, after all taps are settled, so a listener that reads `state()` sees the finished
    // result.
    if (notify) changed();
}

// --- Now playing ---------------------------------------------------------------------------------------------------

void AudioRouter::setNowPlayingWanted(bool wanted) {
    if (nowPlayingWanted_ == wanted) return;
    nowPlayingWanted_ = wanted;
    changed();
    updateNowPlaying(true);
}

void AudioRouter::setPlaying(std::vector<AudioApp> apps) {
    if (sameIds(apps, playing_)) return;
    playing_ = std::move(apps);
    changed();
}

void AudioRouter::updateNowPlaying(bool rescan) {
    // When nobody wants the list, meters, candidates and the list itself are cleared, with at most
    // one notification.
    if (!nowPlayingWanted_) {
        const bool had = !meters_.empty();
        for (auto& [id, meter] : meters_)
            meter->stop();
        meters_.clear();
        candidates_.clear();
        if (!playing_.empty()) {
            playing_.clear();
            changed();
        } else if (had) {
            changed();
        }
        return;
    }
    if (rescan) {
        const bool wasEmpty = candidates_.empty();
        candidates_.clear();
        if (rescanServer()) {
            for (const auto& app : scannedApps_) {
                if (!app.isPlaying) continue;
                // Limits how many apps are metered: the first playing ones in scan order are
                // taken.
                if (candidates_.size() == kCandidates) break;
                candidates_.push_back(app);
            }
        }
        // Going from no candidates to some restarts the loop, so the first fast pass comes now and
        // not after the rest of a long pause. `runPass` notices the new generation and ends its
        // own loop.
        if (wasEmpty && !candidates_.empty() && looping_) startLoop();
    }
    // Levels cannot be measured without permission, so each candidate counts as sounding.
    if (permission_ != Status::granted) {
        for (auto& [id, meter] : meters_)
            meter->stop();
        meters_.clear();
        setPlaying(candidates_);
        return;
    }

    const MonoTime now = env_.scheduler.now();
    std::optional<std::string> source = defaultOutputUID_;
    // `refresh` may have returned early and never learned the default output, so it is asked for
    // directly.
    if (!source) source = SoundController::defaultOutputUID(env_.audio);
    bool notify = false;
    for (const auto& app : candidates_) {
        // A new candidate starts as if just heard, so it is listed at once and has a full
        // `kPlayingWindow` to make a sound.
        lastSound_.try_emplace(app.id, now);
        float peak = 0;
        // A tap reports peaks as well, so a meter beside it is not needed.
        if (auto tap = taps_.find(app.id); tap != taps_.end()) {
            if (auto m = meters_.find(app.id); m != meters_.end()) {
                m->second->stop();
                meters_.erase(m);
                notify = true;
            }
            peak = tap->second->takeRecentPeak();
        } else {
            auto m = meters_.find(app.id);
            // A meter covers a fixed set of processes and is made anew when the app's set changes.
            if ((m == meters_.end() || m->second->processObjects() != app.processObjects) && source) {
                if (m != meters_.end()) {
                    m->second->stop();
                    meters_.erase(m);
                }
                if (auto meter = AppAudioTap::make(app.processObjects, *source, 0, true, std::nullopt, context_, now))
                    meters_[app.id] = std::move(meter);
                notify = true;
                m = meters_.find(app.id);
            } else if (m != meters_.end() && rescan) {
                m->second->sync();
            }
            if (m == meters_.end()) {
                // With no meter there is no level to judge by, so a playing app gets the benefit
                // of the doubt.
                lastSound_[app.id] = now;
                continue;
            }
            peak = m->second->takeRecentPeak();
        }
        // Low peaks alone do not make an app silent: its level may be unreadable, or it may be
        // using an input, as in a call where nobody speaks.
        if (peak > kSoundThreshold || levelUnknown(app) || AudioApps::isUsingInput(app, env_.audio))
            lastSound_[app.id] = now;
    }
    auto isCandidate = [&](const std::string& id) {
        return std::any_of(candidates_.begin(), candidates_.end(), [&](const AudioApp& a) { return a.id == id; });
    };
    for (auto it = meters_.begin(); it != meters_.end();) {
        if (isCandidate(it->first)) {
            ++it;
            continue;
        }
        it->second->stop();
        it = meters_.erase(it);
        notify = true;
    }
    // An app that comes back later thus starts with a fresh window and not with an old time.
    std::erase_if(lastSound_, [&](const auto& entry) { return !isCandidate(entry.first); });

    std::vector<AudioApp> sounding;
    // Pauses shorter than `kPlayingWindow` do not remove an app, so the list does not flicker
    // between sounds.
    for (const auto& app : candidates_)
        if (std::chrono::duration<double>(now - lastSound_[app.id]).count() < kPlayingWindow) sounding.push_back(app);
    if (notify) changed();
    setPlaying(std::move(sounding));
}

bool AudioRouter::levelUnknown(const AudioApp& app) const {
    // The meters hear a stream after its volume: a muted stream, or one at no volume or at a gain too low for
    // the meters to tell its level, is still playing.
    if (auto tap = taps_.find(app.id); tap != taps_.end() && !tap->second->levelKnown()) return true;
    // The search needs `processObjects` in ascending order. A stream that lists no channels counts
    // as being at no volume, because `all_of` is true for an empty range.
    return std::any_of(context_.streams().begin(), context_.streams().end(), [&](const platform::PlaybackStream& s) {
        return s.running && s.client &&
               std::binary_search(app.processObjects.begin(), app.processObjects.end(), *s.client) &&
               (s.muted || std::all_of(s.channels.begin(), s.channels.end(), [](double c) { return c <= 0; }));
    });
}

// --- Exit ----------------------------------------------------------------------------------------------------------

void AudioRouter::shutdown() {
    // Writes only when a change is waiting; otherwise the stored settings are already current.
    if (saveTimer_) flushSave();
    if (loopTimer_) env_.scheduler.cancel(*loopTimer_);
    loopTimer_.reset();
    // Makes a pass that is under way end without setting its timer again. `looping_` stays set, so
    // a later `start` does nothing.
    ++loopGeneration_;
    watcher_.reset();
    for (auto& [id, meter] : meters_)
        meter->stop();
    meters_.clear();
    for (auto& [id, tap] : taps_)
        tap->stop();
    taps_.clear();
    // Comes last: the taps have let go of their streams by now, and this puts back what is still
    // listed, including memories kept for a group's next stream.
    context_.ledger().releaseAll();
}

AudioRouter::RoutingState AudioRouter::routingState(const std::string& id) const {
    // A protected app has no tap, so without this test it would look like one that was never
    // routed.
    if (protectedApps_.contains(id)) return RoutingState::protected_;
    return taps_.contains(id) ? RoutingState::routed : RoutingState::plain;
}

} // namespace tavrix
