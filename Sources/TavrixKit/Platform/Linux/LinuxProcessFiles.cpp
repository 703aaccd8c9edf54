#include "TavrixKit/Platform/Linux/LinuxProcessFiles.hpp"

#include "TavrixKit/Platform/Linux/LinuxText.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <string>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <time.h>
#include <tuple>
#include <unistd.h>
#include <unordered_set>

namespace tavrix::platform {

namespace lt = tavrix::linux_text;

std::optional<std::uint64_t> socketInode(std::string_view link) {
    constexpr std::string_view prefix = "socket:[";
    if (link.size() < prefix.size() + 2 || link.substr(0, prefix.size()) != prefix || link.back() != ']')
        return std::nullopt;
    std::string_view digits = link.substr(prefix.size(), link.size() - prefix.size() - 1);
    if (digits.front() < '0' || digits.front() > '9') return std::nullopt;
    return lt::parseU64(digits);
}

bool isDrmDevice(std::string_view link) {
    constexpr std::string_view folder = "/dev/dri/";
    return link.size() > folder.size() && link.substr(0, folder.size()) == folder &&
           link.find('/', folder.size()) == std::string_view::npos;
}

std::optional<std::uint32_t> parseStatusUid(std::string_view status) {
    std::optional<std::uint32_t> uid;
    lt::forEachLine(status, [&](std::string_view line) {
        if (uid || line.substr(0, 4) != "Uid:") return;
        std::string_view rest = line.substr(4);
        uid = lt::parseNumber<std::uint32_t>(lt::nextToken(rest));
    });
    return uid;
}

std::optional<std::uint64_t> parseStatStartTicks(std::string_view stat) {
    // The name (field 2) sits between the first "(" and the last ")" and may hold anything.
    auto close = stat.rfind(')');
    if (close == std::string_view::npos) return std::nullopt;
    std::string_view rest = stat.substr(close + 1);
    std::string_view token;
    for (int field = 3; field <= 22; ++field) {
        token = lt::nextToken(rest);
        if (token.empty()) return std::nullopt;
    }
    return lt::parseU64(token);
}

namespace {

std::uint64_t bootTimeNow() {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1'000'000'000u + static_cast<std::uint64_t>(ts.tv_nsec);
}

std::filesystem::path processFolder(const std::filesystem::path& root, std::int32_t pid) {
    return lt::rooted(root, "/proc") / std::to_string(pid);
}

} // namespace

LinuxProcessFiles::LinuxProcessFiles(Options options)
    : root_(std::move(options.root)), uid_(options.uid.value_or(static_cast<std::uint32_t>(::getuid()))),
      bootTime_(options.bootTime ? std::move(options.bootTime) : std::function<std::uint64_t()>(bootTimeNow)),
      keepNumbersFrom_(std::max<std::size_t>(options.keepNumbersFrom, 1)),
      rereadEvery_(std::max(options.rereadEvery, relistEvery)) {
    if (root_ == "/") self_ = static_cast<std::int32_t>(::getpid());
}

LinuxProcessFiles::LinuxProcessFiles() : LinuxProcessFiles(Options{}) {}

LinuxProcessFiles::~LinuxProcessFiles() {
    if (procFd_ >= 0) ::close(procFd_);
}

std::uint64_t LinuxProcessFiles::now() {
    if (!now_) now_ = bootTime_();
    return *now_;
}

void LinuxProcessFiles::refresh(const std::vector<ProcessKey>& live, const std::vector<std::uint64_t>& lastActive) {
    std::lock_guard lock(mutex_);
    ++generation_;
    rescanned_ = false;
    now_.reset();
    const std::uint64_t start = now();
    interval_ = lastRefresh_ != 0 && start > lastRefresh_ ? start - lastRefresh_ : 0;
    lastRefresh_ = start;

    for (std::size_t i = 0; i < live.size(); ++i) {
        const ProcessKey& key = live[i];
        const std::uint64_t active = i < lastActive.size() ? lastActive[i] : 0;
        auto [it, isNew] = entries_.try_emplace(key.pid);
        Entry& entry = it->second;
        if (!isNew && entry.start != key.start) {
            forgetSockets(key.pid, entry);
            entry = Entry{};
            isNew = true;
        }
        if (isNew) {
            entry.start = key.start;
            classify(key.pid, entry);
            if (entry.own) {
                std::uint64_t t = now();
                entry.young = t < entry.start || t - entry.start < settleTime;
                list(key.pid, entry, true);
                entry.listedActive = active;
                // Spread the relisting rounds over the pids, so that processes met together do not all come
                // due in the same sample.
                std::uint64_t phase = static_cast<std::uint32_t>(key.pid) % 64u * (relistEvery / 64u);
                entry.listedAt = t > phase ? t - phase : 0;
                std::uint64_t rereadPhase = static_cast<std::uint32_t>(key.pid) % 64u * (rereadEvery_ / 64u);
                entry.readAt = t > rereadPhase ? t - rereadPhase : 0;
            }
        } else if (entry.own) {
            std::uint64_t t = now();
            const bool settled = entry.young && t >= entry.start && t - entry.start >= settleTime;
            // Waiting for the next sample would leave it unlisted for longer than the round allows.
            if (settled || t + interval_ > entry.listedAt + relistEvery) {
                if (settled) entry.young = false;
                if (active != 0 && active == entry.listedActive) {
                    // It did not run since it was listed: its fds are the ones listed then.
                    entry.listedAt = t;
                } else {
                    // Settling reads every link: a young process's first fds are often closed and reused.
                    list(key.pid, entry, settled || t + interval_ > entry.readAt + rereadEvery_);
                    entry.listedActive = active;
                }
            }
        }
        entry.seen = generation_;
    }

    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->second.seen != generation_) {
            forgetSockets(it->first, it->second);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

void LinuxProcessFiles::classify(std::int32_t pid, Entry& entry) {
    auto status = lt::readFile(processFolder(root_, pid) / "status", 1 << 16);
    auto uid = status ? parseStatusUid(*status) : std::nullopt;
    entry.own = uid && *uid == uid_;
}

bool LinuxProcessFiles::list(std::int32_t pid, Entry& entry, bool everyLink) {
    ++listings_;
    entry.listedAt = now();
    // Without kept numbers (few fds, or none listed yet) every link is read.
    everyLink = everyLink || entry.kept().fds.empty();

    // Straight through the kept /proc folder and buffers on the stack: on the relisting round this runs for
    // every process every 10 s.
    if (procFd_ < 0) {
        procFd_ = ::open(lt::rooted(root_, "/proc").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // Only the kernel's own /proc tells a count by a folder's size (a fixture tree's folders do not).
        struct statfs fs {};
        countsFds_ = procFd_ >= 0 && ::fstatfs(procFd_, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
    }
    const bool self = pid == self_;
    int dirFd = -1;
    if (procFd_ >= 0) {
        char path[32];
        auto end = std::to_chars(path, path + 16, pid).ptr;
        std::memcpy(end, "/fd", 4);
        // The fd folder's size is how many fds the process holds (on kernels that report it; 0 on others).
        // While it stands still, so do the numbers but for one closed and another opened in between, which
        // may as well have come in the same number (see the header): nothing is read.
        struct stat folder {};
        std::uint64_t count = 0;
        if (countsFds_ && !self && ::fstatat(procFd_, path, &folder, 0) == 0 && folder.st_size > 0)
            count = static_cast<std::uint64_t>(folder.st_size);
        if (!everyLink && count != 0 && count == entry.fdCount) return false;
        entry.fdCount = count;
        dirFd = ::openat(procFd_, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    forgetSockets(pid, entry);
    if (everyLink) {
        entry.readAt = entry.listedAt;
        if (entry.held) entry.held->fds.clear();
    }
    nextFds_.clear();
    nextDrm_.clear();
    nextSockets_.clear();
    if (dirFd < 0) { // gone, or not ours to read
        entry.held.reset();
        entry.fdCount = 0;
        return everyLink;
    }

    // The numbers first. In this process, the process table's kept /proc files (thousands on a busy machine)
    // are neither sockets nor devices: they are not looked at. The kernel lists fds in ascending order, so the
    // listing of this process ends at the first of them.
    numbers_.clear();
    alignas(dirent64) char listing[4096];
    bool end = false;
    for (long n = sizeof listing; !end && n > static_cast<long>(sizeof listing) - 256;) {
        // The kernel fills the buffer while entries fit: one that came back with room for more is the end.
        n = ::getdents64(dirFd, listing, sizeof listing);
        if (n <= 0) break;
        for (long offset = 0; offset < n;) {
            auto* item = reinterpret_cast<const dirent64*>(listing + offset);
            offset += item->d_reclen;
            auto fd = lt::parseNumber<int>(item->d_name);
            if (!fd || *fd < 0) continue;
            if (self && *fd >= LinuxProcessTable::firstKeptDescriptor) {
                end = true;
                break;
            }
            numbers_.push_back(*fd);
        }
    }
    if (!std::is_sorted(numbers_.begin(), numbers_.end())) std::sort(numbers_.begin(), numbers_.end());

    // A number held at the previous listing keeps what its link said then; a new one has its link read.
    const Entry::Held& old = entry.kept();
    auto oldFd = old.fds.begin();
    auto oldDrm = old.drmFds.begin();
    auto oldSocket = old.sockets.begin();
    for (int fd : numbers_) {
        while (oldFd != old.fds.end() && *oldFd < fd)
            ++oldFd;
        if (oldFd != old.fds.end() && *oldFd == fd) {
            while (oldDrm != old.drmFds.end() && *oldDrm < fd)
                ++oldDrm;
            while (oldSocket != old.sockets.end() && oldSocket->first < fd)
                ++oldSocket;
            if (oldDrm != old.drmFds.end() && *oldDrm == fd) nextDrm_.push_back(fd);
            if (oldSocket != old.sockets.end() && oldSocket->first == fd) nextSockets_.push_back(*oldSocket);
            nextFds_.push_back(fd);
            continue;
        }
        char name[16];
        *std::to_chars(name, name + sizeof name - 1, fd).ptr = '\0';
        char buffer[256];
        ++linksRead_;
        ssize_t length = ::readlinkat(dirFd, name, buffer, sizeof buffer);
        if (length < 0 && (errno == EACCES || errno == EPERM)) {
            // The folder opened but its links may not be read (a process of another user namespace, seen from
            // its parent's): the permission is the process's, so every other fd would fail alike. Nothing is
            // kept to list by what changed.
            nextFds_.clear();
            break;
        }
        if (length <= 0) continue; // closed meanwhile: not known, so its link is read if the number comes again
        nextFds_.push_back(fd);
        if (static_cast<std::size_t>(length) >= sizeof buffer) continue; // a long path: neither socket nor device
        std::string_view link(buffer, static_cast<std::size_t>(length));
        if (auto inode = socketInode(link)) {
            nextSockets_.emplace_back(fd, *inode);
        } else if (isDrmDevice(link)) {
            nextDrm_.push_back(fd);
        }
    }
    ::close(dirFd);

    const bool keepNumbers = nextFds_.size() >= keepNumbersFrom_;
    if (nextDrm_.empty() && nextSockets_.empty() && !keepNumbers) {
        entry.held.reset();
    } else {
        if (!entry.held) entry.held = std::make_unique<Entry::Held>();
        entry.held->drmFds.assign(nextDrm_.begin(), nextDrm_.end());
        entry.held->sockets.assign(nextSockets_.begin(), nextSockets_.end());
        if (keepNumbers) {
            entry.held->fds.assign(nextFds_.begin(), nextFds_.end());
        } else {
            entry.held->fds.clear();
            entry.held->fds.shrink_to_fit();
        }
    }

    for (const auto& socket : entry.kept().sockets) {
        auto [owner, inserted] = socketOwners_.try_emplace(socket.second, pid);
        if (inserted || owner->second == pid) continue;
        // Several processes hold it (inherited or passed): it counts for the one that started first.
        auto other = entries_.find(owner->second);
        if (other == entries_.end() || entry.start < other->second.start ||
            (entry.start == other->second.start && pid < owner->second))
            owner->second = pid;
    }
    return everyLink;
}

void LinuxProcessFiles::forgetSockets(std::int32_t pid, Entry& entry) {
    for (const auto& socket : entry.kept().sockets) {
        auto owner = socketOwners_.find(socket.second);
        if (owner != socketOwners_.end() && owner->second == pid) socketOwners_.erase(owner);
    }
}

void LinuxProcessFiles::drmFiles(std::vector<DrmFile>& files) const {
    std::lock_guard lock(mutex_);
    files.clear();
    for (const auto& [pid, entry] : entries_)
        for (int fd : entry.kept().drmFds)
            files.push_back({{pid, entry.start}, fd});
}

std::optional<LinuxProcessFiles::ProcessKey> LinuxProcessFiles::socketOwner(std::uint64_t inode) const {
    std::lock_guard lock(mutex_);
    auto owner = socketOwners_.find(inode);
    if (owner == socketOwners_.end()) return std::nullopt;
    auto entry = entries_.find(owner->second);
    if (entry == entries_.end()) return std::nullopt;
    return ProcessKey{owner->second, entry->second.start};
}

void LinuxProcessFiles::lookFor(const std::vector<std::uint64_t>& inodes) {
    std::lock_guard lock(mutex_);
    if (rescanned_) return;
    std::unordered_set<std::uint64_t> wanted;
    for (std::uint64_t inode : inodes)
        if (!socketOwners_.contains(inode)) wanted.insert(inode);
    if (wanted.empty()) return;
    rescanned_ = true;

    // Processes that opened connections lately are the likeliest to have opened this one.
    std::vector<std::pair<std::int32_t, Entry*>> order;
    for (auto& [pid, entry] : entries_)
        if (entry.own) order.emplace_back(pid, &entry);
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
        return std::tie(a.second->lastFound, a.second->start, a.first) >
               std::tie(b.second->lastFound, b.second->start, b.first);
    });
    // First by what changed (a new socket mostly comes in a new number), then, for what that did not find,
    // every link of the processes whose listing read only new numbers: a socket may come in a reused one.
    std::vector<std::pair<std::int32_t, Entry*>> partly;
    auto search = [&](std::int32_t pid, Entry& entry, bool everyLink) {
        if (!list(pid, entry, everyLink)) partly.emplace_back(pid, &entry);
        bool found = false;
        for (const auto& socket : entry.kept().sockets)
            found |= wanted.erase(socket.second) > 0;
        if (found) entry.lastFound = ++found_;
        return wanted.empty();
    };
    for (auto& [pid, entry] : order)
        if (search(pid, *entry, false)) return;
    for (auto& [pid, entry] : partly)
        if (search(pid, *entry, true)) return;
}

std::uint64_t LinuxProcessFiles::listings() const {
    std::lock_guard lock(mutex_);
    return listings_;
}

std::uint64_t LinuxProcessFiles::linksRead() const {
    std::lock_guard lock(mutex_);
    return linksRead_;
}

std::vector<LinuxProcessFiles::ProcessKey> LinuxProcessFiles::readProcessKeys(const std::filesystem::path& root) {
    std::vector<ProcessKey> keys;
    long ticks = ::sysconf(_SC_CLK_TCK);
    std::uint64_t nanosecondsPerTick = ticks > 0 ? 1'000'000'000u / static_cast<std::uint64_t>(ticks) : 10'000'000u;
    auto proc = lt::rooted(root, "/proc");
    DIR* dir = ::opendir(proc.c_str());
    if (!dir) return keys;
    while (dirent* item = ::readdir(dir)) {
        auto pid = lt::parseNumber<std::int32_t>(item->d_name);
        if (!pid || *pid <= 0) continue;
        auto stat = lt::readFile(proc / item->d_name / "stat", 4096);
        auto start = stat ? parseStatStartTicks(*stat) : std::nullopt;
        if (start) keys.push_back({*pid, *start * nanosecondsPerTick});
    }
    ::closedir(dir);
    return keys;
}

} // namespace tavrix::platform
