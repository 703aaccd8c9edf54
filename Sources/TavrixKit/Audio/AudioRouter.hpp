#pragma once

#include "TavrixKit/Audio/AppAudioSetting.hpp"
#include "TavrixKit/Audio/AppAudioTap.hpp"
#include "TavrixKit/Audio/AudioActivityWatcher.hpp"
#include "TavrixKit/Audio/AudioApps.hpp"
#include "TavrixKit/Audio/AudioCapturePermission.hpp"
#include "TavrixKit/Audio/SoundController.hpp"
#include "TavrixKit/Settings/SettingsStore.hpp"
#include "TavrixKit/Support/Scheduler.hpp"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tavrix {

/// The output an app's sound goes to: its chosen output while that is listed, else the default output.
std::optional<std::string> appTargetOutput(const AppAudioSetting& setting, const std::vector<AudioOutput>& outputs,
                                           const std::optional<std::string>& defaultOutputUID);

/// A copy of what the router publishes, taken on the router's thread and handed whole to the views, which
/// read it on theirs.
struct AudioRouterState {
    using Status = AudioCapturePermission::Status;

    std::vector<AudioApp> apps;
    std::set<std::string> protectedApps;
    std::vector<AudioOutput> outputs;
    Status permission = Status::notAsked;
    std::vector<AudioApp> playing;
    std::optional<std::string> defaultOutputUID;
    bool nowPlayingWanted = false;
    bool visible = false;
    /// False while the sound server cannot be reached or does not answer in time.
    bool serverAnswering = true;
    AppAudioSettings settings;
    /// The sound server has answered at least once since the router started: a server that stops answering
    /// then is one that is not answering, not one that is missing.
    bool serverSeen = false;

    AppAudioSetting setting(const std::string& appId) const;
    /// The app's volume on its target output.
    double volume(const std::string& appId) const;
    /// The listed app of that id, if any.
    const AudioApp* app(const std::string& appId) const;

    bool operator==(const AudioRouterState&) const = default;
};

/// Gives each app its own volume, mute state and output device, and finds the apps making sound now. The
/// rules of the app's sound router, free of any view toolkit: every operation runs on the owner's thread (the
/// app's main thread), pauses run on the scheduler, and every date is the scheduler's continuous clock.
class AudioRouter {
public:
    using Status = AudioCapturePermission::Status;
    using Post = AudioActivityWatcher::Post;

    /// What the router works with. Only `audio`, `scheduler` and `settings` are needed; the rest have
    /// defaults for the running system.
    struct Environment {
        platform::AudioSystem& audio;
        Scheduler& scheduler;
        SettingsStore& settings;
        /// Hands the activity watcher's calls to the owner's thread; none calls on the server's thread.
        Post post{};
        /// The permission's status; default: `AudioCapturePermission::status(audio)`.
        std::function<Status()> permission{};
        /// Asks for the permission, calling back on any thread; default: `AudioCapturePermission::request`.
        std::function<void(std::function<void(bool)>)> requestPermission{};
        /// Where a stored value that cannot be read is kept, under its key as a JSON object (private, by the rules
        /// of `writeOwnFile`: a link only into an earlier such copy); none: not kept.
        std::optional<std::filesystem::path> unreadableFile{};
        /// The mirror of the routed streams' ledger; none: memory only.
        std::optional<std::filesystem::path> ledgerMirror{};
        /// Whom a client's process counts under; default: the running system's rule.
        std::shared_ptr<AudioAppLookup> lookup{};
        /// Told once about a stored value that cannot be read.
        std::function<void(const std::string&)> log{};
    };

    enum class RoutingState { plain, routed, protected_ };

    static constexpr const char* kSettingsKey = "appAudioSettings";
    static constexpr double kSaveDelay = 0.4;
    static constexpr double kFastPause = 0.5, kActivePause = 2, kIdlePause = 30;
    static constexpr double kSilenceBeforeProtection = 8, kIdleBeforeReplacement = 15;
    static constexpr std::size_t kCandidates = 6;
    static constexpr float kSoundThreshold = 0.0005f;
    static constexpr double kPlayingWindow = 1.0;
    static constexpr int kRescanEvery = 15;

    explicit AudioRouter(Environment environment);
    ~AudioRouter();

    AudioRouter(const AudioRouter&) = delete;
    AudioRouter& operator=(const AudioRouter&) = delete;

    // --- Published state -------------------------------------------------------------------------------

