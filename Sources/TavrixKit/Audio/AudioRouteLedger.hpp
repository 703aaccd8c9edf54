#pragma once

#include "TavrixKit/Platform/AudioSystem.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tavrix {

/// What a stream was before a route first changed it, so that it can be put back.
struct StreamOriginal {
    std::uint32_t stream = 0;
    std::uint32_t client = 0;
    std::vector<double> channels;
    bool muted = false;
    std::optional<std::string> output; ///< unique id of the output it played on
    bool followedDefault = false;      ///< it played on the default output then
    bool moved = false;                ///< a route moved it to another output
    std::string restoreKey;

    bool operator==(const StreamOriginal&) const = default;
};

/// The one record of which route holds each stream and what every routed stream and every touched server
/// memory was before. A route that takes a stream over from another keeps the first original, so the old
/// route's stop never undoes the new route's work. The record is mirrored in a file (normally in the user's
/// runtime folder): after a crash, the first use puts back whatever the file still lists before routing. A mirror
/// that is a symbolic link is read and written only when it leads to a record of this user's (`writeOwnFile`).
///
/// An entry stays until its stream is put back or is gone: what cannot be put back now (the server does not
/// answer) is held by no route and tried again by `retryPending`. Once a route has written to a stream, the
/// server remembers the written value for the stream's group and gives it to the group's next stream, so a
/// stream of such a group claimed later (or left unheld when the group's memory is put back) counts as having
/// started at the group's remembered original, not at the value it was given.
class AudioRouteLedger {
public:
    /// `mirror`: the file that survives us; none keeps the record in memory only.
    AudioRouteLedger(platform::AudioSystem& audio, std::optional<std::filesystem::path> mirror);

    /// Why a mirror at `mirror` would be left alone (a symbolic link to anything but a record of this user's), as a
    /// sentence for the settings window; empty when it can be used. Crash recovery needs the mirror.
    static std::string mirrorRefusal(const std::filesystem::path& mirror);

    AudioRouteLedger(const AudioRouteLedger&) = delete;
    AudioRouteLedger& operator=(const AudioRouteLedger&) = delete;

    /// A new route's number.
    std::uint64_t newRoute() {
        recoverOnce();
        return ++lastRoute_;
    }

    /// Makes `route` the holder of a stream, recording its original (and the server's memory of its group)
    /// when no route held it before. Returns true when the route did not hold it already.
    bool claim(std::uint64_t route, const platform::PlaybackStream& stream, const std::optional<std::string>& outputUID,
               bool onDefault);
    bool holds(std::uint64_t route, std::uint32_t stream) const;
    /// Notes that `route` moved its stream to another output.
    void markMoved(std::uint32_t stream);
    /// What a held stream was before any route changed it; none for a stream not held.
    const StreamOriginal* original(std::uint32_t stream) const;
    /// Whether a route moved the stream away from its original output.
    bool wasMoved(std::uint32_t stream) const;
    /// Notes that a route wrote to the stream (so the server may now remember the written value for its group).
    void wrote(std::uint32_t stream);
    /// Forgets a stream that has ended (its group's memory is still put back with its route).
    void forget(std::uint32_t stream);

    /// The server started again: the streams listed went with it (their indices may name new streams now).
    /// Their groups' memories are put back once the server answers (`retryPending`) and stay listed, to give
    /// the groups' next streams their originals.
    void serverRestarted();

    /// Puts back every stream `route` still holds, and every memory no other route still needs.
    void release(std::uint64_t route);
    /// Puts back everything (orderly exit).
    void releaseAll();

    /// Takes in what a mirror file left by an earlier run lists and tries to put it back (once; later calls
    /// do nothing). What cannot be put back yet stays listed, in the mirror too.
    void recoverOnce();
    /// Tries again to put back what no route holds any more but could not be put back before.
    void retryPending();
    /// Something waits to be put back (`retryPending` has work).
    bool hasPending() const;

    std::size_t heldStreams() const { return streams_.size(); }

    /// The default place of the mirror: "$XDG_RUNTIME_DIR/Tavrix/audio-routes.json"; none without that folder.
    static std::optional<std::filesystem::path> defaultMirror();

    /// The record's stored form, and back (absent for a document of the wrong shape).
    struct Record {
        std::map<std::uint32_t, StreamOriginal> streams;
        std::map<std::string, std::optional<platform::StreamMemory>> memories;
        std::set<std::string> touched; ///< memories whose group a route has written to
    };
    static nlohmann::json encode(const Record& record);
    static std::optional<Record> decode(const nlohmann::json& document);

private:
    struct Held {
        StreamOriginal original;
        std::uint64_t route = 0;
    };

    struct Memory {
        std::optional<platform::StreamMemory> original;
        bool touched = false;
        std::set<std::uint32_t> settled; ///< streams of the group already put back to their own originals
        /// Its streams went with a server that started again: kept for the group's next stream (which takes the
        /// group's original) until one is claimed or everything is released.
        bool awaiting = false;
        bool restored = false; ///< awaiting, and put back on the server that came back
    };
    enum class Outcome { done, gone, failed };

    /// What a stream of a touched group started at: the group's remembered original, else the server's
    /// defaults (full volume, not muted, the default output).
    static StreamOriginal groupOriginal(const Memory& memory, const platform::PlaybackStream& stream);
    Outcome putBack(const StreamOriginal& original);
    bool putBackMemory(const std::string& key, const std::optional<platform::StreamMemory>& memory);
    /// Puts back every stream no route holds and the memories no held stream needs; keeps what fails.
    void settle();
    void save();
    /// Says in the mirror that nothing is held: removes our file, or writes an empty record through a link.
    void clearMirror();

    platform::AudioSystem& audio_;
    std::optional<std::filesystem::path> mirror_;
    bool recovered_ = false;
    std::uint64_t lastRoute_ = 0;
    std::map<std::uint32_t, Held> streams_;
    std::map<std::string, Memory> memories_;
};

} // namespace tavrix
