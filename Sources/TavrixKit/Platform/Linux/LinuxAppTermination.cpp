/*
 * Ends a desktop app by walking /proc for this user's processes that count under its id and
 * keeping the topmost ones. Each of those is pinned by a pidfd, and its start time is read again
 * to prove it is the process found in the scan. The windows are asked first and SIGTERM is the
 * fallback, so the call can block for about the grace period. The returned object owns the pidfds
 * and lets the caller poll for the end.
 */
#include "TavrixKit/Platform/Linux/LinuxAppTermination.hpp"

#include "TavrixKit/Platform/AppWindows.hpp"
#include "TavrixKit/Platform/Linux/LinuxProcessFiles.hpp"
#include "TavrixKit/Platform/Linux/LinuxSysfs.hpp"
#include "TavrixKit/Platform/Linux/LinuxText.hpp"
#include "TavrixKit/Platform/Policy/DesktopEntries.hpp"
#include "TavrixKit/Platform/ProcessTable.hpp"

#include <algorithm>
#include <csignal>
#include <set>
#include <thread>

#include <poll.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

namespace tavrix::platform {

using namespace linux_text;

namespace {

// Gives -1 on failure. The descriptor stays bound to this one process, so a pid reused later
// cannot redirect a signal.
int pidfdOpen(pid_t pid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

int pidfdSignal(int fd, int signal) {
    return static_cast<int>(::syscall(SYS_pidfd_send_signal, fd, signal, nullptr, 0));
}

/// Processes held by pidfds; each has ended once its pidfd is readable.
class PidfdEnding final : public AppTermination::Ending {
public:
    explicit PidfdEnding(std::vector<int> fds) : fds_(std::move(fds)) {}
    ~PidfdEnding() override {
        for (int fd : fds_)
            ::close(fd);
    }
    bool ended() override {
        for (int fd : fds_) {
            // With a zero timeout poll returns at once, and 0 means not yet readable: that process
            // still runs, so the whole set has not ended.
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 0) == 0) return false;
        }
        return true;
    }
    /// Sends `signal` to each process that still runs; whether one took it.
    bool signal(int signal) {
        bool any = false;
        for (int fd : fds_) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 0) == 0 && pidfdSignal(fd, signal) == 0) any = true;
        }
        return any;
    }

private:
    std::vector<int> fds_;
};

// Absent when the process went away between the listing and this read.
std::optional<AppProcess> readProcess(std::int32_t pid) {
    auto stat = readFile("/proc/" + std::to_string(pid) + "/stat", 4096);
    if (!stat) return std::nullopt;
    auto parent = parseStatParent(*stat);
    auto start = parseStatStartTicks(*stat);
    if (!parent || !start) return std::nullopt;
    return AppProcess{pid, *parent, *start};
}

std::optional<std::uint32_t> ownerOf(std::int32_t pid) {
    auto status = readFile("/proc/" + std::to_string(pid) + "/status", 1 << 16);
    return status ? parseStatusUid(*status) : std::nullopt;
}

} // namespace

// The command name sits in parentheses and may itself hold spaces or ")", so parsing starts after
// the last one: "42 (a) b) S 7" leaves " S 7", the state is dropped and the result is 7.
std::optional<std::int32_t> parseStatParent(std::string_view stat) {
    auto close = stat.rfind(')');
    if (close == std::string_view::npos) return std::nullopt;
    std::string_view rest = stat.substr(close + 1);
    nextToken(rest); // state
    return parseNumber<std::int32_t>(nextToken(rest));
}

// Only the direct parent is looked up. With 10 (parent 1), 11 (parent 10) and 20 (parent 5), the
// roots are 10 and 20.
std::vector<AppProcess> rootProcesses(const std::vector<AppProcess>& processes) {
    std::set<std::int32_t> pids;
    for (const auto& p : processes)
        pids.insert(p.pid);
    std::vector<AppProcess> roots;
    for (const auto& p : processes) {
        if (!pids.contains(p.parent)) roots.push_back(p);
    }
    return roots;
}

