/*
 * Keeps the state playback streams and their groups had before routes changed them, and writes it
 * back once no route holds them. `claim` records an original, `markMoved` and `wrote` note what a
 * route did since, and `release` and `releaseAll` set the holder to 0 and run `settle`, which puts
 * back streams first and group memories after them. The state is `streams_`, by stream index, and
 * `memories_`, by restore key; `save` copies both to the mirror. `recoverOnce` loads the mirror as
 * streams held by route 0, so a crash ends in the same `settle` as an orderly stop.
 */
#include "TavrixKit/Audio/AudioRouteLedger.hpp"

#include "TavrixKit/Support/SafeFiles.hpp"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <system_error>

namespace tavrix {

namespace {

using json = nlohmann::json;

/// The mirror as one of our files: a record with its two lists.
const OwnFileKind& mirrorKind() {
    static const OwnFileKind kind{4 * 1024 * 1024, [](std::string_view text) {
                                      // The parser is told not to throw: text that is not JSON
                                      // gives a discarded value, which is no object and so fails
                                      // the first test below.
                                      auto document = json::parse(text, nullptr, false);
                                      return document.is_object() && document.contains("streams") &&
                                             document["streams"].is_array() && document.contains("memories") &&
                                             document["memories"].is_array();
                                  }};
    return kind;
}

// An absent output or mute state leaves its key out, so that `decodeMemory` gives back "nothing
// remembered" and not a made-up false.
json encodeMemory(const platform::StreamMemory& m) {
    json j = {{"key", m.key}, {"channels", m.channels}};
    if (m.output) j["output"] = *m.output;
    if (m.muted) j["muted"] = *m.muted;
    return j;
}

// Only the key is required. An optional field of the wrong type counts as absent, and a channel
// that is not a number is dropped, which can leave a shorter list; `groupOriginal` copes with a
// count that does not fit.
std::optional<platform::StreamMemory> decodeMemory(const json& j) {
    if (!j.is_object() || !j.contains("key") || !j["key"].is_string()) return std::nullopt;
    platform::StreamMemory m;
    m.key = j["key"].get<std::string>();
    if (auto it = j.find("output"); it != j.end() && it->is_string()) m.output = it->get<std::string>();
    if (auto it = j.find("muted"); it != j.end() && it->is_boolean()) m.muted = it->get<bool>();
    if (auto it = j.find("channels"); it != j.end() && it->is_array())
        for (const auto& c : *it)
            if (c.is_number()) m.channels.push_back(c.get<double>());
    return m;
}

// Device ids are looked up afresh from the unique id. None means either that no output was
// recorded or that it is not listed now; `putBack` then turns to the default output.
std::optional<std::uint32_t> outputId(platform::AudioSystem& audio, const std::optional<std::string>& uid) {
    if (!uid) return std::nullopt;
    for (const auto& d : audio.devices(platform::AudioScope::output))
        if (d.uid == uid) return d.id;
    return std::nullopt;
}

} // namespace

AudioRouteLedger::AudioRouteLedger(platform::AudioSystem& audio, std::optional<std::filesystem::path> mirror)
    : audio_(audio), mirror_(std::move(mirror)) {}

std::optional<std::filesystem::path> AudioRouteLedger::defaultMirror() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // An unset, empty or relative value gives no mirror, and the record then lives in memory only.
    if (!runtime || *runtime != '/') return std::nullopt;
    return std::filesystem::path(runtime) / "Tavrix" / "audio-routes.json";
}

