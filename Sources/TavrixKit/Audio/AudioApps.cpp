/*
 * Joins the server's clients with its playback streams to build the sorted app list. Each client's
 * pid goes through the lookup, which caches what the process counts under; clients with the same
 * id then merge into one entry, which plays if one of its clients does. Every full pass ends by
 * pruning the lookup, so the cache follows the processes of the latest pass. The sorted order of
 * `processObjects` made here is what the input check later searches by.
 */
#include "TavrixKit/Audio/AudioApps.hpp"

#include "TavrixKit/Readers/AppGrouping.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <locale>
#include <map>
#include <set>
#include <stdexcept>

#include <unistd.h>

namespace tavrix {

AudioAppLookup::AudioAppLookup()
    : AudioAppLookup(&platform::userProcessStart, &platform::processOrigin, &AppGrouping::displayName) {}

AudioAppLookup::AudioAppLookup(StartOf start, OriginOf origin, NameOf name)
    : start_(std::move(start)), origin_(std::move(origin)), name_(std::move(name)) {}

std::optional<AudioAppLookup::UserApp> AudioAppLookup::app(std::int32_t pid) {
    auto start = start_ ? start_(pid) : std::nullopt;
    // With no start time the cached entry goes too, so `program` also answers absent for this pid.
    if (!start) {
        cache_.erase(pid);
        return std::nullopt;
    }
    auto it = cache_.find(pid);
    // The system reuses pids, so a hit also needs the same start time; a new process under an old
    // pid is classified again and overwrites the entry.
    if (it != cache_.end() && it->second.start == *start) {
        it->second.seen = true;
        return it->second.app;
    }

    ++classified_;
    // Stored even when no app is found, so a tool is not classified again on every pass.
    Entry entry{*start, std::nullopt, {}, true};
    if (auto origin = origin_ ? origin_(pid) : std::nullopt) {
        entry.program = origin->path;
        // The Linux rule (a desktop entry) decides when the table gives an identity; else the folder rule.
        const bool byDesktopEntry = origin->app.has_value();
        AppIdentity identity = byDesktopEntry ? *origin->app : AppGrouping::identity(origin->path);
        // An identity from a desktop entry needs no folder test; one derived from the path must
        // also lie in an app folder. Either way its kind must be `app`.
        if (identity.kind == AppIdentity::Kind::app && (byDesktopEntry || AudioApps::isUserApp(identity.id)))
            entry.app = UserApp{identity.id, name_ ? name_(identity) : identity.id};
    }
    auto result = entry.app;
    cache_[pid] = std::move(entry);
    return result;
}

std::optional<std::string> AudioAppLookup::program(std::int32_t pid) const {
    auto it = cache_.find(pid);
    if (it == cache_.end()) return std::nullopt;
    return it->second.program;
}

// Mark and sweep: an entry starts as seen, so the first prune keeps it and clears the mark;
// without another lookup, the second prune erases it.
void AudioAppLookup::prune() {
    for (auto it = cache_.begin(); it != cache_.end();) {
        if (!it->second.seen) {
            it = cache_.erase(it);
        } else {
            it->second.seen = false;
            ++it;
        }
    }
}

std::vector<AudioApp> AudioApps::all(const std::vector<platform::AudioClient>& clients,
                                     const std::vector<platform::PlaybackStream>& streams, AudioAppLookup& lookup) {
    const auto self = std::int32_t(::getpid());
    std::set<std::uint32_t> playingClients, streamingClients;
    std::map<std::uint32_t, std::string> statedNames; ///< the first name a client's streams state
    for (const auto& s : streams) {
        if (!s.client) continue;
        streamingClients.insert(*s.client);
        if (s.running) playingClients.insert(*s.client);
        // `try_emplace` leaves an existing name alone, so later streams of the client cannot
        // replace the first one stated.
        if (!s.name.empty()) statedNames.try_emplace(*s.client, s.name);
    }

    struct Entry {
        std::string name;
        std::vector<std::uint32_t> objects;
        bool playing = false;
        bool desktop = false;
    };
    std::map<std::string, Entry> byId;
    for (const auto& client : clients) {
        if (client.isOwn || !client.pid || *client.pid == self) continue;
        std::string id, name;
        bool desktop = false;
        if (auto app = lookup.app(*client.pid)) {
            id = app->id;
            name = app->name;
            desktop = true;
        } else {
            // A program of this user with no desktop entry (a player started from a terminal).
            auto program = lookup.program(*client.pid);
            // Relies on the `app` call just above having cached this pid. An empty path still
            // passes, since only an absent one means the process is gone or another user's.
            if (!program || !streamingClients.contains(client.id)) continue;
            // Named as its streams say (a player "pw-play" whose client is "pw-cat"), else as its client says.
            if (auto stated = statedNames.find(client.id); stated != statedNames.end()) name = stated->second;
            if (name.empty()) name = client.name;
            if (name.empty()) name = std::filesystem::path(*program).filename().string();
            if (name.empty()) name = platform::processName(*client.pid);
            if (name.empty()) continue;
            // The prefixes keep the kinds of id apart. A client named "pw-cat" gets
            // "client:pw-cat", so two processes with that client name become one entry; an unnamed
            // client falls back to its program's path, then to its shown name.
            id = !client.name.empty() ? "client:" + client.name : !program->empty() ? *program : "program:" + name;
        }
        // When several clients share an id, the last one's name stays, while playing is true once
        // one of them plays.
        auto& entry = byId[id];
        entry.name = name;
        entry.desktop = desktop;
        entry.objects.push_back(client.id);
        entry.playing = entry.playing || playingClients.contains(client.id);
    }
    lookup.prune();

    std::vector<AudioApp> apps;
    apps.reserve(byId.size());
    for (auto& [id, entry] : byId) {
        // `isUsingInput` does a binary search in this list and needs it ascending.
        std::sort(entry.objects.begin(), entry.objects.end());
        apps.push_back({id, std::move(entry.name), entry.desktop ? std::optional(id) : std::nullopt,
                        std::move(entry.objects), entry.playing});
    }
    sort(apps, userCollation());
    return apps;
}

const std::locale& AudioApps::userCollation() {
    static const std::locale collation = [] {
        try {
            return std::locale("");
        } catch (const std::exception&) {
            return std::locale::classic();
        }
    }();
    return collation;
}

void AudioApps::sort(std::vector<AudioApp>& apps, const std::locale& collation) {
    // Sort keys made once per app, not once per comparison: the lower-cased name in the collation's order
    // (its transform compares bytewise as the collation compares the names).
    const auto& collate = std::use_facet<std::collate<char>>(collation);
    // Indexes are sorted instead of the apps, so the comparison can still read `isPlaying` from
    // apps that have not been moved.
    std::vector<std::pair<std::string, std::size_t>> keys;
    keys.reserve(apps.size());
    for (std::size_t i = 0; i < apps.size(); ++i) {
        const std::string name = AppGrouping::lowercased(apps[i].name);
        keys.emplace_back(collate.transform(name.data(), name.data() + name.size()), i);
    }
    // With "beta" playing and "Zeta" and "alpha" silent, the order is beta, alpha, Zeta.
    std::stable_sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
        const bool aPlays = apps[a.second].isPlaying, bPlays = apps[b.second].isPlaying;
        if (aPlays != bPlays) return aPlays;
        return a.first < b.first;
    });
    std::vector<AudioApp> sorted;
    sorted.reserve(apps.size());
    for (const auto& key : keys)
        sorted.push_back(std::move(apps[key.second]));
    apps = std::move(sorted);
}

