#pragma once

// The process table over /proc. One pass over /proc per sample; per process it reads stat (CPU time, start
// time, threads, state, and the sizes that tell when the footprint must be read again from status), and io
// (disk bytes) only when the stat line moved since the previous sample or the process is due on the revisit
// round (every process at least every 10 s). A process whose CPU time (its CPU-time clock, one system call
// without a file) stood still did not run, and its stat is not read either. stat, io and status stay open for
// long-lived processes and are re-read with pread. exe, cmdline, cgroup and loginuid are read only for a process not
// seen before, or one that started another program. See docs/architecture/processes.md.

#include "TavrixKit/Platform/Policy/DesktopEntries.hpp"
#include "TavrixKit/Platform/ProcessTable.hpp"
#include "TavrixKit/Support/Clock.hpp"

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tavrix::platform {

// Parsers of /proc/PID files

/// The fields of /proc/PID/stat that the table uses. `comm` points into the parsed text.
struct ProcStat {
    std::string_view comm;
    char state = 0;
    std::int32_t ppid = 0;
    std::uint32_t flags = 0;
    std::uint64_t userTicks = 0;
    std::uint64_t systemTicks = 0;
    std::int64_t threads = 0;
    std::uint64_t startTicks = 0;    ///< clock ticks after boot
    std::uint64_t virtualBytes = 0;  ///< size of the address space
    std::uint64_t residentPages = 0; ///< resident pages (the kernel's quick, approximate count)
    /// Where the program's code and stack lie: fixed for the life of one program image, so a change tells an
    /// exec. 0 when hidden (another user's process) or gone (a zombie).
    std::uint64_t startCode = 0;
    std::uint64_t endCode = 0;
    std::uint64_t startStack = 0;

    bool kernelThread() const { return (flags & 0x00200000u) != 0; } // PF_KTHREAD
};
/// The name is whatever lies between the first "(" and the last ")": it may hold spaces and parentheses.
std::optional<ProcStat> parseProcessStat(std::string_view text);

/// The lines of /proc/PID/status that the table uses (sizes in KiB).
struct ProcStatus {
    std::optional<std::uint32_t> realUID;
    bool hasMemory = false; ///< RssAnon was present (kernel threads have no memory lines)
    std::uint64_t rssAnon = 0;
    std::uint64_t rssShmem = 0;
    std::uint64_t vmSwap = 0;

    /// The process's own memory: resident anonymous and shared-memory pages plus what it has in swap.
    std::uint64_t footprintBytes() const { return (rssAnon + rssShmem + vmSwap) * 1024; }
};
std::optional<ProcStatus> parseProcessStatus(std::string_view text);

/// /proc/PID/io: bytes the process made the storage layer read and write.
struct ProcIO {
    std::uint64_t readBytes = 0;
    std::uint64_t writeBytes = 0;
};
std::optional<ProcIO> parseProcIO(std::string_view text);

/// The systemd cgroup path in /proc/PID/cgroup: the unified ("0::") path, or the "name=systemd" one on a
/// legacy hierarchy. Empty when neither is there.
std::string_view parseSystemdCgroup(std::string_view text);

/// The first argument of /proc/PID/cmdline (up to the first NUL).
std::string_view parseFirstArgument(std::string_view cmdline);

/// /proc/PID/loginuid: the user of the login session the process descends from; 4294967295 when it was
/// started outside any (a daemon started at boot).
std::optional<std::uint32_t> parseLoginUID(std::string_view text);
constexpr std::uint32_t kNoLoginUID = 4294967295u;

/// A /proc/PID/exe link without the " (deleted)" that marks a replaced executable.
std::string_view executablePath(std::string_view link);

/// Whether a /proc/PID/exe link names a program that never was a file: one run from a memfd
/// ("/memfd:NAME (deleted)"). Its name says nothing about the program.
bool isAnonymousExecutable(std::string_view link);

/// A process's CPU time so far in nanoseconds, from its CPU-time clock: all its threads, those that ended
/// too, without its children. Absent when the pid is no process of our pid namespace.
std::optional<std::uint64_t> processRunTime(std::int32_t pid);

// The table

/// A process as the table knows it: the pid together with its start time, so a reused pid is another key.
struct ProcessKey {
    std::int32_t pid = 0;
    std::uint64_t start = 0; ///< nanoseconds after boot

    bool operator==(const ProcessKey&) const = default;
};

class LinuxProcessTable final : public ProcessTable {
public:
    struct Options {
        std::filesystem::path root = "/"; ///< /proc is read under it (tests use fixture trees)
        /// The user whose processes are "ours"; others' count as the system. Default: our real uid.
        std::optional<std::uint32_t> uid;
        /// The installed apps; default: the desktop files of the environment, under `root`.
        std::shared_ptr<DesktopEntries> desktopEntries;
        /// Keep the stat and io files of each process open between samples (within the open-file
        /// limit, which the table raises towards its hard limit).
        bool keepFilesOpen = true;
        /// Our own login uid; default: this process's /proc/self/loginuid. While it is unknown or unset (we were
        /// not started from a login session either), a process's login uid tells nothing about it.
        std::optional<std::uint32_t> loginUID;
        /// The clock of the revisit round; default: the system's. Not owned: it must outlive the table.
        const Clock* clock = nullptr;
        /// A process's CPU time so far in nanoseconds, all its threads together (those that ended too); absent
        /// when it can't be told. Where it is told, it is the CPU time the table reports, else the stat line's
        /// ticks are. While it stands still the process did not run, and its stat line is not read again.
        /// Default: the process's CPU-time clock when /proc is the system's own, of our pid namespace; none for
        /// a fixture tree, where every stat line is read.
        std::function<std::optional<std::uint64_t>(std::int32_t pid)> runTime{};
        /// At most this many kept files, and never more than half the open-file limit: beyond, a file is
        /// opened, read and closed each time, so that a machine with tens of thousands of processes leaves
        /// the rest of the program its descriptors (and the kernel its memory).
        std::size_t keptFilesAtMost = 8192;
    };

    /// A process whose stat line stood still is not read further, but every process has its io and footprint
    /// read again at least this often.
    static constexpr std::chrono::nanoseconds revisitEvery = std::chrono::seconds(10);
    /// The files the table keeps open get descriptors from this number up, so the rest of the program keeps
    /// the low ones (and per-process work can tell the table's own files apart in this process).
    static constexpr int firstKeptDescriptor = 1024;

    /// Told when the table meets a process for the first time and when it is gone, so that per-process work
    /// (scanning open files, say) can keep its own state per ProcessKey without listing /proc again.
    class Observer {
    public:
        virtual ~Observer() = default;
        virtual void processStarted(const ProcessKey& key, bool ownUser) = 0;
        virtual void processEnded(const ProcessKey& key) = 0;
    };

    explicit LinuxProcessTable(Options options);
    LinuxProcessTable();
    ~LinuxProcessTable() override;
    LinuxProcessTable(const LinuxProcessTable&) = delete;
    LinuxProcessTable& operator=(const LinuxProcessTable&) = delete;

    void listPIDs(std::vector<std::int32_t>& pids) override;
    bool listingFailed() const override { return listingFailed_; }
    std::optional<ProcessUsage> usage(std::int32_t pid, bool threads) override;
    std::optional<ProcessOrigin> origin(std::int32_t pid) override;
    int cores() override;

    /// The observer is not owned and must outlive the table or be removed (nullptr).
    void setObserver(Observer* observer) { observer_ = observer; }
    /// The key of a process the table currently knows.
    std::optional<ProcessKey> key(std::int32_t pid) const;
    /// Whether the stat line of a process the table knows moved at its latest reading (true for a process met
    /// then): one that stood still did nothing worth reading since.
    bool moved(std::int32_t pid) const;
    /// The latest sample (a count of listings) at which a process the table knows may have run; 0 for one it
    /// does not know. It stays the same while the process certainly did nothing: its CPU time stood still at
    /// every sample since. Work that depends only on what the process does itself (the files it opens) need not
    /// be done again while it stays the same.
    std::uint64_t lastActive(std::int32_t pid) const;
    /// Adds a process the table knows to the lists the open-file index takes (LinuxProcessFiles::refresh): its
    /// key and its lastActive(), in one lookup. Returns whether the table knew it.
    bool appendKnown(std::int32_t pid, std::vector<ProcessKey>& keys, std::vector<std::uint64_t>& lastActive) const;
    /// How many times io was read since creation (to check the reading rules).
    std::uint64_t ioReadings() const { return ioReadings_; }
    /// How many times a stat line was read since creation.
    std::uint64_t statReadings() const { return statReadings_; }
    /// How many times /proc itself was listed since creation.
    std::uint64_t listings() const { return listings_; }
    /// The /proc folder (a directory descriptor for openat), for per-process work that builds on the table.
    int procFolder() const { return procFd_; }
    /// Files the table keeps open now.
    std::size_t openFiles() const { return openFiles_; }

private:
    /// The figures of a stat line that a sample reuses while the line stands still (the name is kept apart, the
    /// program's addresses in the record): a third of the parsed line, kept for every process.
    struct StatFigures {
        std::uint64_t ticks = 0; ///< user plus system
        std::uint64_t virtualBytes = 0;
        std::uint64_t residentPages = 0;
        std::int64_t threads = 0;
        std::uint32_t flags = 0;
        char state = 0;

        static StatFigures of(const ProcStat& stat);
        /// The line as it was parsed, but for its name and the program's addresses.
        ProcStat restored(std::int32_t parent, std::uint64_t startTicks) const;
    };
    /// One per process: tens of thousands on a busy machine, so its fields are packed and no text of it
    /// reaches the heap (the name fits the string's own room; the exe link is kept as a hash).
    struct Record {
        std::int32_t pid = 0;
        std::int32_t parent = 0;
        std::uint64_t startTicks = 0;
        std::string comm;
        /// The program image: stat's code and stack addresses, the exe link last read (when it could be).
        std::uint64_t startCode = 0, endCode = 0, startStack = 0;
        std::size_t exeHash = 0;
        std::uint64_t image = 0;
        std::uint64_t footprint = 0;
        /// The sizes in stat when the footprint was last read: while they stand still, so does the footprint.
        std::uint64_t markVirtualBytes = 0;
        std::uint64_t markResidentPages = 0;
        ProcIO io;
        std::uint64_t listed = 0;
        /// The stat line at the latest reading, hashed: while it stands still the process did nothing.
        std::size_t statHash = 0;
        /// Its figures at that reading.
        StatFigures stat;
        /// Its CPU time in nanoseconds at the latest sample (`Options::runTime`), read before any stat line
        /// of that sample: while it stands still, the process has not run and its stat line is the last.
        std::optional<std::uint64_t> runTime;
        /// The latest listing at which it may have run (see lastActive()).
        std::uint64_t activeAt = 0;
        /// When io and the footprint were last both read (nanoseconds on the monotonic clock).
        std::int64_t readAt = 0;
        int statFd = -1;
        int ioFd = -1;
        int statusFd = -1; ///< read on every revisit round, so kept like the others
        bool exeKnown = false;
        bool kernelThread = false;
        bool ownUser = true;
        bool ioDenied = false;
        bool moved = true;
        /// A child of it ended: its disk counters take in the child's, so they are read on its next turn.
        bool childEnded = false;
    };
    using Records = std::unordered_map<std::int32_t, Record>;

    Records::iterator startRecord(std::int32_t pid, const ProcStat& stat);
    void endRecord(Records::iterator it);
    void closeFiles(Record& r);
    /// Whether a per-process file stays open once read: one read at every move (stat) while the budget lasts,
    /// one read on the revisit round or after a move that changed more (io, status) only while half of it is
    /// free, so that a short open-file limit is spent on the files read most.
    enum class Keep { no, often, seldom };
    /// Reads a per-process file, through the kept descriptor when there is one (opening and keeping it as `keep`
    /// and the budget allow). Bytes read, or -1 with errno set.
    long readProcessFile(std::int32_t pid, const char* name, int& fd, Keep keep, char* buffer, std::size_t size);
    int openProcessFile(std::int32_t pid, const char* name);
    /// Reads status when the sizes in stat moved since the last reading, or when `force`; `first` for a
    /// process just met (its uid tells whether it is ours).
    void readFootprint(Record& r, const ProcStat& stat, bool force, bool first = false);
    bool revisitDue(const Record& r) const;
    /// Whether the process certainly did not run since the latest sample, its CPU time now being `run`, so
    /// that its stat line need not be read.
    bool stoodStill(const Record& r, std::optional<std::uint64_t> run) const;
    /// Whether no pid was handed out since the previous listing (the last pid in /proc/loadavg stood still), so
    /// that no process can have started and the previous listing holds but for the processes that ended.
    bool noPIDHandedOut();
    void readIO(Record& r);
    void noticeExec(Record& r, const ProcStat& stat);
    bool readExecutable(std::int32_t pid, std::string& link);
    static std::size_t hashLink(std::string_view link);

    Options options_;
    std::uint32_t uid_ = 0;
    bool loggedIn_ = false; ///< our login uid is known and set
    int procFd_ = -1;
    std::uint64_t nanosecondsPerTick_ = 10'000'000;
    std::size_t maxOpenFiles_ = 0;
    std::size_t openFiles_ = 0;
    std::uint64_t round_ = 0;
    bool listingFailed_ = false; ///< the last listing could not read /proc whole
    const Clock* clock_ = nullptr;
    std::int64_t now_ = 0;      ///< this listing's time, monotonic nanoseconds
    std::int64_t interval_ = 0; ///< from the previous listing to this one
    std::uint64_t ioReadings_ = 0;
    std::uint64_t statReadings_ = 0;
    std::uint64_t listings_ = 0;
    /// Processes that ended at this sample and at the one before: their children were handed to another parent
    /// without running. The one before counts too, since a sample that did not list /proc finds a process gone
    /// only when it comes to it, which may be after its children.
    std::vector<std::int32_t> ended_;
    std::vector<std::int32_t> endedBefore_;
    /// /proc/loadavg, kept open, while /proc is the one of our own pid namespace (its last pid is ours).
    int loadFd_ = -1;
    std::optional<std::int64_t> lastPID_;
    std::int64_t listedAt_ = 0; ///< when /proc was last listed
    /// The pids of the latest sample, in /proc's order.
    std::vector<std::int32_t> pids_;
    Records records_;
    Observer* observer_ = nullptr;
    alignas(8) std::array<char, 128 * 1024> listing_{};
};

} // namespace tavrix::platform
