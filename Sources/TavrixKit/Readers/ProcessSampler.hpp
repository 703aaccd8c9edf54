#pragma once

#include "TavrixKit/Platform/AppIdentity.hpp"
#include "TavrixKit/Platform/ProcessTable.hpp"
#include "TavrixKit/Support/Clock.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tavrix {

/// One process in one sample.
struct ProcessSample {
    std::int32_t pid = 0;
    bool hasUsage = false; ///< its figures could be read (beside the pid: a list of thousands is held a few times)
    std::string name;
    std::string path;
    double cpu = 0;             ///< fraction of one core since the previous sample
    std::uint64_t memory = 0;   ///< footprint in bytes
    std::uint64_t diskRead = 0; ///< bytes since the process started
    std::uint64_t diskWritten = 0;
    AppIdentity app;
    double diskReadRate = 0;
    double diskWriteRate = 0;
    std::int64_t threads = 0;

    /// A sample of the given figures; without `app`, the process counts under AppGrouping::identity(path).
    /// The rates and `threads` start at 0.
    static ProcessSample make(std::int32_t pid, std::string name, std::string path, double cpu, std::uint64_t memory,
                              std::uint64_t diskRead, std::uint64_t diskWritten, bool hasUsage,
                              std::optional<AppIdentity> app = std::nullopt);

    /// The process name shown for an executable path: its last non-empty "/"-separated component, the whole
    /// path when it has none. A bracketed pseudo-path ("[kworker/0:1]", a process without a readable
    /// executable) is its own name.
    static std::string_view processName(std::string_view path);

    bool operator==(const ProcessSample&) const = default;
};

/// Lists every process and measures it: CPU share since the previous call, footprint, disk bytes and their
/// rates, threads when asked. Figures of one call cover the time since the previous call on the same sampler.
/// A process's CPU share is at most its thread count, and all shares together at most the machine's cores. A
/// zombie has no sample of its own: its figures go to its parent's. A process that starts another program
/// (exec) gets its path and identity anew, and its rates continue. When a parent waits for a child, the
/// child's disk bytes, already shown as the child's, are not shown again as the parent's. Not safe for
/// concurrent use.
class ProcessSampler {
public:
    explicit ProcessSampler(std::shared_ptr<platform::ProcessTable> table, const Clock& clock = SystemClock::shared());

    /// One sample, in the order in which the table listed the pids.
    std::vector<ProcessSample> sample(bool threads);

    /// The same, written into `out`, whose elements and strings are reused (no allocation per process once
    /// the process list is steady).
    void sample(bool threads, std::vector<ProcessSample>& out);

private:
    /// A program's path, name and identity: shared by all processes that run it (a machine's thousands of
    /// processes run a few hundred programs).
    struct Program {
        std::string path;
        std::string name;
        AppIdentity app;
    };
    struct Identity {
        std::uint64_t start = 0;
        std::uint64_t image = 0;
        std::shared_ptr<const Program> program;
    };
    /// A process's row as the last whole turn showed it (its identity aside).
    struct Shown {
        double cpu = 0;
        std::uint64_t memory = 0;
        std::uint64_t diskRead = 0;
        std::uint64_t diskWritten = 0;
        double diskReadRate = 0;
        double diskWriteRate = 0;
        std::int64_t threads = 0;
        bool hasUsage = false;
    };
    /// What is remembered of a process seen in the previous sample. The CPU and disk baselines belong to the
    /// process that started at `identity.start`: a pid reused by a new process gets no rate against them.
    struct Remembered {
        Identity identity;
        bool hasBaseline = false;
        MonoTime baselineAt{}; ///< when the baseline was read: rates run from there, across a turn that missed it
        double lastCpu = 0;    ///< shown again for a turn in which its figures could not be read
        double lastMemory = 0;
        std::uint64_t cpuTime = 0;
        std::uint64_t diskRead = 0;
        std::uint64_t diskWritten = 0;
        std::int32_t parent = 0; ///< at the last reading
        std::uint64_t generation = 0;
        Shown shown; ///< its row in the last whole turn
    };

    /// A zombie's row in this sample and its parent's pid.
    struct Zombie {
        std::size_t row = 0;
        std::int32_t parent = 0;
    };
    /// The shared program of a path and identity.
    std::shared_ptr<const Program> program(std::string path, AppIdentity app);
    void indexRows(const std::vector<ProcessSample>& out);
    void settleReaped(std::vector<ProcessSample>& out, std::uint64_t generation, double elapsedSeconds);
    void foldZombies(std::vector<ProcessSample>& out);
    /// Remembers the rows of a whole turn, to show them again for a turn that has none.
    void keepWholeTurn(const std::vector<ProcessSample>& out);
    /// The last whole turn's rows.
    void showWholeTurn(std::vector<ProcessSample>& out) const;
    static void capTotal(std::vector<ProcessSample>& out, int cores);

    std::shared_ptr<platform::ProcessTable> table_;
    const Clock& clock_;
    std::unordered_map<std::int32_t, Remembered> remembered_;
    /// The programs in use, by path and identity; those no process runs any more are swept out as the table
    /// doubles.
    std::unordered_map<std::string, std::weak_ptr<const Program>> programs_;
    std::size_t sweepAt_ = 64;
    std::optional<MonoTime> lastSampleTime_;
    std::uint64_t generation_ = 0;
    std::vector<std::int32_t> pids_;
    std::vector<Zombie> zombies_;
    /// The process of each row of the sample being made (their records stay put while it is made).
    std::vector<Remembered*> owners_;
    /// The pids of the last turn that had figures, in its order: its rows (kept in `Remembered::shown`, not as
    /// a copy of the list, which on a machine of tens of thousands of processes would be megabytes) are shown
    /// again for a turn that has none.
    std::vector<std::int32_t> lastGood_;
    bool hasLastGood_ = false;
    std::unordered_map<std::int32_t, std::size_t> rows_; ///< pid → row of this sample, when needed
};

} // namespace tavrix
