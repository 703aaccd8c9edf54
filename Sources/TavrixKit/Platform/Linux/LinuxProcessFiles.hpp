#pragma once

#include "TavrixKit/Platform/Linux/LinuxProcessTable.hpp"

// Which GPU clients and sockets the user's processes hold, from /proc/PID/fd.
//
// Listing every fd of every process on every sample would cost more than the rest of a sample together, so the
// index lists a process's fds when it first sees the process (and once more when the process was young then:
// programs open the GPU a moment after they start), again on a round that comes to every process every 10 s
// (passing over one that the process table says certainly did not run since its last listing), and when its
// start time changes or when a socket appears that no known process holds (then it lists the user's processes
// again until it finds it, at most once per sample).
//
// A process that holds many fds (a browser, an IDE, a database: thousands each) is listed by what changed: the
// fd numbers come from one getdents64 of its fd folder, and only the links of numbers it did not hold at its
// previous listing are read (a number that went is dropped with what it pointed to); and where the kernel
// reports how many fds a process holds (the fd folder's size), nothing is read while that count stands still.
// A number closed and opened again between two listings (or a close and an open that keep the count) may hide
// a new file, so the results stay true this way: a socket there is new to the connection table, which sends
// the index looking for it, and a search that the cheap listings cannot answer reads every link again; a DRM
// fd whose number now holds something else is read by the GPU clients as an fdinfo without DRM figures and
// counts for nothing; and every link of every process is read again on a slower round (every 5 minutes),
// which finds a GPU opened in a reused number. The GPU clients and the connection statistics share one index;
// the sampling engine tells it which processes are alive on every full sample.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tavrix::platform {

/// "socket:[12345]" → 12345; absent for any other fd link.
std::optional<std::uint64_t> socketInode(std::string_view link);

/// True for an fd link to a DRM device node ("/dev/dri/card0", "/dev/dri/renderD128").
bool isDrmDevice(std::string_view link);

/// The real user id on the "Uid:" line of /proc/PID/status.
std::optional<std::uint32_t> parseStatusUid(std::string_view status);

/// Field 22 of /proc/PID/stat: when the process started, in clock ticks after boot.
std::optional<std::uint64_t> parseStatStartTicks(std::string_view stat);

class LinuxProcessFiles {
public:
    using ProcessKey = platform::ProcessKey;

    /// An fd of a process that refers to a DRM device.
    struct DrmFile {
        ProcessKey process;
        int fd = -1;
        bool operator==(const DrmFile&) const = default;
    };

    struct Options {
        std::filesystem::path root = "/"; ///< /proc is read under it (tests use fixture trees)
        std::optional<std::uint32_t> uid; ///< whose processes count; default: our real uid
        /// Nanoseconds after boot now (the clock of ProcessKey::start); default: CLOCK_BOOTTIME.
        std::function<std::uint64_t()> bootTime;
        /// A process listed with at least this many fds keeps their numbers, and its next listings read only
        /// the links of numbers it did not hold (below it, reading every link costs about as much).
        std::size_t keepNumbersFrom = 32;
        /// Every link of every process is read again within this time (a reused fd number may point elsewhere).
        std::uint64_t rereadEvery = 300'000'000'000;
    };

    /// A process first listed within this time of its start is listed once more after it.
    static constexpr std::uint64_t settleTime = 10'000'000'000;
    /// Every process has its fds listed again within this time.
    static constexpr std::uint64_t relistEvery = 10'000'000'000;

    explicit LinuxProcessFiles(Options options);
    LinuxProcessFiles();
    ~LinuxProcessFiles();
    LinuxProcessFiles(const LinuxProcessFiles&) = delete;
    LinuxProcessFiles& operator=(const LinuxProcessFiles&) = delete;

    /// Starts a sample with the processes alive now: lists the fds of the user's processes that are new or
    /// whose start time changed (and of those young at their listing that have settled, and of those whose
    /// turn on the relisting round comes), and forgets processes that are gone. `lastActive`, when given, holds
    /// for each live process the process table's LinuxProcessTable::lastActive(): a process for which it is
    /// the same as at its last listing certainly did not run since, so it opened and closed nothing and is not
    /// listed again (its turn counts as taken).
    void refresh(const std::vector<ProcessKey>& live, const std::vector<std::uint64_t>& lastActive = {});

