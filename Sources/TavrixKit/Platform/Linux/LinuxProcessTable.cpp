#include "TavrixKit/Platform/Linux/LinuxProcessTable.hpp"

#include "TavrixKit/Platform/Linux/LinuxText.hpp"
#include "TavrixKit/Platform/Policy/ProcessIdentity.hpp"
#include "TavrixKit/Support/UTF8.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/resource.h>
#include <unistd.h>

namespace tavrix::platform {

namespace {

using linux_text::nextToken;

template <class T> bool number(std::string_view s, T& out) {
    if (s.empty()) return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc{} && r.ptr == s.data() + s.size();
}

/// "   148 kB" → 148.
bool kibibytes(std::string_view value, std::uint64_t& out) {
    std::string_view rest = value;
    return number(nextToken(rest), out);
}

/// "PID/name", relative to the /proc folder.
struct RelativePath {
    char text[48];
    RelativePath(std::int32_t pid, const char* name) {
        auto r = std::to_chars(text, text + 16, pid);
        *r.ptr++ = '/';
        std::size_t n =
            std::min<std::size_t>(std::strlen(name), sizeof text - static_cast<std::size_t>(r.ptr - text) - 1);
        std::memcpy(r.ptr, name, n);
        r.ptr[n] = '\0';
    }
};

/// The revisit round is spread over this many phases by pid, so processes met together (every process at the
/// first sample, a batch started at once) do not all come due in the same sample.
constexpr std::int64_t kRevisitPhases = 64;

std::int64_t nanoseconds(MonoTime t) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

std::size_t hashText(const char* text, long size) {
    return std::hash<std::string_view>{}({text, static_cast<std::size_t>(size)});
}

} // namespace

std::optional<std::uint64_t> processRunTime(std::int32_t pid) {
    // The clock clock_getcpuclockid() names, built the way the kernel reads it (the pid, inverted, above the
    // clock kind; a process-wide run-time clock): clock_getcpuclockid() would ask the kernel for it first,
    // a second system call at every sample. A pid that is no process fails with EINVAL. No pid reaches the
    // kernel's limit of 4,194,304; past it the pid would no longer fit the clock's bits.
    constexpr std::int32_t kPidLimit = 4'194'304;
    if (pid <= 0 || pid > kPidLimit) return std::nullopt;
    constexpr std::uint32_t kSchedulerClock = 2;
    const auto clock = static_cast<clockid_t>((~static_cast<std::uint32_t>(pid) << 3) | kSchedulerClock);
    timespec t{};
    if (::clock_gettime(clock, &t) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(t.tv_sec) * 1'000'000'000ull + static_cast<std::uint64_t>(t.tv_nsec);
}

// Parsers

std::optional<ProcStat> parseProcessStat(std::string_view text) {
    auto open = text.find('(');
    if (open == std::string_view::npos) return std::nullopt;
    const void* last = ::memrchr(text.data(), ')', text.size());
    if (!last) return std::nullopt;
    auto close = static_cast<std::size_t>(static_cast<const char*>(last) - text.data());
    if (close < open) return std::nullopt;
    ProcStat s;
    s.comm = text.substr(open + 1, close - open - 1);
    // The fields after the name, from "state" (field 3) to "rss" (field 24), separated by spaces.
    const char* p = text.data() + close + 1;
    const char* end = text.data() + text.size();
    bool ok = true;
    int field = 0;
    for (; field <= 25 && ok; ++field) {
        while (p < end && *p == ' ')
            ++p;
        const char* b = p;
        while (p < end && *p != ' ' && *p != '\n')
            ++p;
        std::string_view token(b, static_cast<std::size_t>(p - b));
        if (token.empty()) {
            if (field > 21) break; // the code and stack addresses are a bonus
            return std::nullopt;
        }
        switch (field) {
        case 0:
            ok = token.size() == 1;
            s.state = token[0];
            break;
        case 1:
            ok = number(token, s.ppid);
            break;
        case 6:
            ok = number(token, s.flags);
            break;
        case 11:
            ok = number(token, s.userTicks);
            break;
        case 12:
            ok = number(token, s.systemTicks);
            break;
        case 17:
            ok = number(token, s.threads);
            break;
        case 19:
            ok = number(token, s.startTicks);
            break;
        case 20:
            ok = number(token, s.virtualBytes);
            break;
        case 21:
            ok = number(token, s.residentPages);
            break;
        case 23:
            ok = number(token, s.startCode);
            break;
        case 24:
            ok = number(token, s.endCode);
            break;
        case 25:
            ok = number(token, s.startStack);
            break;
        default:
            break;
        }
    }
    if (!ok) return std::nullopt;
    return s;
}

std::optional<ProcStatus> parseProcessStatus(std::string_view text) {
    ProcStatus s;
    bool any = false;
    while (!text.empty()) {
        auto nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        std::string_view key = line.substr(0, colon);
        std::string_view value = line.substr(colon + 1);
        any = true;
        if (key == "Uid") {
            std::uint32_t uid = 0;
            if (number(nextToken(value), uid)) s.realUID = uid;
        } else if (key == "RssAnon") {
            s.hasMemory = kibibytes(value, s.rssAnon);
        } else if (key == "RssShmem") {
            kibibytes(value, s.rssShmem);
        } else if (key == "VmSwap") {
            kibibytes(value, s.vmSwap);
            break; // nothing further is needed
        }
    }
    if (!any) return std::nullopt;
    return s;
}

std::optional<ProcIO> parseProcIO(std::string_view text) {
    ProcIO io;
    bool read = false, written = false;
    while (!text.empty()) {
        auto nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        constexpr std::string_view kRead = "read_bytes:", kWrite = "write_bytes:";
        if (line.starts_with(kRead)) {
            std::string_view value = line.substr(kRead.size());
            read = number(nextToken(value), io.readBytes);
        } else if (line.starts_with(kWrite)) {
            std::string_view value = line.substr(kWrite.size());
            written = number(nextToken(value), io.writeBytes);
            break;
        }
    }
    if (!read || !written) return std::nullopt;
    return io;
}

std::string_view parseSystemdCgroup(std::string_view text) {
    std::string_view unified, named;
    bool hasUnified = false;
    linux_text::forEachLine(text, [&](std::string_view line) {
        auto first = line.find(':');
        if (first == std::string_view::npos) return;
        auto second = line.find(':', first + 1);
        if (second == std::string_view::npos) return;
        std::string_view id = line.substr(0, first);
        std::string_view controllers = line.substr(first + 1, second - first - 1);
        std::string_view path = line.substr(second + 1);
        if (id == "0" && controllers.empty()) {
            unified = path;
            hasUnified = true;
        } else if (controllers == "name=systemd") {
            named = path;
        }
    });
    if (hasUnified && !unified.empty() && unified != "/") return unified;
    if (!named.empty()) return named;
    return unified;
}

std::string_view parseFirstArgument(std::string_view cmdline) {
    return cmdline.substr(0, cmdline.find('\0'));
}

std::optional<std::uint32_t> parseLoginUID(std::string_view text) {
    std::string_view rest = text;
    std::uint32_t uid = 0;
    if (!number(nextToken(rest), uid)) return std::nullopt;
    return uid;
}

std::string_view executablePath(std::string_view link) {
    constexpr std::string_view kDeleted = " (deleted)";
    if (link.size() > kDeleted.size() && link.substr(link.size() - kDeleted.size()) == kDeleted)
        link.remove_suffix(kDeleted.size());
    return link;
}

bool isAnonymousExecutable(std::string_view link) {
    return link.starts_with("/memfd:") && link.ends_with(" (deleted)");
}

// The table

LinuxProcessTable::LinuxProcessTable() : LinuxProcessTable(Options{}) {}

LinuxProcessTable::LinuxProcessTable(Options options) : options_(std::move(options)) {
    clock_ = options_.clock ? options_.clock : &SystemClock::shared();
    now_ = nanoseconds(clock_->monotonicNow());
    uid_ = options_.uid.value_or(static_cast<std::uint32_t>(::getuid()));
    if (!options_.loginUID)
        if (auto text = linux_text::readFile("/proc/self/loginuid")) options_.loginUID = parseLoginUID(*text);
    loggedIn_ = options_.loginUID && *options_.loginUID != kNoLoginUID;
    procFd_ = ::open(linux_text::rooted(options_.root, "/proc").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (procFd_ >= 0) {
        // loadavg's last pid and a process's CPU-time clock are those of our own pid namespace: they tell of this
        // /proc's processes only when it shows that namespace, that is when /proc/self is our pid.
        char self[32];
        ssize_t n = ::readlinkat(procFd_, "self", self, sizeof self);
        if (n > 0 && std::string_view(self, static_cast<std::size_t>(n)) == std::to_string(::getpid())) {
            loadFd_ = ::openat(procFd_, "loadavg", O_RDONLY | O_CLOEXEC);
            if (!options_.runTime && options_.root == "/") options_.runTime = processRunTime;
        }
    }
    long ticks = ::sysconf(_SC_CLK_TCK);
    if (ticks > 0) nanosecondsPerTick_ = 1'000'000'000ull / static_cast<std::uint64_t>(ticks);
    if (!options_.desktopEntries)
        options_.desktopEntries = std::make_shared<DesktopEntries>(DesktopEntries::environment(options_.root));

    if (options_.keepFilesOpen) {
        // Up to three files per process stay open (stat, io, status): raise the soft limit towards the
        // hard one (children started later inherit it), and keep at most half of it (and no more than
        // `keptFilesAtMost`), leaving the rest to the rest of the program.
        rlimit limit{};
        if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
            rlim_t wanted = std::min<rlim_t>(limit.rlim_max, 65536);
            if (limit.rlim_cur < wanted) {
                rlimit raised = limit;
                raised.rlim_cur = wanted;
                if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
            }
            std::size_t soft = static_cast<std::size_t>(std::min<rlim_t>(limit.rlim_cur, 1 << 20));
            maxOpenFiles_ = std::min(soft / 2, options_.keptFilesAtMost);
        }
    }
}

LinuxProcessTable::~LinuxProcessTable() {
    for (auto& [pid, r] : records_)
        closeFiles(r);
    if (loadFd_ >= 0) ::close(loadFd_);
    if (procFd_ >= 0) ::close(procFd_);
}

void LinuxProcessTable::listPIDs(std::vector<std::int32_t>& pids) {
    pids.clear();
    endedBefore_.swap(ended_);
    ended_.clear();
    ++round_;
    const std::int64_t now = nanoseconds(clock_->monotonicNow());
    interval_ = std::max<std::int64_t>(0, now - now_);
    now_ = now;
    if (noPIDHandedOut()) {
        // Nothing started: the processes are the previous sample's but for those found gone since (a process
        // that ends now is found so when it is read).
        for (std::int32_t pid : pids_)
            if (records_.contains(pid)) pids.push_back(pid);
        pids_ = pids;
        listingFailed_ = false;
        options_.desktopEntries->refreshIfDue();
        return;
    }
    ++listings_;
    listedAt_ = now_;
    bool complete = false;
    listingFailed_ = false;
    if (procFd_ >= 0 && ::lseek(procFd_, 0, SEEK_SET) == 0) {
        complete = true;
        // The kernel fills the buffer while entries fit (none is longer than 280 bytes): one that came back with
        // more room than that is the end, and the empty read after it is spared.
        const long size = static_cast<long>(listing_.size());
        for (long n = size; n > size - 512;) {
            n = ::getdents64(procFd_, listing_.data(), listing_.size());
            if (n < 0) complete = false;
            if (n <= 0) break;
            for (long offset = 0; offset < n;) {
                auto* entry = reinterpret_cast<const dirent64*>(listing_.data() + offset);
                offset += entry->d_reclen;
                std::string_view name(entry->d_name);
                std::int32_t pid = 0;
                if (name.empty() || name.front() < '1' || name.front() > '9' || !number(name, pid)) continue;
                pids.push_back(pid);
                auto it = records_.find(pid);
                if (it != records_.end()) it->second.listed = round_;
            }
        }
    }
    if (!complete) {
        listingFailed_ = true;
        // A listing that failed part way (no memory during a fork storm, an interrupted read) would make every process
        // it missed look ended, and start its CPU time again from nothing, as if every app had been idle: the
        // previous turn's processes stand, beside those listed now.
        for (std::int32_t pid : pids_) {
            auto it = records_.find(pid);
            if (it != records_.end() && it->second.listed != round_) {
                it->second.listed = round_;
                pids.push_back(pid);
            }
        }
    }
    for (auto it = records_.begin(); it != records_.end();) {
        auto next = std::next(it);
        if (it->second.listed != round_) endRecord(it);
        it = next;
    }
    pids_ = pids;
    options_.desktopEntries->refreshIfDue();
}

bool LinuxProcessTable::noPIDHandedOut() {
    if (loadFd_ < 0) return false;
    // "0.20 0.18 0.12 1/80 11206": the last pid handed out (to a process or a thread) closes the line.
    char text[128];
    ssize_t n = ::pread(loadFd_, text, sizeof text, 0);
    const std::string_view line = linux_text::trim({text, n > 0 ? static_cast<std::size_t>(n) : 0});
    const auto space = line.rfind(' ');
    const auto last = space == std::string_view::npos ? std::nullopt : linux_text::parseI64(line.substr(space + 1));
    const bool same = last && lastPID_ == last;
    lastPID_ = last;
    // Listed on the revisit pace all the same: a pid counter that went round to the same number is not missed
    // for long.
    return same && now_ - listedAt_ < std::chrono::nanoseconds(revisitEvery).count();
}

std::optional<ProcessUsage> LinuxProcessTable::usage(std::int32_t pid, bool) {
    char statText[1024];
    std::optional<ProcStat> stat;
    Record* record = nullptr;
    bool fresh = false;

    bool due = false;
    auto it = records_.find(pid);
    if (it != records_.end()) {
        Record& r = it->second;
        due = revisitDue(r);
        const std::optional<std::uint64_t> run = options_.runTime ? options_.runTime(pid) : std::nullopt;
        const bool still = stoodStill(r, run);
        r.runTime = run;
        if (!still) r.activeAt = round_;
        if (still) {
            // It did not run: its stat line is the one read last (on the revisit round too, where its io and
            // footprint are read all the same).
            stat = r.stat.restored(r.parent, r.startTicks);
            record = &r;
            r.moved = false;
        } else {
            ++statReadings_;
            long n = readProcessFile(pid, "stat", r.statFd, Keep::often, statText, sizeof statText);
            const std::size_t hash = n > 0 ? hashText(statText, n) : 0;
            if (n > 0 && hash == r.statHash) {
                stat = r.stat.restored(r.parent, r.startTicks);
                record = &r;
                r.moved = false;
            } else {
                if (n > 0) stat = parseProcessStat({statText, static_cast<std::size_t>(n)});
                if (stat && stat->startTicks == r.startTicks) {
                    record = &r;
                    r.moved = true;
                    r.statHash = hash;
                    r.parent = stat->ppid;
                    noticeExec(r, *stat);
                    r.stat = StatFigures::of(*stat);
                }
            }
        }
        if (!record) {
            // Gone, or the pid now belongs to a new process.
            endRecord(it);
            stat.reset();
        }
    }
    if (!record) {
        int fd = -1;
        long n = readProcessFile(pid, "stat", fd, Keep::often, statText, sizeof statText);
        if (n > 0) stat = parseProcessStat({statText, static_cast<std::size_t>(n)});
        if (!stat) {
            if (fd >= 0) {
                ::close(fd);
                --openFiles_;
            }
            return std::nullopt;
        }
        ++statReadings_;
        auto started = startRecord(pid, *stat);
        // Read after its stat line, so a later sample that finds it the same knows that line is the last.
        if (options_.runTime) started->second.runTime = options_.runTime(pid);
        started->second.statFd = fd;
        started->second.statHash = hashText(statText, n);
        started->second.stat = StatFigures::of(*stat);
        record = &started->second;
        fresh = true;
    }

    if (!fresh) {
        // A process whose stat line stood still (no CPU time, no state change, no page fault) did no I/O
        // worth reading and its memory stayed put: its last figures stand until it is due on the revisit
        // round, which catches work too small to move stat. The counters are cumulative, so what a skipped
        // sample missed is counted, once, at the next reading.
        if (due) {
            if (!record->kernelThread) readFootprint(*record, *stat, true);
            readIO(*record);
            record->readAt = now_;
            record->childEnded = false;
        } else if (record->moved || record->childEnded) {
            if (!record->kernelThread) readFootprint(*record, *stat, false);
            readIO(*record);
            record->childEnded = false;
        }
    }
    ProcessUsage u;
    u.start = record->startTicks * nanosecondsPerTick_;
    // The CPU-time clock counts nanoseconds; the stat line counts whole clock ticks (10 ms), so a process using
    // a few milliseconds a second would read 0 % and 1 % by turns, and trade places with its neighbours.
    u.cpuTime = record->runTime ? *record->runTime : (stat->userTicks + stat->systemTicks) * nanosecondsPerTick_;
    u.footprint = record->footprint;
    u.diskRead = record->io.readBytes;
    u.diskWritten = record->io.writeBytes;
    u.threads = stat->threads;
    u.parent = stat->ppid;
    u.zombie = stat->state == 'Z';
    u.image = record->image;
    return u;
}

std::optional<ProcessOrigin> LinuxProcessTable::origin(std::int32_t pid) {
    auto it = records_.find(pid);
    if (it == records_.end()) {
        if (!usage(pid, false)) return std::nullopt;
        it = records_.find(pid);
        if (it == records_.end()) return std::nullopt;
    }
    Record& r = it->second;
    LinuxProcessFacts facts;
    facts.kernelThread = r.kernelThread;
    facts.otherUser = !r.kernelThread && !r.ownUser;

    facts.pid = pid;

    char buffer[4096];
    if (!r.kernelThread) {
        std::string exe;
        r.exeKnown = readExecutable(pid, exe);
        r.exeHash = r.exeKnown ? hashLink(exe) : 0;
        const bool anonymous = r.exeKnown && isAnonymousExecutable(exe);
        if (r.exeKnown && !anonymous) {
            facts.path = executablePath(exe);
        } else {
            // A program run from a memfd is known by the command that started it, even a relative one.
            int fd = -1;
            long m = readProcessFile(pid, "cmdline", fd, Keep::no, buffer, sizeof buffer);
            std::string_view first = m > 0 ? parseFirstArgument({buffer, static_cast<std::size_t>(m)}) : "";
            if (first.starts_with("/") || (anonymous && !first.empty())) facts.path = first;
        }
        int fd = -1;
        long m = readProcessFile(pid, "cgroup", fd, Keep::no, buffer, sizeof buffer);
        if (m > 0) facts.cgroup = parseSystemdCgroup({buffer, static_cast<std::size_t>(m)});
        if (loggedIn_ && !facts.otherUser) {
            fd = -1;
            m = readProcessFile(pid, "loginuid", fd, Keep::no, buffer, sizeof buffer);
            auto login = m > 0 ? parseLoginUID({buffer, static_cast<std::size_t>(m)}) : std::nullopt;
            facts.outsideSessions = login == kNoLoginUID;
        }
    }
    if (facts.path.empty()) facts.path = "[" + r.comm + "]";

    // The rule sees the bytes as the system has them (a desktop entry names the same bytes); what leaves the
    // table is clean text.
    AppIdentity app = policy::linuxIdentity(facts, *options_.desktopEntries);
    if (app.kind == AppIdentity::Kind::tool) app.id = cleanName(app.id);
    return ProcessOrigin{cleanName(facts.path), std::move(app)};
}

int LinuxProcessTable::cores() {
    long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 0;
}

bool LinuxProcessTable::readExecutable(std::int32_t pid, std::string& link) {
    char buffer[4096];
    RelativePath exe(pid, "exe");
    ssize_t n = ::readlinkat(procFd_, exe.text, buffer, sizeof buffer);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) return false;
    link.assign(buffer, static_cast<std::size_t>(n));
    return true;
}

std::size_t LinuxProcessTable::hashLink(std::string_view link) {
    return std::hash<std::string_view>{}(link);
}

LinuxProcessTable::StatFigures LinuxProcessTable::StatFigures::of(const ProcStat& stat) {
    StatFigures f;
    f.ticks = stat.userTicks + stat.systemTicks;
    f.virtualBytes = stat.virtualBytes;
    f.residentPages = stat.residentPages;
    f.threads = stat.threads;
    f.flags = stat.flags;
    f.state = stat.state;
    return f;
}

ProcStat LinuxProcessTable::StatFigures::restored(std::int32_t parent, std::uint64_t startTicks) const {
    ProcStat s;
    s.state = state;
    s.ppid = parent;
    s.flags = flags;
    s.userTicks = ticks; // only their sum is read
    s.threads = threads;
    s.startTicks = startTicks;
    s.virtualBytes = virtualBytes;
    s.residentPages = residentPages;
    return s;
}

void LinuxProcessTable::noticeExec(Record& r, const ProcStat& stat) {
    const bool sameImage = stat.comm == r.comm && stat.startCode == r.startCode && stat.endCode == r.endCode &&
                           stat.startStack == r.startStack;
    if (sameImage || r.kernelThread || stat.state == 'Z' || stat.state == 'X') return;
    // The name or the program's addresses moved: a new program when the name changed or the executable did
    // (a shim that starts a program of its own name). The addresses alone also move when a process ends.
    bool exec = stat.comm != r.comm;
    if (!exec && r.exeKnown) {
        std::string link;
        exec = readExecutable(r.pid, link) && hashLink(link) != r.exeHash;
    }
    r.comm = stat.comm;
    r.startCode = stat.startCode;
    r.endCode = stat.endCode;
    r.startStack = stat.startStack;
    if (exec) ++r.image;
}

bool LinuxProcessTable::moved(std::int32_t pid) const {
    auto it = records_.find(pid);
    return it != records_.end() && it->second.moved;
}

std::uint64_t LinuxProcessTable::lastActive(std::int32_t pid) const {
    auto it = records_.find(pid);
    return it != records_.end() ? it->second.activeAt : 0;
}

bool LinuxProcessTable::stoodStill(const Record& r, std::optional<std::uint64_t> run) const {
    // CPU time that stood still since the latest sample: the process did not run, so its stat line is the one
    // read last (the time was read before that line). Not one whose child ended (its disk counters take in the
    // child's), nor one whose parent ended (it has a new parent in stat without having run).
    if (!run || !r.runTime || *run != *r.runTime || r.childEnded) return false;
    for (const auto* ended : {&ended_, &endedBefore_})
        if (std::find(ended->begin(), ended->end(), r.parent) != ended->end()) return false;
    return true;
}

bool LinuxProcessTable::revisitDue(const Record& r) const {
    // Read now when waiting for the next sample (as far off as the last one was) would leave it unread for
    // longer than the revisit interval.
    return now_ + interval_ - r.readAt > std::chrono::nanoseconds(revisitEvery).count();
}

bool LinuxProcessTable::appendKnown(std::int32_t pid, std::vector<ProcessKey>& keys,
                                    std::vector<std::uint64_t>& lastActive) const {
    auto it = records_.find(pid);
    if (it == records_.end()) return false;
    keys.push_back(ProcessKey{pid, it->second.startTicks * nanosecondsPerTick_});
    lastActive.push_back(it->second.activeAt);
    return true;
}

std::optional<ProcessKey> LinuxProcessTable::key(std::int32_t pid) const {
    auto it = records_.find(pid);
    if (it == records_.end()) return std::nullopt;
    return ProcessKey{pid, it->second.startTicks * nanosecondsPerTick_};
}

LinuxProcessTable::Records::iterator LinuxProcessTable::startRecord(std::int32_t pid, const ProcStat& stat) {
    Record r;
    r.pid = pid;
    r.startTicks = stat.startTicks;
    r.comm = stat.comm;
    r.startCode = stat.startCode;
    r.endCode = stat.endCode;
    r.startStack = stat.startStack;
    r.kernelThread = stat.kernelThread();
    r.ownUser = !r.kernelThread;
    r.listed = round_;
    r.activeAt = round_;
    r.parent = stat.ppid;
    const std::int64_t phase = static_cast<std::int64_t>(static_cast<std::uint32_t>(pid)) % kRevisitPhases;
    r.readAt = now_ - phase * std::chrono::nanoseconds(revisitEvery).count() / kRevisitPhases;
    auto it = records_.insert_or_assign(pid, std::move(r)).first;
    Record& record = it->second;
    if (!record.kernelThread) readFootprint(record, stat, true, true);
    readIO(record);
    if (observer_) observer_->processStarted({pid, record.startTicks * nanosecondsPerTick_}, record.ownUser);
    return it;
}

void LinuxProcessTable::endRecord(Records::iterator it) {
    ProcessKey key{it->first, it->second.startTicks * nanosecondsPerTick_};
    ended_.push_back(it->first);
    // Its parent's disk counters take in its own when the parent waits for it.
    if (auto parent = records_.find(it->second.parent); parent != records_.end() && parent != it)
        parent->second.childEnded = true;
    closeFiles(it->second);
    records_.erase(it);
    if (observer_) observer_->processEnded(key);
}

void LinuxProcessTable::closeFiles(Record& r) {
    for (int* fd : {&r.statFd, &r.ioFd, &r.statusFd}) {
        if (*fd >= 0) {
            ::close(*fd);
            --openFiles_;
            *fd = -1;
        }
    }
}

int LinuxProcessTable::openProcessFile(std::int32_t pid, const char* name) {
    if (procFd_ < 0) return -1;
    RelativePath path(pid, name);
    int fd = ::openat(procFd_, path.text, O_RDONLY | O_CLOEXEC);
    if (fd < 0 && (errno == EMFILE || errno == ENFILE) && openFiles_ > 0) {
        // Descriptors ran short: give back a quarter of the kept ones and keep no more than what is left.
        std::size_t target = openFiles_ * 3 / 4;
        for (auto it = records_.begin(); it != records_.end() && openFiles_ > target; ++it)
            closeFiles(it->second);
        maxOpenFiles_ = openFiles_;
        fd = ::openat(procFd_, path.text, O_RDONLY | O_CLOEXEC);
    }
    return fd;
}

long LinuxProcessTable::readProcessFile(std::int32_t pid, const char* name, int& fd, Keep keep, char* buffer,
                                        std::size_t size) {
    if (fd >= 0) {
        for (;;) {
            ssize_t n = ::pread(fd, buffer, size, 0);
            if (n < 0 && errno == EINTR) continue;
            return static_cast<long>(n);
        }
    }
    int f = openProcessFile(pid, name);
    if (f < 0) return -1;
    std::size_t total = 0;
    while (total < size) {
        ssize_t n = ::read(f, buffer + total, size - total);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int error = errno;
            ::close(f);
            errno = error;
            return -1;
        }
        if (n == 0) break;
        total += static_cast<std::size_t>(n);
    }
    const std::size_t budget = keep == Keep::often ? maxOpenFiles_ : keep == Keep::seldom ? maxOpenFiles_ / 2 : 0;
    if (options_.keepFilesOpen && openFiles_ < budget) {
        if (f < LinuxProcessTable::firstKeptDescriptor) {
            int high = ::fcntl(f, F_DUPFD_CLOEXEC, LinuxProcessTable::firstKeptDescriptor);
            if (high >= 0) {
                ::close(f);
                f = high;
            }
        }
        fd = f;
        ++openFiles_;
    } else {
        ::close(f);
    }
    return static_cast<long>(total);
}