    const std::vector<AudioApp>& apps() const { return apps_; }
    const std::set<std::string>& protectedApps() const { return protectedApps_; }
    const std::vector<AudioOutput>& outputs() const { return outputs_; }
    Status permission() const { return permission_; }
    const std::vector<AudioApp>& playing() const { return playing_; }
    const std::optional<std::string>& defaultOutputUID() const { return defaultOutputUID_; }
    bool nowPlayingWanted() const { return nowPlayingWanted_; }
    bool visible() const { return visible_; }
    /// False while the sound server cannot be reached or does not answer in time (found at each reading).
    bool serverAnswering() const { return serverAnswering_; }
    /// A copy of everything above, with the settings.
    AudioRouterState state() const;
    /// Called after any published value changed (also after a tap or meter came or went).
    void setOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }

    // --- Per-app controls ------------------------------------------------------------------------------

    AppAudioSetting setting(const AudioApp& app) const;
    double volume(const AudioApp& app) const;
    void setVolume(double value, const AudioApp& app);
    void setMuted(bool muted, const AudioApp& app);
    void setOutput(const std::optional<std::string>& outputUID, const AudioApp& app);
    /// The largest latest level of the apps' routing taps, else meters; 0 for none.
    float liveLevel(const std::vector<std::string>& ids);
    /// The latest level of each app with a routing tap, else a meter.
    std::map<std::string, float> liveLevels();

    void pageAppeared();
    void setVisible(bool visible);
    void checkPermission();
    /// Asks for the permission, then reads the status again and refreshes with a rescan (on this thread).
    void requestPermission();

    // --- The working half ------------------------------------------------------------------------------

    /// Starts the activity watcher and the loop; once.
    void start();
    void refresh(bool rescan);
    void setNowPlayingWanted(bool wanted);
    /// Orderly exit: writes a pending save at once, then puts every routed stream back.
    void shutdown();

    /// The routing state of an app and the apps metered now (what the views cannot see, for checks).
    RoutingState routingState(const std::string& id) const;
    bool isMetered(const std::string& id) const { return meters_.contains(id); }
    /// Passes the loop has run since it last (re)started.
    int passNumber() const { return pass_; }

private:
    std::optional<std::string> target(const AppAudioSetting& s) const;
    float gain(const AppAudioSetting& s) const;
    void update(const AudioApp& app, const std::function<void(AppAudioSetting&)>& change);
    void scheduleSave();
    void flushSave();
    void loadSettings();
    void startLoop();
    void runPass(std::uint64_t generation);
    void updateNowPlaying(bool rescan);
    void setPlaying(std::vector<AudioApp> apps);
    /// The app plays but its level cannot be heard: it is muted or at no volume.
    bool levelUnknown(const AudioApp& app) const;
    /// Reads the server's lists and the apps afresh, unless this pass already did (a refresh and a now-playing
    /// scan of one pass share one reading). False when the server cannot be reached.
    bool rescanServer();
    std::unique_ptr<AppAudioTap> makeRoutingTap(const AudioApp& app, const std::string& target, float gain);
    void changed();
    double since(MonoTime t) const;

    Environment env_;
    AudioTapContext context_;
    std::function<void()> onChange_;

    std::vector<AudioApp> apps_;
    std::set<std::string> protectedApps_;
    std::vector<AudioOutput> outputs_;
    Status permission_ = Status::notAsked;
    std::vector<AudioApp> playing_;
    std::optional<std::string> defaultOutputUID_;
    AppAudioSettings settings_;
    std::map<std::string, std::unique_ptr<AppAudioTap>> taps_;
    std::map<std::string, MonoTime> playingSince_;
    std::map<std::string, MonoTime> lastPlayed_;
    std::optional<Scheduler::TimerId> saveTimer_;
    std::unique_ptr<AudioActivityWatcher> watcher_;
    std::map<std::string, std::unique_ptr<AppAudioTap>> meters_;
    std::vector<AudioApp> candidates_;
    std::map<std::string, MonoTime> lastSound_;
    bool nowPlayingWanted_ = false;
    bool visible_ = false;
    bool serverAnswering_ = true;
    bool serverSeen_ = false;

    std::vector<AudioApp> scannedApps_;
    bool inPass_ = false;      ///< within one loop pass or one watcher call
    bool passScanned_ = false; ///< this pass has read the server
    bool scanOk_ = false;

    bool looping_ = false;
    std::uint64_t loopGeneration_ = 0;
    std::optional<Scheduler::TimerId> loopTimer_;
    int pass_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace tavrix
