/*
 * Stands in for a sound server with plain in-memory state: tests fill the public fields, and the
 * overridden methods read or change them. Device operations go through `find` and stream
 * operations through `findStream`; both return null while `reachable` is false, so clearing that
 * one flag makes them fail together. Accepted volume and stream writes are logged before they are
 * applied, and refused ones leave no trace. Changing a field notifies nobody; the test calls
 * `emit` or `emitStreams` itself to run the registered watchers.
 */
#pragma once

#include "TavrixKit/Platform/AudioSystem.hpp"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace tavrix::test {

/// An audio system whose devices, defaults and streams a test sets directly. Outputs and inputs have separate
/// ids, as on the server, so a test can tell which side an operation used. Writes are applied and recorded.
class FakeAudioSystem final : public platform::AudioSystem {
public:
    struct Device {
        platform::AudioDevice info;
        std::vector<double> channels{0.5, 0.5};
        // Absent stands for a device without a mute switch: `isMuted` then reports nothing and
        // `setMuted` refuses.
        std::optional<bool> muted = false;
    };

    struct VolumeWrite {
        platform::AudioScope scope;
        std::uint32_t id;
        double fraction;
        bool operator==(const VolumeWrite&) const = default;
    };

    /// A level meter the code under test opened; the test sets what it reads.
    struct Meter {
        std::uint32_t stream = 0;
        platform::MeterLevels levels;
        bool open = true;
    };

    struct StreamWrite {
        enum class Kind { gain, channels, mute, move } kind;
        std::uint32_t stream;
        // For example, moving stream 7 to output 3 is recorded as {move, 7, 3.0}.
        double value; ///< the gain, the first channel, 1/0 for a mute, the output for a move
        bool operator==(const StreamWrite&) const = default;
    };

    bool reachable = true;
    std::uint64_t instance = 1; ///< a new number stands for a server started again
    /// A new default device is only recorded in `requestedDefault`: reads still give the old one.
    bool slowDefaults = false;
    // One slot serves both scopes and keeps just the id. Nothing in this class applies it, so the
    // test sets `defaultOutput` or `defaultInput` when the change should take effect.
    std::optional<std::uint32_t> requestedDefault;
    std::vector<platform::AudioClient> audioClients;
    std::vector<platform::PlaybackStream> playback;
    std::map<std::string, platform::StreamMemory> memories;
    std::map<std::uint64_t, Meter> meters;
    std::vector<StreamWrite> streamWrites;
    bool failMeters = false;
    int streamReads = 0; ///< calls of playbackStreams() and playbackStream()
    std::vector<Device> outputs, inputs;
    std::optional<std::uint32_t> defaultOutput, defaultInput;
    std::vector<platform::CaptureStream> streams;
    std::vector<VolumeWrite> volumeWrites;
    int muteWrites = 0;

    // Fills just `info`; the channels and mute state keep their defaults, two channels at 0.5 and
    // not muted.
    static Device device(std::uint32_t id, std::string name, std::string uid, std::uint32_t transport = 0) {
        return {{id, std::move(name), std::move(uid), transport}};
    }

    /// Calls every watcher as the server's thread would.
    void emit(platform::AudioDeviceChange change) {
        // The handlers run with the lock held, so a handler must not add or remove a watch: that
        // would lock the same non-recursive mutex again.
        std::lock_guard<std::mutex> lock(watchMutex_);
        for (auto& [token, handler] : watchers_)
            handler(change);
    }

    std::size_t watcherCount() {
        std::lock_guard<std::mutex> lock(watchMutex_);
        return watchers_.size();
    }

    bool isReachable() override { return reachable; }
    // Zero means no server, so a test should give `instance` nonzero values.
    std::uint64_t serverInstance() override { return reachable ? instance : 0; }

    std::vector<platform::AudioDevice> devices(platform::AudioScope scope) override {
        std::vector<platform::AudioDevice> out;
        if (!reachable) return out;
        for (const auto& d : side(scope))
            out.push_back(d.info);
        return out;
    }

    std::optional<platform::AudioDevice> device(platform::AudioScope scope, std::uint32_t id) override {
        auto* d = find(scope, id);
        if (!d) return std::nullopt;
        return d->info;
    }

    std::optional<std::uint32_t> defaultDevice(platform::AudioScope scope) override {
        if (!reachable) return std::nullopt;
        return scope == platform::AudioScope::output ? defaultOutput : defaultInput;
    }

    bool setDefaultDevice(platform::AudioScope scope, std::uint32_t id) override {
        // An unknown id and an unreachable server both end here, before either default or
        // `requestedDefault` is touched.
        if (!find(scope, id)) return false;
        if (slowDefaults) {
            requestedDefault = id; // applied later, as a busy server does
            return true;
        }
        (scope == platform::AudioScope::output ? defaultOutput : defaultInput) = id;
        return true;
    }

