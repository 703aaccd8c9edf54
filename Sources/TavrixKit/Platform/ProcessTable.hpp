#pragma once

#include "TavrixKit/Platform/AppIdentity.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavrix::platform {

/// One reading of a process's resource usage, in the sampler's units.
struct ProcessUsage {
    /// When the process started, in nanoseconds on a clock fixed for the machine's uptime. Two readings of one
    /// process give the same value; a pid reused by a new process gives a different one.
    std::uint64_t start = 0;
    std::uint64_t cpuTime = 0;   ///< user plus system time, nanoseconds
    std::uint64_t footprint = 0; ///< the process's own memory, bytes
    std::uint64_t diskRead = 0;  ///< bytes read from storage since the process started (0 when not readable)
    std::uint64_t diskWritten = 0;
    std::int64_t threads = 0; ///< number of threads (0 when unknown)
    std::int32_t parent = 0;  ///< the parent's pid (0 when unknown)
    bool zombie = false;      ///< ended, and not yet waited for by its parent
    /// Changes when the process starts another program (exec): its origin must then be asked for again.
    std::uint64_t image = 0;
};

/// Where a process comes from: its executable and, when the table decides it, whom it counts under. Text in it
/// is clean to show (well-formed UTF-8 without control characters).
struct ProcessOrigin {
    std::string path;
    /// Absent: the caller classifies `path` itself (by the path rule).
    std::optional<AppIdentity> app;
};

/// The system's process list. One caller at a time.
class ProcessTable {
public:
    virtual ~ProcessTable() = default;

    /// Replaces `pids` by the pids of all processes, in the system's order (its storage is reused).
    virtual void listPIDs(std::vector<std::int32_t>& pids) = 0;

    /// Whether the last listPIDs() could not read the whole list (what it gave may miss processes).
    virtual bool listingFailed() const { return false; }

    /// The usage of one process; absent when it cannot be read (the process may have ended).
    virtual std::optional<ProcessUsage> usage(std::int32_t pid, bool threads) = 0;

    /// The executable path of one process and whom it counts under; absent when the path cannot be read.
    virtual std::optional<ProcessOrigin> origin(std::int32_t pid) = 0;

    /// The number of cores the machine has online; 0 when unknown.
    virtual int cores() { return 0; }
};

/// Where one running process of the system comes from, classified as the process table classifies it; absent
/// when the process is gone or its path cannot be read. Blocking but short; for occasional look-ups of a few
/// processes (the sampler keeps a table of its own). Safe to call from several threads.
std::optional<ProcessOrigin> processOrigin(std::int32_t pid);

} // namespace tavrix::platform