bool AudioRouteLedger::claim(std::uint64_t route, const platform::PlaybackStream& stream,
                             const std::optional<std::string>& outputUID, bool onDefault) {
    // Entries from an earlier run must be listed before the lookup below, or a stream that run
    // left changed would be recorded with its changed values as the original.
    recoverOnce();
    // Without a client there would be no way to tell later whether the index still names the same
    // stream, so such a stream is not taken.
    if (!stream.client) return false;
    auto it = streams_.find(stream.id);
    if (it != streams_.end() && it->second.original.client != *stream.client) {
        streams_.erase(it); // the server reused the index for another client's stream
        it = streams_.end();
    }
    // A takeover changes the holder and nothing else, so the first original stays. This also
    // covers an entry held by route 0 that could not be put back yet.
    if (it != streams_.end()) {
        if (it->second.route == route) return false;
        it->second.route = route;
        save();
        return true;
    }
    StreamOriginal original{stream.id, *stream.client, stream.channels, stream.muted,
                            outputUID, onDefault,      false,           stream.restoreKey};
    if (!stream.restoreKey.empty()) {
        // The server's memory of a group is read when its first stream is claimed, before the
        // route writes. If a route has already written to the group, the stream's present values
        // may be that route's, so the original comes from the group instead. A group listed but
        // not touched leaves the stream's own values standing.
        auto group = memories_.find(stream.restoreKey);
        if (group == memories_.end())
            memories_[stream.restoreKey] = Memory{audio_.streamMemory(stream.restoreKey), false, {}, false, false};
        else if (group->second.touched)
            original = groupOriginal(group->second, stream);
        // A claimed stream ends the group's wait, so a later `settle` may drop the memory. For an
        // entry added just above, `group` is still `end()`, and that entry starts out not
        // awaiting.
        if (group != memories_.end()) group->second.awaiting = false;
    }
    streams_[stream.id] = Held{std::move(original), route};
    save();
    return true;
}

StreamOriginal AudioRouteLedger::groupOriginal(const Memory& memory, const platform::PlaybackStream& stream) {
    StreamOriginal o;
    o.stream = stream.id;
    o.client = stream.client.value_or(0);
    o.restoreKey = stream.restoreKey;
    const auto& m = memory.original;
    // Remembered channels are used only when their count fits. A memory of 0.4 and 0.4 serves a
    // stream with two channels, while one with six gets six times 1.0.
    o.channels = m && m->channels.size() == stream.channels.size() ? m->channels
                                                                   : std::vector<double>(stream.channels.size(), 1.0);
    o.muted = m && m->muted.value_or(false);
    o.output = m ? m->output : std::nullopt;
    // With no remembered output, `putBack` asks for the default output at the time it runs, not
    // the one in force now.
    o.followedDefault = !o.output;
    o.moved = true; // the server may have given it the output a route chose
    return o;
}

bool AudioRouteLedger::holds(std::uint64_t route, std::uint32_t stream) const {
    auto it = streams_.find(stream);
    return it != streams_.end() && it->second.route == route;
}

void AudioRouteLedger::markMoved(std::uint32_t stream) {
    auto it = streams_.find(stream);
    // A stream already marked needs no second write of the mirror.
    if (it == streams_.end() || it->second.original.moved) return;
    it->second.original.moved = true;
    wrote(stream);
    // `wrote` saves only when it marks a group for the first time, so the moved flag needs a save
    // of its own.
    save();
}

// The pointer leads into the map entry and is good only until that entry is erased, which
// `forget`, `settle`, `serverRestarted` and a `claim` for another client can do.
const StreamOriginal* AudioRouteLedger::original(std::uint32_t stream) const {
    auto it = streams_.find(stream);
    return it == streams_.end() ? nullptr : &it->second.original;
}

bool AudioRouteLedger::wasMoved(std::uint32_t stream) const {
    auto it = streams_.find(stream);
    return it != streams_.end() && it->second.original.moved;
}

void AudioRouteLedger::wrote(std::uint32_t stream) {
    auto it = streams_.find(stream);
    if (it == streams_.end()) return;
    // A stream with no restore key finds nothing here, because neither `claim` nor `decode` lists
    // a memory under an empty key.
    auto group = memories_.find(it->second.original.restoreKey);
    if (group == memories_.end() || group->second.touched) return;
    group->second.touched = true;
    save();
}

void AudioRouteLedger::forget(std::uint32_t stream) {
    if (streams_.erase(stream)) save();
}