    /// The DRM fds the user's processes held when last listed (`files` is replaced; its storage is reused).
    void drmFiles(std::vector<DrmFile>& files) const;

    /// The process holding the socket inode, as the fds were last listed (the earliest started one when
    /// several were seen holding it).
    std::optional<ProcessKey> socketOwner(std::uint64_t inode) const;

    /// Looks for sockets that no known process holds: lists the fds of the user's processes again, those that
    /// most recently turned out to hold a new socket first (then the newest), until every inode of `inodes` is
    /// found or every process was listed. At most once per sample; inodes already known cost nothing.
    void lookFor(const std::vector<std::uint64_t>& inodes);

    const std::filesystem::path& root() const { return root_; }
    /// How many times a process's fds were listed since creation (to check the listing rules).
    std::uint64_t listings() const;
    /// How many fd links were read since creation (a listing by what changed reads only new numbers' links).
    std::uint64_t linksRead() const;

    /// Every process under root's /proc with its start time (for tools and tests; the engine passes the
    /// process table's keys instead).
    static std::vector<ProcessKey> readProcessKeys(const std::filesystem::path& root = "/");

private:
    struct Entry {
        std::uint64_t start = 0;
        std::uint64_t seen = 0; ///< the refresh that last saw it alive
        bool own = false;
        bool young = false;             ///< listed before it settled: list once more
        std::uint64_t lastFound = 0;    ///< when a search last found a new socket in it (a running count)
        std::uint64_t listedAt = 0;     ///< boot time of the listing the relisting round counts from
        std::uint64_t listedActive = 0; ///< the table's lastActive() at its latest listing (0: not told)
        std::uint64_t readAt = 0;       ///< boot time of the latest listing that read every link
        std::uint64_t fdCount = 0;      ///< its fd folder's size at that listing (0: not reported)
        /// What its latest listing kept: absent when that is nothing, as for most of a machine's processes (a
        /// busy machine has tens of thousands, each with an entry).
        struct Held {
            std::vector<int> fds;                               ///< the numbers, ascending (kept for many fds)
            std::vector<int> drmFds;                            ///< ascending
            std::vector<std::pair<int, std::uint64_t>> sockets; ///< fd and inode, ascending by fd
        };
        std::unique_ptr<Held> held;

        const Held& kept() const {
            static const Held none;
            return held ? *held : none;
        }
    };

    void classify(std::int32_t pid, Entry& entry);
    /// Lists the fds; with `everyLink` false, reads only the links of numbers not held at the previous
    /// listing. True when every link was read (asked for, or no numbers were kept).
    bool list(std::int32_t pid, Entry& entry, bool everyLink);
    void forgetSockets(std::int32_t pid, Entry& entry);
    std::uint64_t now();

    std::filesystem::path root_;
    std::uint32_t uid_ = 0;
    std::int32_t self_ = 0; ///< this process, when root is the machine's own
    std::function<std::uint64_t()> bootTime_;
    int procFd_ = -1;        ///< root's /proc, which fd folders are opened under
    bool countsFds_ = false; ///< it is the kernel's, whose fd folders' sizes are the fd counts

    mutable std::mutex mutex_;
    std::unordered_map<std::int32_t, Entry> entries_;
    std::unordered_map<std::uint64_t, std::int32_t> socketOwners_;
    std::uint64_t generation_ = 0;
    bool rescanned_ = false; ///< this sample's search for sockets was made
    std::uint64_t found_ = 0;
    std::optional<std::uint64_t> now_; ///< boot time read once per refresh
    std::uint64_t lastRefresh_ = 0;
    std::uint64_t interval_ = 0; ///< from the previous refresh to this one
    std::uint64_t listings_ = 0;
    std::uint64_t linksRead_ = 0;
    std::size_t keepNumbersFrom_ = 32;
    std::uint64_t rereadEvery_ = 0;
    std::vector<int> numbers_; ///< scratch for a listing's fd numbers
    std::vector<int> nextFds_;
    std::vector<int> nextDrm_;
    std::vector<std::pair<int, std::uint64_t>> nextSockets_;
};

} // namespace tavrix::platform
