// One turn of the process table on a machine with 2,000 processes, 90 % of them idle, against the physical
// floor of a /proc scan over the same processes, in the same run. The program fills the machine up to 2,000
// processes with children of its own before any benchmark runs: most wait in pause(), one in ten wakes every
// turn and takes a page fault, which moves its stat line as a running process's does. The turn runs on a clock
// that advances one second per turn, the monitor's pace, so the revisits of idle processes cost what they cost
// in use.

#include "ProcScanFloor.hpp"

#include "Support/VirtualClock.hpp"
#include "TavrixKit/Platform/Linux/LinuxProcessFiles.hpp"
#include "TavrixKit/Platform/Linux/LinuxProcessTable.hpp"
#include "TavrixKit/Readers/ProcessSampler.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kProcesses = 2000;
constexpr int kBusyEvery = 10; ///< one child in ten moves every turn

struct Children {
    std::vector<pid_t> all;
    std::vector<int> wake; ///< one pipe end per busy child
    int done = -1;         ///< busy children answer here when they have moved
};
Children children;

int processCount() {
    int count = 0;
    DIR* folder = ::opendir("/proc");
    if (!folder) return 0;
    while (dirent* entry = ::readdir(folder))
        if (entry->d_name[0] >= '1' && entry->d_name[0] <= '9') ++count;
    ::closedir(folder);
    return count;
}

/// A busy child: on every byte it takes a fault on a fresh page and gives the page back, so its stat line
/// moves (a page fault) while its memory stays the same.
[[noreturn]] void busyChild(int wake, int done) {
    const long page = ::sysconf(_SC_PAGESIZE);
    auto* area = static_cast<char*>(
        ::mmap(nullptr, static_cast<std::size_t>(page), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    char byte = 0;
    while (::read(wake, &byte, 1) == 1) {
        area[0] = byte;
        ::madvise(area, static_cast<std::size_t>(page), MADV_DONTNEED);
        if (::write(done, &byte, 1) != 1) break;
    }
    ::_exit(0);
}

void startChildren() {
    int done[2];
    if (::pipe(done) != 0) return;
    children.done = done[0];
    const int missing = kProcesses - processCount();
    for (int i = 0; i < missing; ++i) {
        const bool busy = i % kBusyEvery == 0;
        int wake[2] = {-1, -1};
        if (busy && ::pipe(wake) != 0) break;
        pid_t pid = ::fork();
        if (pid < 0) break;
        if (pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            // Only the pipes it needs stay open (as stdin and stdout), not what its elder siblings left.
            if (busy) ::dup2(wake[0], 0);
            ::dup2(done[1], 1);
            ::close_range(3, ~0u, 0);
            if (busy) busyChild(0, 1);
            for (;;)
                ::pause();
        }
        children.all.push_back(pid);
        if (busy) {
            ::close(wake[0]);
            children.wake.push_back(wake[1]);
        }
    }
    ::close(done[1]);
}

void stopChildren() {
    for (int fd : children.wake)
        ::close(fd);
    for (pid_t pid : children.all)
        ::kill(pid, SIGKILL);
    for (pid_t pid : children.all)
        ::waitpid(pid, nullptr, 0);
}

/// Wakes the busy children and waits until each has moved.
void moveBusyChildren() {
    char byte = 1;
    for (int fd : children.wake)
        if (::write(fd, &byte, 1) != 1) return;
    char answers[256];
    for (std::size_t left = children.wake.size(); left > 0;) {
        ssize_t n = ::read(children.done, answers, std::min(left, sizeof answers));
        if (n <= 0) return;
        left -= static_cast<std::size_t>(n);
    }
}

/// One turn as the engine takes it: the sampler over the table, then the open-file index.
void BM_ProcessTableTurn(benchmark::State& state) {
    tavrix::test::VirtualClock clock;
    auto bootTime = [&clock] {
        return static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(clock.monotonicNow().time_since_epoch()).count());
    };
    tavrix::platform::LinuxProcessTable::Options options;
    options.clock = &clock;
    auto table = std::make_shared<tavrix::platform::LinuxProcessTable>(options);
    tavrix::ProcessSampler sampler(table, clock);
    tavrix::platform::LinuxProcessFiles files({"/", std::nullopt, bootTime});
    std::vector<tavrix::ProcessSample> sample;
    std::vector<tavrix::platform::ProcessKey> keys;
    std::vector<std::uint64_t> lastActive;
    std::size_t movedCount = 0;
    auto turn = [&] {
        clock.advance(1.0);
        sampler.sample(false, sample);
        keys.clear();
        lastActive.clear();
        movedCount = 0;
        for (const auto& p : sample) {
            if (table->appendKnown(p.pid, keys, lastActive)) movedCount += table->moved(p.pid) ? 1 : 0;
        }
        files.refresh(keys, lastActive);
    };
    // Steady state: a whole revisit round has passed.
    for (int i = 0; i < 12; ++i) {
        moveBusyChildren();
        turn();
    }
    const std::uint64_t statsBefore = table->statReadings(), ioBefore = table->ioReadings();
    const std::uint64_t listingsBefore = files.listings();
    for (auto _ : state) {
        state.PauseTiming();
        moveBusyChildren();
        state.ResumeTiming();
        turn();
    }
    state.counters["processes"] = static_cast<double>(sample.size());
    state.counters["moved"] = static_cast<double>(movedCount);
    // Per turn: stat lines, io files and fd folders read.
    const double turns = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["stat"] = static_cast<double>(table->statReadings() - statsBefore) / turns;
    state.counters["io"] = static_cast<double>(table->ioReadings() - ioBefore) / turns;
    state.counters["fds"] = static_cast<double>(files.listings() - listingsBefore) / turns;
}
BENCHMARK(BM_ProcessTableTurn)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    startChildren();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    stopChildren();
    return 0;
}