AudioRouteLedger::Outcome AudioRouteLedger::putBack(const StreamOriginal& original) {
    // The index may now name another client's stream (the server reuses them): touch only our own.
    auto now = audio_.playbackStream(original.stream);
    // A missing stream counts as ended only when the server answers. Otherwise nothing is known
    // about it, and the entry must stay for another try.
    if (!now) return audio_.isReachable() ? Outcome::gone : Outcome::failed;
    if (now->client != original.client) return Outcome::gone;
    bool ok = true;
    // `ok` stands last in each of these expressions so that a refused write does not keep the
    // following ones from being tried.
    if (!original.channels.empty()) ok = audio_.setStreamChannels(original.stream, original.channels) && ok;
    if (now->muted != original.muted) ok = audio_.setStreamMuted(original.stream, original.muted) && ok;
    if (original.moved) {
        auto target = original.followedDefault ? audio_.defaultDevice(platform::AudioScope::output)
                                               : outputId(audio_, original.output);
        // The recorded output may be unplugged by now; the stream then goes to the default output
        // rather than staying where the route put it.
        if (!target) target = audio_.defaultDevice(platform::AudioScope::output);
        // Moved even when it is listed there: a move the server has accepted may not have happened yet (PipeWire
        // links a moved stream a moment later), and only a later move undoes it.
        if (target) ok = audio_.moveStream(original.stream, *target) && ok;
    }
    // A write the answering server refused (the stream ended meanwhile) is not tried again.
    return ok || audio_.isReachable() ? Outcome::done : Outcome::failed;
}

bool AudioRouteLedger::putBackMemory(const std::string& key, const std::optional<platform::StreamMemory>& memory) {
    // The server files a stream's volume and output under its group a moment after they change, which may
    // come after our write when we have just put the stream back: write until it reads back as it was twice
    // in a row (the second read lets a filing still queued on the server land first).
    for (int attempt = 0; attempt < 5; ++attempt) {
        // No recorded memory means the server had none for this group, so the key is forgotten
        // rather than written with defaults.
        const bool written = memory ? audio_.setStreamMemory(*memory) : audio_.forgetStreamMemory(key);
        if (!written) return audio_.isReachable(); // refused by an answering server: nothing more to do
        if (audio_.streamMemory(key) == memory && audio_.streamMemory(key) == memory) return true;
    }
    // Five rounds are the limit. The result then says that the server took the writes, not that it
    // read back the same, and `settle` counts the memory as done.
    return true;
}

void AudioRouteLedger::settle() {
    for (auto it = streams_.begin(); it != streams_.end();) {
        // An entry that fails stays under route 0, which is what `hasPending` looks for. A stream
        // that is gone is dropped like one put back.
        if (it->second.route != 0 || putBack(it->second.original) == Outcome::failed) {
            ++it;
            continue;
        }
        // Noted so that the second part does not overwrite this stream, which now has its own
        // original, with the group's.
        if (auto group = memories_.find(it->second.original.restoreKey); group != memories_.end())
            group->second.settled.insert(it->first);
        it = streams_.erase(it);
    }
    // Memories whose group no stream still needs; stream writes above may have changed them, so last.
    std::set<std::string> stillHeld;
    // Streams that just failed are still listed, so their groups' memories wait as well.
    for (const auto& [id, held] : streams_)
        stillHeld.insert(held.original.restoreKey);
    // Fetched at most once when the server answers, and only if a touched group needs it.
    std::optional<std::vector<platform::PlaybackStream>> current;
    for (auto it = memories_.begin(); it != memories_.end();) {
        if (stillHeld.contains(it->first) || (it->second.awaiting && it->second.restored)) {
            ++it;
            continue;
        }
        bool failed = false;
        if (it->second.touched) {
            // Streams of the group that started from what a route made the server remember (while no route
            // held them, or while this program was not running) go back to what the group started at.
            if (!current) {
                current = audio_.playbackStreams();
                // An empty list from a server that does not answer says nothing about its streams,
                // so it is treated as not fetched, and the group fails for now.
                if (current->empty() && !audio_.isReachable()) current.reset();
            }
            failed = !current;
            if (current)
                for (const auto& s : *current)
                    if (s.restoreKey == it->first && s.client && !streams_.contains(s.id) &&
                        !it->second.settled.contains(s.id))
                        failed = putBack(groupOriginal(it->second, s)) == Outcome::failed || failed;
        }
        // The memory is written only after the group's streams went back, since their changes
        // would be filed over it. After a failure both wait for the next `settle`.
        if (failed || !putBackMemory(it->first, it->second.original)) {
            ++it;
        } else if (it->second.awaiting) {
            it->second.restored = true; // kept for the group's next stream
            ++it;
        } else {
            it = memories_.erase(it);
        }
    }
    save();
}