LinuxAppTermination::LinuxAppTermination(AppOf appOf, AppWindows* windows, std::chrono::milliseconds grace)
    : appOf_(std::move(appOf)), windows_(windows), grace_(grace) {
    if (!appOf_) {
        // Processes of another kind give no id, which never equals the requested one, so they are
        // left out.
        appOf_ = [](std::int32_t pid) -> std::optional<std::string> {
            auto origin = processOrigin(pid);
            if (!origin || !origin->app || origin->app->kind != AppIdentity::Kind::app) return std::nullopt;
            return origin->app->id;
        };
    }
}

// Null means that nothing was asked to end.
std::shared_ptr<AppTermination::Ending> LinuxAppTermination::terminate(const std::string& appId,
                                                                       const std::string& ownAppId) {
    if (appId.empty() || appId == ownAppId) return nullptr;
    // The app id is a desktop file that must exist and parse.
    auto text = readFile(appId, 1 << 20);
    if (!text || !parseDesktopEntry(*text)) return nullptr;

    const std::uint32_t me = ::getuid();
    std::vector<AppProcess> members;
    for (const auto& entry : sysfs::entries("/proc")) {
        auto pid = parseNumber<std::int32_t>(entry.filename().string());
        if (!pid || *pid <= 1 || *pid == ::getpid()) continue;
        if (ownerOf(*pid) != me) continue;
        if (appOf_(*pid) != appId) continue;
        if (auto process = readProcess(*pid)) members.push_back(*process);
    }

    // The pidfds hold whichever process has the pid now: each must still be the one we examined.
    std::vector<int> fds;
    for (const auto& root : rootProcesses(members)) {
        // Open first, then read again: had the pid passed to another process since the scan, its
        // start time would differ (5000 then, 9000 now) and the descriptor is dropped.
        int fd = pidfdOpen(root.pid);
        if (fd < 0) continue;
        auto now = readProcess(root.pid);
        if (!now || now->start != root.start) {
            ::close(fd);
            continue;
        }
        fds.push_back(fd);
    }
    if (fds.empty()) return nullptr;

    auto ending = std::make_shared<PidfdEnding>(std::move(fds));
    // First ask as the desktop does, so that unsaved work is not lost; a signal only for an app without windows.
    int asked = 0;
    std::vector<std::int32_t> pids;
    if (windows_) {
        // All members are offered, not just the roots, because a child process may own the window.
        for (const auto& member : members) {
            auto now = readProcess(member.pid);
            if (now && now->start == member.start) pids.push_back(member.pid);
        }
        if (!pids.empty()) asked = windows_->askToClose(pids);
    }
    // If no process takes the signal, dropping the object closes its pidfds.
    if (asked == 0) return ending->signal(SIGTERM) ? ending : nullptr;

    // Asked through its windows: what still runs once they are gone lives on without them, and is asked to end.
    const auto deadline = std::chrono::steady_clock::now() + grace_;
    for (;;) {
        if (ending->ended()) break;
        const int open = windows_->openWindows(pids);
        const bool late = std::chrono::steady_clock::now() >= deadline;
        // A negative count means the windows could not be counted, which is tolerated until the
        // deadline; zero triggers the signal at once.
        if (open == 0 || (open < 0 && late)) {
            ending->signal(SIGTERM);
            break;
        }
        // Windows are still open at the deadline, so no signal is sent, but the caller still gets
        // the object to watch.
        if (late) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return ending;
}

// The empty function selects the default classification. The window helper is not owned and must
// outlive the result.
std::unique_ptr<AppTermination> makeAppTermination(AppWindows* windows) {
    return std::make_unique<LinuxAppTermination>(LinuxAppTermination::AppOf{}, windows);
}

} // namespace tavrix::platform