    std::vector<double> channelVolumes(platform::AudioScope scope, std::uint32_t id) override {
        auto* d = find(scope, id);
        return d ? d->channels : std::vector<double>{};
    }

    bool setVolume(platform::AudioScope scope, std::uint32_t id, double fraction) override {
        auto* d = find(scope, id);
        if (!d) return false;
        volumeWrites.push_back({scope, id, fraction});
        // Every channel gets the same value, so a balance is lost: {0.2, 0.6} set to 0.5 becomes
        // {0.5, 0.5}.
        std::fill(d->channels.begin(), d->channels.end(), fraction);
        return true;
    }

    std::optional<bool> isMuted(platform::AudioScope scope, std::uint32_t id) override {
        auto* d = find(scope, id);
        return d ? d->muted : std::nullopt;
    }

    bool setMuted(platform::AudioScope scope, std::uint32_t id, bool muted) override {
        auto* d = find(scope, id);
        // A device with no mute state is refused before the counter moves, so `muteWrites` counts
        // applied requests, including those that repeat the current state.
        if (!d || !d->muted) return false;
        ++muteWrites;
        d->muted = muted;
        return true;
    }

    std::vector<platform::CaptureStream> captureStreams() override {
        return reachable ? streams : std::vector<platform::CaptureStream>{};
    }

    std::uint64_t watchDevices(ChangeHandler handler) override {
        std::lock_guard<std::mutex> lock(watchMutex_);
        // Device and stream watches draw from the same counter, which is incremented first: tokens
        // start at 1, and no token is shared between the two maps.
        watchers_.emplace(++lastToken_, std::move(handler));
        return lastToken_;
    }

    void unwatchDevices(std::uint64_t token) override {
        std::lock_guard<std::mutex> lock(watchMutex_);
        watchers_.erase(token);
    }

    // --- Clients and streams ------------------------------------------------------------------------------

    void emitStreams() {
        std::lock_guard<std::mutex> lock(watchMutex_);
        for (auto& [token, handler] : streamWatchers_)
            handler();
    }

    std::size_t streamWatcherCount() {
        std::lock_guard<std::mutex> lock(watchMutex_);
        return streamWatchers_.size();
    }

    // The pointer refers into `playback`, so it is good just until that vector is changed.
    platform::PlaybackStream* findStream(std::uint32_t id) {
        auto it = std::find_if(playback.begin(), playback.end(), [&](auto& s) { return s.id == id; });
        return it == playback.end() || !reachable ? nullptr : &*it;
    }

    /// The meters still open and alive on a stream.
    std::vector<std::uint64_t> metersOn(std::uint32_t stream) const {
        // Returns a copy of the tokens, so callers can modify the meters while they loop over it.
        std::vector<std::uint64_t> out;
        for (const auto& [token, m] : meters)
            if (m.open && !m.levels.ended && m.stream == stream) out.push_back(token);
        return out;
    }
    std::size_t openMeters() const {
        // Counts meters not yet closed by their user, including those whose stream has ended;
        // `metersOn` leaves the ended ones out.
        return std::size_t(std::count_if(meters.begin(), meters.end(), [](auto& m) { return m.second.open; }));
    }
    /// Makes every open meter on `stream` read `level`.
    void sound(std::uint32_t stream, float level) {
        for (auto token : metersOn(stream)) {
            meters[token].levels.latest = level;
            // `recent` holds the peak since the last `takeMeterLevels`: sounding 0.8 and then 0.3
            // leaves `latest` at 0.3 and `recent` at 0.8.
            meters[token].levels.recent = std::max(meters[token].levels.recent, level);
        }
    }