void AudioRouteLedger::serverRestarted() {
    if (streams_.empty()) return;
    streams_.clear();
    for (auto& [key, memory] : memories_) {
        // These indices belonged to the old server and may name other streams on the new one.
        memory.settled.clear();
        // Only a group that a route wrote to has to wait for its next stream; an untouched one can
        // be dropped at the next `settle`.
        memory.awaiting = memory.touched;
        memory.restored = false;
    }
    save();
}

void AudioRouteLedger::release(std::uint64_t route) {
    // Streams that another route has taken over carry that route's number and are left alone.
    for (auto& [id, held] : streams_)
        if (held.route == route) held.route = 0;
    settle();
}

void AudioRouteLedger::releaseAll() {
    for (auto& [id, held] : streams_)
        held.route = 0;
    // With no wait left, `settle` erases each memory it puts back instead of keeping it for a next
    // stream.
    for (auto& [key, memory] : memories_)
        memory.awaiting = false;
    settle();
}

std::string AudioRouteLedger::mirrorRefusal(const std::filesystem::path& mirror) {
    if (!isSymbolicLink(mirror)) return {};
    auto linked = checkLinkedFile(FileCalls::system(), mirror, mirrorKind());
    if (linked.refusal == LinkRefusal::none) return {};
    return mirror.filename().string() + " " + linkRefusalText(linked.refusal, linked.error) +
           ", so it is left as it is: per-app volumes and outputs are kept in memory only, and a stream they "
           "changed is not put back if Tavrix is stopped by force.";
}

void AudioRouteLedger::recoverOnce() {
    if (recovered_) return;
    // Set before the work, so the file is taken in at most once, even when reading it fails.
    recovered_ = true;
    if (!mirror_) return;
    auto& calls = FileCalls::system();
    std::string text;
    if (isSymbolicLink(*mirror_)) {
        // Only a record of ours is read through a link, and the link stays.
        auto linked = checkLinkedFile(calls, *mirror_, mirrorKind());
        if (linked.refusal != LinkRefusal::none) return;
        text = std::move(linked.text);
    } else {
        auto read = readWholeFile(calls, *mirror_, mirrorKind().maxSize);
        if (read.outcome == FileRead::Outcome::missing) return;
        // Any outcome but a missing file goes on with the text it has; if that is not JSON,
        // `decode` returns none.
        text = std::move(read.text);
    }
    if (auto record = decode(json::parse(text, nullptr, false))) {
        // Route 0 marks the streams as held by nobody, so the `settle` below puts them back at
        // once.
        for (const auto& [id, original] : record->streams)
            streams_.try_emplace(id, Held{original, 0});
        for (const auto& [key, memory] : record->memories)
            memories_.try_emplace(key, Memory{memory, record->touched.contains(key), {}, false, false});
    }
    // Runs even when nothing was decoded: its `save` then finds both maps empty and clears the
    // mirror.
    settle();
}

void AudioRouteLedger::retryPending() {
    if (hasPending()) settle();
}

// Follows the tests in `settle`: a stream under route 0 waits, and so does a memory that no listed
// stream needs, unless it is already restored and only kept for the group's next stream. The two
// must change together.
bool AudioRouteLedger::hasPending() const {
    std::set<std::string> needed;
    for (const auto& [id, held] : streams_) {
        if (held.route == 0) return true;
        needed.insert(held.original.restoreKey);
    }
    return std::any_of(memories_.begin(), memories_.end(), [&](const auto& m) {
        return !needed.contains(m.first) && !(m.second.awaiting && m.second.restored);
    });
}

void AudioRouteLedger::clearMirror() {
    if (isSymbolicLink(*mirror_)) {
        // The empty record still has both lists, so `mirrorKind` recognises the file next time.
        writeOwnFile(FileCalls::system(), *mirror_, encode({}).dump(), mirrorKind());
        return;
    }
    std::error_code ignored;
    std::filesystem::remove(*mirror_, ignored);
}

