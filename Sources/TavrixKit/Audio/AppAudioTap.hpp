#pragma once

#include "TavrixKit/Audio/AudioRouteLedger.hpp"
#include "TavrixKit/Platform/AudioSystem.hpp"
#include "TavrixKit/Support/Clock.hpp"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavrix {

/// What the taps of one owner share: the sound server, the ledger of routed streams, and the server's
/// streams and outputs as last read (`rescan`), which the taps work on between reads.
class AudioTapContext {
public:
    AudioTapContext(platform::AudioSystem& audio, std::optional<std::filesystem::path> ledgerMirror);

    platform::AudioSystem& audio() { return audio_; }
    AudioRouteLedger& ledger() { return ledger_; }

    /// Reads the clients, playback streams, outputs and default output afresh; false when the server cannot
    /// be reached (the last lists stay).
    bool rescan();
    /// Reads only the playback streams afresh.
    bool rescanStreams();

    const std::vector<platform::AudioClient>& clients() const { return clients_; }
    const std::vector<platform::PlaybackStream>& streams() const { return streams_; }
    const std::vector<platform::AudioDevice>& outputs() const { return outputs_; }
    std::optional<std::uint32_t> defaultOutput() const { return defaultOutput_; }
    std::optional<std::uint32_t> outputId(const std::string& uid) const;
    std::optional<std::string> outputUID(std::uint32_t id) const;
    bool scanned() const { return scanned_; }
    /// Bumped at each rescan that finds the server started anew: every index read before names nothing now.
    std::uint64_t serverGeneration() const { return generation_; }

private:
    platform::AudioSystem& audio_;
    AudioRouteLedger ledger_;
    std::vector<platform::AudioClient> clients_;
    std::vector<platform::PlaybackStream> streams_;
    std::vector<platform::AudioDevice> outputs_;
    std::optional<std::uint32_t> defaultOutput_;
    bool scanned_ = false;
    std::uint64_t instance_ = 0;
    std::uint64_t generation_ = 0;
};

/// One app's sound carried at its own gain to a chosen output, while its level is measured; or, listen-only,
/// only measured. On the sound server this is a route over every playback stream of the app's clients (also
/// streams that start later, taken in by `sync`): the gain is each stream's volume (linear, so it scales the
/// samples; gain 0 mutes the stream), the stream is moved to the output when the app has a chosen one (the
/// output differs from the source), and a peak meter on each stream measures its level. The server applies
/// the volume before the meter sees the sound, so a route divides the level by the gain (capped at 1) to give
/// the level before the gain; at gain 0 no level is known and it reads 0. Everything it changes is recorded in
/// the ledger first and put back by `stop()`.
class AppAudioTap {
public:
    /// The step that failed, with the server's status (-1 when it gave none).
    struct Failure {
        enum class Step { tap, aggregate, ioProc, start } step;
        std::int32_t status = -1;
    };

    /// Makes and starts a tap; absent on failure (`failure` says which step), leaving nothing behind.
    /// `tap`: the server cannot be reached; `aggregate`: the output is unknown.
    static std::unique_ptr<AppAudioTap> make(std::vector<std::uint32_t> processObjects, std::string outputUID,
                                             float volume, bool listenOnly, std::optional<std::string> sourceUID,
                                             AudioTapContext& context, MonoTime now, Failure* failure = nullptr);
    ~AppAudioTap();

    AppAudioTap(const AppAudioTap&) = delete;
    AppAudioTap& operator=(const AppAudioTap&) = delete;

    const std::vector<std::uint32_t>& processObjects() const { return processObjects_; }
    const std::string& outputUID() const { return outputUID_; }
    const std::optional<std::string>& sourceUID() const { return sourceUID_; }
    MonoTime started() const { return started_; }
    bool listenOnly() const { return listenOnly_; }

    /// The gain, 0…1; a listen-only tap's is 0 and writing it does nothing.
    float volume() const { return gain_.load(); }
    void setVolume(float volume);

    /// Takes in the app's new streams, lets go of ended ones and applies the current gain to every stream
    /// whose volume differs from it (against the context's last stream list).
    void sync();

    /// A meter has read sound, or silence cannot be told: the level cannot be known at the current gain, or a
    /// playing stream has no meter.
    bool hasHeardSound();
    /// The level before the gain can be told from the meters: always for a listen-only meter; for a route, when
    /// the gain is above 0 and one step of its meters undoes to at most `kCoarsestStep` of full scale.
    bool levelKnown() const;
    /// The level before a gain from what a meter read after it (the server's volume scale is cubic: a gain g
    /// scales the samples by g³), capped at full scale; absent when the meter's `floor` (its smallest step
    /// above silence) undoes to more than `kCoarsestStep`: the meter cannot tell such levels apart.
    static std::optional<float> levelBeforeGain(float measured, float gain, float floor);
    static constexpr float kCoarsestStep = 0.25f;

    float latestLevel();
    /// The highest level since the previous call, which resets it.
    float takeRecentPeak();
    /// One of its streams plays (is not paused).
    bool isRunning() const;

    /// Puts every stream it still holds back as it was, and stops its meters. Safe to call more than once.
    void stop();

private:
    AppAudioTap(std::vector<std::uint32_t> processObjects, std::string outputUID, float volume, bool listenOnly,
                std::optional<std::string> sourceUID, AudioTapContext& context, MonoTime now);
    bool ours(const platform::PlaybackStream& stream) const;
    void claim(const platform::PlaybackStream& stream);
    void apply(const platform::PlaybackStream& stream, bool fresh);
    void poll();
    /// Opens the meter of a held stream afresh on the output it plays on now.
    void reopenMeter(std::uint32_t stream, std::uint32_t output);

    const std::vector<std::uint32_t> processObjects_;
    const std::string outputUID_;
    const std::optional<std::string> sourceUID_;
    const MonoTime started_;
    const bool listenOnly_;
    AudioTapContext& context_;
    std::uint64_t route_ = 0;
    bool stopped_ = false;

    std::atomic<float> gain_{0};
    std::atomic<float> peak_{0};
    std::atomic<float> recent_{0};
    std::atomic<float> latest_{0};
    std::atomic<bool> heard_{false};
    std::atomic<float> floor_{1.0f / 32768}; ///< the coarsest step of its meters

    struct Held {
        std::uint64_t meter = 0;
        std::uint32_t meterOutput = 0;    ///< the output the meter listens on
        std::optional<float> appliedGain; ///< the gain last written to the stream
        bool running = false;
    };
    std::map<std::uint32_t, Held> streams_;
    std::uint64_t generation_ = 0; ///< the context's server generation its streams belong to
};

} // namespace tavrix