void LinuxProcessTable::readFootprint(Record& r, const ProcStat& stat, bool force, bool first) {
    if (!force && stat.virtualBytes == r.markVirtualBytes && stat.residentPages == r.markResidentPages) return;
    char status[16384];
    long n = readProcessFile(r.pid, "status", r.statusFd, Keep::seldom, status, sizeof status);
    std::optional<ProcStatus> parsed;
    if (n > 0) parsed = parseProcessStatus({status, static_cast<std::size_t>(n)});
    if (!parsed) return; // keep the last footprint
    if (first && parsed->realUID) r.ownUser = *parsed->realUID == uid_;
    r.footprint = parsed->hasMemory ? parsed->footprintBytes() : 0;
    r.markVirtualBytes = stat.virtualBytes;
    r.markResidentPages = stat.residentPages;
}

void LinuxProcessTable::readIO(Record& r) {
    if (r.ioDenied) return;
    char text[512];
    ++ioReadings_;
    long n = readProcessFile(r.pid, "io", r.ioFd, Keep::seldom, text, sizeof text);
    if (n < 0) {
        if (errno != EMFILE && errno != ENFILE && errno != EINTR) {
            // Another user's process (EACCES), or a kernel without io accounting: its disk counters stay 0 and
            // are not asked for again.
            r.ioDenied = true;
            if (r.ioFd >= 0) {
                ::close(r.ioFd);
                --openFiles_;
                r.ioFd = -1;
            }
        }
        return;
    }
    if (auto io = parseProcIO({text, static_cast<std::size_t>(n)})) r.io = *io;
}

// One-off look-ups

std::optional<ProcessOrigin> processOrigin(std::int32_t pid) {
    static std::mutex mutex;
    static LinuxProcessTable table([] {
        LinuxProcessTable::Options options;
        options.keepFilesOpen = false;
        return options;
    }());
    static std::vector<std::int32_t> pids;
    std::lock_guard<std::mutex> lock(mutex);
    // The listing forgets processes that ended (so the table stays small) and re-reads the desktop entries
    // when they changed.
    table.listPIDs(pids);
    return table.origin(pid);
}

} // namespace tavrix::platform