void AudioRouteLedger::save() {
    if (!mirror_) return;
    // Needs `mirror_` to be set, as `clearMirror` dereferences it unchecked.
    if (streams_.empty() && memories_.empty()) return clearMirror();
    Record record;
    for (const auto& [id, held] : streams_)
        record.streams[id] = held.original;
    for (const auto& [key, memory] : memories_) {
        record.memories[key] = memory.original;
        if (memory.touched) record.touched.insert(key);
    }
    auto& calls = FileCalls::system();
    // Without the folder the mirror is skipped, and the record goes on in memory.
    if (makeOwnFolder(calls, mirror_->parent_path()) != 0) return;
    tightenOwn(mirror_->parent_path(), true);
    writeOwnFile(calls, *mirror_, encode(record).dump(), mirrorKind());
}

nlohmann::json AudioRouteLedger::encode(const Record& record) {
    json streams = json::array();
    for (const auto& [id, o] : record.streams) {
        json j = {{"stream", o.stream},
                  {"client", o.client},
                  {"channels", o.channels},
                  {"muted", o.muted},
                  {"followedDefault", o.followedDefault},
                  {"moved", o.moved},
                  {"restoreKey", o.restoreKey}};
        if (o.output) j["output"] = *o.output;
        streams.push_back(std::move(j));
    }
    json memories = json::array();
    for (const auto& [key, memory] : record.memories) {
        // An entry with a key alone records that the server remembered nothing for the group,
        // which is different from the group not being listed.
        json j = memory ? json{{"key", key}, {"memory", encodeMemory(*memory)}} : json{{"key", key}};
        if (record.touched.contains(key)) j["touched"] = true;
        memories.push_back(std::move(j));
    }
    return {{"streams", streams}, {"memories", memories}};
}

// Only a document that is no object is turned down as a whole. A bad entry is skipped by itself,
// so the others can still be put back.
std::optional<AudioRouteLedger::Record> AudioRouteLedger::decode(const nlohmann::json& document) {
    if (!document.is_object()) return std::nullopt;
    Record record;
    auto number = [](const json& j, const char* key) -> std::optional<std::uint32_t> {
        auto it = j.find(key);
        if (it == j.end() || !it->is_number_unsigned()) return std::nullopt;
        auto v = it->get<std::uint64_t>();
        // A number too large is refused, not cut: 4294967295 passes, while 4294967296 would become
        // 0 and name another stream.
        if (v > 0xffffffffu) return std::nullopt;
        return std::uint32_t(v);
    };
    if (auto it = document.find("streams"); it != document.end() && it->is_array()) {
        for (const auto& j : *it) {
            if (!j.is_object()) continue;
            auto stream = number(j, "stream"), client = number(j, "client");
            if (!stream || !client) continue;
            StreamOriginal o;
            o.stream = *stream;
            o.client = *client;
            if (auto c = j.find("channels"); c != j.end() && c->is_array())
                for (const auto& v : *c)
                    if (v.is_number()) o.channels.push_back(v.get<double>());
            auto flag = [&](const char* key) {
                auto f = j.find(key);
                return f != j.end() && f->is_boolean() && f->get<bool>();
            };
            o.muted = flag("muted");
            o.followedDefault = flag("followedDefault");
            o.moved = flag("moved");
            if (auto k = j.find("restoreKey"); k != j.end() && k->is_string()) o.restoreKey = k->get<std::string>();
            if (auto out = j.find("output"); out != j.end() && out->is_string()) o.output = out->get<std::string>();
            // If an index is listed twice, the later entry wins.
            record.streams[o.stream] = std::move(o);
        }
    }
    if (auto it = document.find("memories"); it != document.end() && it->is_array()) {
        for (const auto& j : *it) {
            if (!j.is_object() || !j.contains("key") || !j["key"].is_string()) continue;
            auto key = j["key"].get<std::string>();
            if (key.empty()) continue;
            auto memory = j.contains("memory") ? decodeMemory(j["memory"]) : std::nullopt;
            // A missing or unusable memory is stored as none, which `putBackMemory` answers by
            // forgetting the key on the server.
            record.memories[key] = memory;
            if (auto t = j.find("touched"); t != j.end() && t->is_boolean() && t->get<bool>())
                record.touched.insert(key);
        }
    }
    return record;
}

} // namespace tavrix
