#include "TavrixKit/Audio/AppAudioTap.hpp"

#include <algorithm>
#include <cmath>
#include <set>

namespace tavrix {

// --- The shared context -----------------------------------------------------------------------------------------

AudioTapContext::AudioTapContext(platform::AudioSystem& audio, std::optional<std::filesystem::path> ledgerMirror)
    : audio_(audio), ledger_(audio, std::move(ledgerMirror)) {}

bool AudioTapContext::rescan() {
    if (!audio_.isReachable()) return false;
    auto clients = audio_.clients();
    auto streams = audio_.playbackStreams();
    auto outputs = audio_.devices(platform::AudioScope::output);
    auto defaultOutput = audio_.defaultDevice(platform::AudioScope::output);
    const auto instance = audio_.serverInstance();
    // A server that stopped answering midway gave empty lists, not its own: keep the last ones.
    if (!audio_.isReachable()) return false;
    if (instance && instance_ && instance != instance_) {
        // The server started again: the streams the ledger lists went with it, and the indices read before
        // may name other streams and clients now.
        ++generation_;
        ledger_.serverRestarted();
    }
    if (instance) instance_ = instance;
    clients_ = std::move(clients);
    streams_ = std::move(streams);
    outputs_ = std::move(outputs);
    defaultOutput_ = defaultOutput;
    scanned_ = true;
    return true;
}

bool AudioTapContext::rescanStreams() {
    if (!audio_.isReachable()) return false;
    streams_ = audio_.playbackStreams();
    return true;
}

std::optional<std::uint32_t> AudioTapContext::outputId(const std::string& uid) const {
    for (const auto& d : outputs_)
        if (d.uid == uid) return d.id;
    return std::nullopt;
}

std::optional<std::string> AudioTapContext::outputUID(std::uint32_t id) const {
    for (const auto& d : outputs_)
        if (d.id == id) return d.uid;
    return std::nullopt;
}

// --- The tap ------------------------------------------------------------------------------------------------------

namespace {

float clampedGain(float v) {
    if (!(v > 0)) return 0; // NaN too
    return std::min(v, 1.0f);
}

} // namespace

AppAudioTap::AppAudioTap(std::vector<std::uint32_t> processObjects, std::string outputUID, float volume,
                         bool listenOnly, std::optional<std::string> sourceUID, AudioTapContext& context, MonoTime now)
    : processObjects_(std::move(processObjects)), outputUID_(std::move(outputUID)), sourceUID_(std::move(sourceUID)),
      started_(now), listenOnly_(listenOnly), context_(context) {
    gain_.store(listenOnly ? 0.0f : clampedGain(volume));
}

std::unique_ptr<AppAudioTap> AppAudioTap::make(std::vector<std::uint32_t> processObjects, std::string outputUID,
                                               float volume, bool listenOnly, std::optional<std::string> sourceUID,
                                               AudioTapContext& context, MonoTime now, Failure* failure) {
    auto fail = [&](Failure::Step step) {
        if (failure) *failure = Failure{step, -1};
        return std::unique_ptr<AppAudioTap>();
    };
    if (!context.scanned() && !context.rescan()) return fail(Failure::Step::tap);
    if (!listenOnly && !context.outputId(outputUID)) return fail(Failure::Step::aggregate);
    std::unique_ptr<AppAudioTap> tap(new AppAudioTap(std::move(processObjects), std::move(outputUID), volume,
                                                     listenOnly, std::move(sourceUID), context, now));
    tap->generation_ = context.serverGeneration();
    if (!listenOnly) tap->route_ = context.ledger().newRoute();
    tap->sync();
    return tap;
}

AppAudioTap::~AppAudioTap() {
    stop();
}

bool AppAudioTap::ours(const platform::PlaybackStream& stream) const {
    return stream.client && std::binary_search(processObjects_.begin(), processObjects_.end(), *stream.client);
}

void AppAudioTap::setVolume(float volume) {
    if (listenOnly_ || stopped_) return;
    gain_.store(clampedGain(volume));
    for (const auto& stream : context_.streams()) {
        auto it = streams_.find(stream.id);
        if (it != streams_.end() && it->second.appliedGain != gain_.load()) apply(stream, false);
    }
}

void AppAudioTap::claim(const platform::PlaybackStream& stream) {
    // The server may have given the index to another client's stream since the list was read.
    auto now = context_.audio().playbackStream(stream.id);
    if (!now || now->client != stream.client) return;
    // PipeWire lists a new stream at no volume for a moment, before it has set the stream up: such a stream is
    // claimed at a later sync, so that silence is never taken for its own volume.
    if (!now->muted && !now->channels.empty() &&
        std::all_of(now->channels.begin(), now->channels.end(), [](double c) { return c <= 0; }))
        return;
    const bool onDefault = context_.defaultOutput() == now->output;
    context_.ledger().claim(route_, *now, context_.outputUID(now->output), onDefault);
}

void AppAudioTap::reopenMeter(std::uint32_t stream, std::uint32_t output) {
    auto& held = streams_[stream];
    if (held.meter) context_.audio().closeMeter(held.meter);
    held.meter = context_.audio().openMeter(stream);
    held.meterOutput = output;
}

void AppAudioTap::apply(const platform::PlaybackStream& stream, bool fresh) {
    auto& held = streams_[stream.id];
    // A meter listens on one output: a stream that moved (whoever moved it) is measured there afresh.
    if (!held.meter || held.meterOutput != stream.output) reopenMeter(stream.id, stream.output);
    if (listenOnly_) return;

    auto& audio = context_.audio();
    auto& ledger = context_.ledger();
    const float gain = gain_.load();
    // A chosen output, or the default again for a stream a route moved away from it.
    const bool chosenOutput = outputUID_ != sourceUID_;
    const auto target = chosenOutput || ledger.wasMoved(stream.id) ? context_.outputId(outputUID_) : std::nullopt;
    const bool needsGain = held.appliedGain != gain;
    const bool needsMove = target && *target != stream.output;
    if (!fresh && !needsGain && !needsMove) return;
    const StreamOriginal* original = ledger.holds(route_, stream.id) ? ledger.original(stream.id) : nullptr;
    if (!original) return;

    auto now = audio.playbackStream(stream.id);
    if (!now || now->client != stream.client) return;
    if (needsGain || fresh) {
        // The gain scales the stream's own volume (balance kept); its own mute state stays unless muted here.
        bool ok = true;
        if (gain <= 0) {
            if (!now->muted) ok = audio.setStreamMuted(stream.id, true);
        } else {
            ok = audio.setStreamGain(stream.id, original->channels.empty() ? now->channels : original->channels, gain);
            if (ok && now->muted != original->muted) ok = audio.setStreamMuted(stream.id, original->muted);
        }
        if (ok) {
            held.appliedGain = gain; // else the next sync tries again
            ledger.wrote(stream.id);
        }
    }
    if (target && *target != now->output && audio.moveStream(stream.id, *target)) {
        ledger.markMoved(stream.id);
        reopenMeter(stream.id, *target);
    }
}

void AppAudioTap::sync() {
    if (stopped_) return;
    if (generation_ != context_.serverGeneration()) {
        // Its streams went with the server: what the new one lists under the same indices is new.
        for (auto& [id, held] : streams_)
            if (held.meter) context_.audio().closeMeter(held.meter);
        streams_.clear();
        generation_ = context_.serverGeneration();
    }
    std::set<std::uint32_t> seen, fresh;
    // Every new stream is claimed before any is written, so all that were there keep their own originals.
    for (const auto& stream : context_.streams()) {
        if (!ours(stream)) continue;
        seen.insert(stream.id);
        if (!streams_.contains(stream.id) || (!listenOnly_ && !context_.ledger().holds(route_, stream.id))) {
            fresh.insert(stream.id);
            if (!listenOnly_) claim(stream);
        }
    }
    for (const auto& stream : context_.streams()) {
        if (!seen.contains(stream.id)) continue;
        apply(stream, fresh.contains(stream.id));
        streams_[stream.id].running = stream.running;
    }
    for (auto it = streams_.begin(); it != streams_.end();) {
        if (seen.contains(it->first)) {
            ++it;
            continue;
        }
        if (it->second.meter) context_.audio().closeMeter(it->second.meter);
        if (!listenOnly_ && context_.ledger().holds(route_, it->first)) context_.ledger().forget(it->first);
        it = streams_.erase(it);
    }
}

std::optional<float> AppAudioTap::levelBeforeGain(float measured, float gain, float floor) {
    if (!(gain > 0)) return std::nullopt;
    const float factor = gain * gain * gain;
    if (!(floor / factor <= kCoarsestStep)) return std::nullopt;
    return std::clamp(measured / factor, 0.0f, 1.0f);
}

bool AppAudioTap::levelKnown() const {
    return listenOnly_ || levelBeforeGain(0, gain_.load(), floor_.load()).has_value();
}

void AppAudioTap::poll() {
    float latest = 0, recent = 0, floor = 0;
    for (auto& [id, held] : streams_) {
        if (!held.meter) continue;
        auto levels = context_.audio().takeMeterLevels(held.meter);
        if (levels.ended) {
            // Ended by the server (the stream moved, the connection went): opened again at the next sync.
            context_.audio().closeMeter(held.meter);
            held.meter = 0;
            continue;
        }
        latest = std::max(latest, levels.latest);
        recent = std::max(recent, levels.recent);
        floor = std::max(floor, levels.floor);
    }
    if (floor > 0) floor_.store(floor);
    if (recent > 0) heard_.store(true);
    if (!listenOnly_) {
        // The meters see the sound after the stream's volume: undo the gain to give the level before it. What
        // they cannot tell apart at this gain is not known, and reads 0.
        const float gain = gain_.load();
        latest = levelBeforeGain(latest, gain, floor_.load()).value_or(0.0f);
        recent = levelBeforeGain(recent, gain, floor_.load()).value_or(0.0f);
    }
    latest_.store(latest);
    float seen = recent_.load();
    while (recent > seen && !recent_.compare_exchange_weak(seen, recent)) {
    }
    seen = peak_.load();
    while (recent > seen && !peak_.compare_exchange_weak(seen, recent)) {
    }
}

bool AppAudioTap::hasHeardSound() {
    if (!stopped_) poll();
    if (heard_.load() || peak_.load() > 0 || !levelKnown()) return true;
    // A playing stream no meter listens to (the server refused one, or it is opened again after a move) may
    // sound: its silence is not known either.
    return std::any_of(streams_.begin(), streams_.end(),
                       [](const auto& s) { return s.second.running && !s.second.meter; });
}

float AppAudioTap::latestLevel() {
    if (!stopped_) poll();
    return latest_.load();
}

float AppAudioTap::takeRecentPeak() {
    if (!stopped_) poll();
    return recent_.exchange(0.0f);
}

bool AppAudioTap::isRunning() const {
    if (stopped_) return false;
    return std::any_of(streams_.begin(), streams_.end(), [](const auto& s) { return s.second.running; });
}

void AppAudioTap::stop() {
    if (stopped_) return;
    stopped_ = true;
    for (auto& [id, held] : streams_)
        if (held.meter) context_.audio().closeMeter(held.meter);
    streams_.clear();
    if (!listenOnly_) context_.ledger().release(route_);
}

} // namespace tavrix
