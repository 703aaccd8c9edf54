#pragma once

#include "TavrixKit/Platform/AudioSystem.hpp"
#include "TavrixKit/Platform/ProcessTable.hpp"
#include "TavrixKit/Readers/AppIdentity.hpp"

#include <cstdint>
#include <functional>
#include <locale>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrix {

/// One user app with audio process objects. On the sound server a process object is a client of the server
/// (its id the client's index); the app plays while one of its clients has a playback stream that is not
/// paused.
struct AudioApp {
    std::string id;                            ///< the app identity's id (its desktop file's path on Linux)
    std::string name;                          ///< the identity's shown name
    std::optional<std::string> bundlePath;     ///< the same text as `id` for an app of a desktop entry; else none
    std::vector<std::uint32_t> processObjects; ///< ascending
    bool isPlaying = false;

    bool operator==(const AudioApp&) const = default;
};

/// Whom a server client's process counts under, looked up once per process (pid and start time) and kept
/// while the process keeps showing up.
class AudioAppLookup {
public:
    using StartOf = std::function<std::optional<std::uint64_t>(std::int32_t pid)>;
    using OriginOf = std::function<std::optional<platform::ProcessOrigin>(std::int32_t pid)>;
    using NameOf = std::function<std::string(const AppIdentity&)>;

    /// The defaults ask the running system; tests pass their own.
    AudioAppLookup();
    AudioAppLookup(StartOf start, OriginOf origin, NameOf name);

    struct UserApp {
        std::string id;
        std::string name;
    };

    /// The user app a process counts under; absent for a process that is gone, of another user, or not a
    /// user app (a tool, the system).
    std::optional<UserApp> app(std::int32_t pid);

    /// The executable of a live process of this user that `app` looked up (empty when it could not be read);
    /// absent for a process that is gone, of another user, or not looked up.
    std::optional<std::string> program(std::int32_t pid) const;

    /// Forgets every process not looked up since the previous call.
    void prune();

    /// How many identities were classified (for tests of the cache).
    int classified() const { return classified_; }

private:
    StartOf start_;
    OriginOf origin_;
    NameOf name_;
    struct Entry {
        std::uint64_t start = 0;
        std::optional<UserApp> app;
        std::string program;
        bool seen = true;
    };
    std::map<std::int32_t, Entry> cache_;
    int classified_ = 0;
};

/// The user's apps that own audio process objects, which of them play and whether one records.
struct AudioApps {
    AudioApps() = delete;

    /// The apps, grouped by identity: those that play first, then by name, case-insensitively in the user's
    /// collation (`userCollation()`). A client whose
    /// process is a user app counts under that app (named by its desktop entry); any other client of this
    /// user with a playback stream is an app of its own, named by the name the client states, else by its
    /// program. Our own process, processes of other users and clients without a stated pid are left out.
    static std::vector<AudioApp> all(platform::AudioSystem& audio, AudioAppLookup& lookup);
    /// The same from lists already read (one client list, one playback stream list).
    static std::vector<AudioApp> all(const std::vector<platform::AudioClient>& clients,
                                     const std::vector<platform::PlaybackStream>& streams, AudioAppLookup& lookup);

    /// Orders apps as `all()` does: those that play first, then by name in `collation`, case-insensitively; equal
    /// names keep their order.
    static void sort(std::vector<AudioApp>& apps, const std::locale& collation);
    /// The user's collation (LC_COLLATE, else LANG), made once; the classic locale (the byte order of the
    /// lower-cased names) when the environment names a locale this system cannot make.
    static const std::locale& userCollation();

    /// `all()` filtered to the apps that play, order kept.
    static std::vector<AudioApp> playing(platform::AudioSystem& audio, AudioAppLookup& lookup);

    /// Whether one of the app's clients runs a capture stream that records an input (not an output's monitor,
    /// not one of our meters).
    static bool isUsingInput(const AudioApp& app, platform::AudioSystem& audio);

    /// Whether an app path lies in one of the app folders ("/Applications/", "/System/Applications/",
    /// "~/Applications/", the cryptex app folder), tested in that order.
    static bool isUserApp(std::string_view path);
    static bool isUserApp(std::string_view path, std::string_view home);
};

} // namespace tavrix