    std::vector<platform::AudioClient> clients() override {
        return reachable ? audioClients : std::vector<platform::AudioClient>{};
    }
    std::vector<platform::PlaybackStream> playbackStreams() override {
        // Counted before the reachability check, so failed reads show up in the total too.
        ++streamReads;
        return reachable ? playback : std::vector<platform::PlaybackStream>{};
    }
    std::optional<platform::PlaybackStream> playbackStream(std::uint32_t id) override {
        ++streamReads;
        auto* s = findStream(id);
        return s ? std::optional(*s) : std::nullopt;
    }
    bool setStreamGain(std::uint32_t id, const std::vector<double>& base, float gain) override {
        auto* s = findStream(id);
        if (!s || base.empty()) return false;
        streamWrites.push_back({StreamWrite::Kind::gain, id, double(gain)});
        // Scales from the given `base` and not from the current channels, so repeated calls don't
        // compound: base {0.5, 0.4} at gain 0.5 gives {0.25, 0.2} however often it is set.
        s->channels = base;
        for (auto& c : s->channels)
            c *= double(gain);
        return true;
    }
    bool setStreamChannels(std::uint32_t id, const std::vector<double>& channels) override {
        auto* s = findStream(id);
        if (!s || channels.empty()) return false;
        // The log keeps the first channel alone; a test that cares about the others reads the
        // stream's `channels`. The empty check above makes `front()` valid.
        streamWrites.push_back({StreamWrite::Kind::channels, id, channels.front()});
        s->channels = channels;
        return true;
    }
    bool setStreamMuted(std::uint32_t id, bool muted) override {
        auto* s = findStream(id);
        if (!s) return false;
        streamWrites.push_back({StreamWrite::Kind::mute, id, muted ? 1.0 : 0.0});
        s->muted = muted;
        return true;
    }
    bool moveStream(std::uint32_t id, std::uint32_t output) override {
        auto* s = findStream(id);
        // Both the stream and the target output must exist; otherwise nothing is recorded or
        // moved.
        if (!s || !find(platform::AudioScope::output, output)) return false;
        streamWrites.push_back({StreamWrite::Kind::move, id, double(output)});
        // A move to the output the stream already has is still recorded, but its meters go on. On
        // a real move they stay open yet read as ended with zero levels, keeping their `floor`,
        // until the user closes them and opens new ones.
        if (s->output != output)
            for (auto token : metersOn(id)) // as PulseAudio does: a stream's meters end when it moves
                meters[token].levels = {0, 0, meters[token].levels.floor, true};
        s->output = output;
        return true;
    }
    std::optional<platform::StreamMemory> streamMemory(const std::string& key) override {
        auto it = memories.find(key);
        if (!reachable || it == memories.end()) return std::nullopt;
        return it->second;
    }
    bool setStreamMemory(const platform::StreamMemory& memory) override {
        if (!reachable) return false;
        memories[memory.key] = memory;
        return true;
    }
    bool forgetStreamMemory(const std::string& key) override {
        // Fails just when the server is unreachable; forgetting a key that was never stored still
        // succeeds.
        if (!reachable) return false;
        memories.erase(key);
        return true;
    }
    std::uint64_t watchStreams(std::function<void()> handler) override {
        std::lock_guard<std::mutex> lock(watchMutex_);
        streamWatchers_.emplace(++lastToken_, std::move(handler));
        return lastToken_;
    }
    void unwatchStreams(std::uint64_t token) override {
        std::lock_guard<std::mutex> lock(watchMutex_);
        streamWatchers_.erase(token);
    }
    std::uint64_t openMeter(std::uint32_t stream) override {
        // Zero is the failure result and can't be confused with a meter, since tokens are
        // incremented before use and start at 1.
        if (failMeters || !findStream(stream)) return 0;
        meters[++lastMeter_] = Meter{stream, {}, true};
        return lastMeter_;
    }
    platform::MeterLevels takeMeterLevels(std::uint64_t meter) override {
        auto it = meters.find(meter);
        // An unknown or closed meter reads as silent and ended, the same signal a moved stream's
        // meter gives.
        if (it == meters.end() || !it->second.open) return {0, 0, 1.0f / 32768, true};
        auto levels = it->second.levels;
        // Taking the levels consumes the peak, while `latest` stays: after sounding 0.8, a first
        // read has `recent` at 0.8 and a second one has 0.
        it->second.levels.recent = 0;
        return levels;
    }
    void closeMeter(std::uint64_t meter) override {
        auto it = meters.find(meter);
        // The entry stays in `meters`, marked closed, so a test can still inspect it afterwards.
        // Closing an unknown or already closed meter does nothing.
        if (it != meters.end()) it->second.open = false;
    }

private:
    std::map<std::uint64_t, std::function<void()>> streamWatchers_;
    std::uint64_t lastMeter_ = 0;

    std::vector<Device>& side(platform::AudioScope scope) {
        return scope == platform::AudioScope::output ? outputs : inputs;
    }

    // Looks in the list of the given scope alone, so an output and an input may share an id. The
    // pointer is good until that list changes.
    Device* find(platform::AudioScope scope, std::uint32_t id) {
        if (!reachable) return nullptr;
        auto& list = side(scope);
        auto it = std::find_if(list.begin(), list.end(), [&](const Device& d) { return d.info.id == id; });
        return it == list.end() ? nullptr : &*it;
    }

    // Guards the two watcher maps and `lastToken_`. The other fields are accessed without it, so a
    // test must not change them while another thread uses the object.
    std::mutex watchMutex_;
    std::map<std::uint64_t, ChangeHandler> watchers_;
    std::uint64_t lastToken_ = 0;
};

} // namespace tavrix::test