std::vector<AudioApp> AudioApps::all(platform::AudioSystem& audio, AudioAppLookup& lookup) {
    auto clients = audio.clients();
    // Returns before the pass that prunes, so an empty client list leaves the lookup's cache as it
    // was.
    if (clients.empty()) return {};
    return all(clients, audio.playbackStreams(), lookup);
}

std::vector<AudioApp> AudioApps::playing(platform::AudioSystem& audio, AudioAppLookup& lookup) {
    auto apps = all(audio, lookup);
    std::erase_if(apps, [](const AudioApp& a) { return !a.isPlaying; });
    return apps;
}

bool AudioApps::isUsingInput(const AudioApp& app, platform::AudioSystem& audio) {
    // Without clients no stream can match, so the capture streams are not read.
    if (app.processObjects.empty()) return false;
    for (const auto& s : audio.captureStreams()) {
        if (!s.running || s.onMonitor || s.isMeter || !s.client) continue;
        if (std::binary_search(app.processObjects.begin(), app.processObjects.end(), *s.client)) return true;
    }
    return false;
}

bool AudioApps::isUserApp(std::string_view path, std::string_view home) {
    if (path.starts_with("/Applications/") || path.starts_with("/System/Applications/")) return true;
    // The slash must follow the home path directly: for home "/home/u", "/home/u/Applications/x"
    // passes and "/home/ux/Applications/x" does not.
    if (!home.empty() && path.starts_with(home) && path.substr(home.size()).starts_with("/Applications/")) return true;
    return path.starts_with("/System/Volumes/Preboot/Cryptexes/App/System/Applications/");
}

bool AudioApps::isUserApp(std::string_view path) {
    const char* home = std::getenv("HOME");
    // An unset HOME becomes an empty view, which skips the home folder test.
    return isUserApp(path, home ? std::string_view(home) : std::string_view());
}

} // namespace tavrix
