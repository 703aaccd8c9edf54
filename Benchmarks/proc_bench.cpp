// The process sampler against the physical floor of a /proc scan. Both measure the CPU time of the whole
// process, so work on any thread counts.

#include "TavrixKit/Readers/AppGrouping.hpp"
#include "TavrixKit/Platform/Linux/LinuxProcessTable.hpp"
#include "TavrixKit/Readers/ProcessSampler.hpp"

#include <benchmark/benchmark.h>

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

/// A bare pass: list /proc and read /proc/PID/stat once for every process.
void BM_ProcScanFloor(benchmark::State& state) {
    int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    char text[1024];
    std::size_t processes = 0;
    for (auto _ : state) {
        processes = 0;
        DIR* folder = ::opendir("/proc");
        while (dirent* entry = ::readdir(folder)) {
            if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
            char path[64];
            std::size_t length = std::strlen(entry->d_name);
            std::memcpy(path, entry->d_name, length);
            std::memcpy(path + length, "/stat", 6);
            int fd = ::openat(proc, path, O_RDONLY | O_CLOEXEC);
            if (fd < 0) continue;
            ssize_t n = ::read(fd, text, sizeof text);
            ::close(fd);
            benchmark::DoNotOptimize(n);
            ++processes;
        }
        ::closedir(folder);
    }
    ::close(proc);
    state.counters["processes"] = static_cast<double>(processes);
}
BENCHMARK(BM_ProcScanFloor)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

/// The sampler and the grouping of its sample, in the steady state of a long-running monitor.
void BM_ProcessSample(benchmark::State& state) {
    tavrix::ProcessSampler sampler(std::make_shared<tavrix::platform::LinuxProcessTable>());
    std::vector<tavrix::ProcessSample> sample;
    sampler.sample(false, sample);
    sampler.sample(false, sample);
    std::size_t groups = 0;
    for (auto _ : state) {
        sampler.sample(false, sample);
        auto grouped = tavrix::AppGrouping::group(sample);
        groups = grouped.size();
        benchmark::DoNotOptimize(grouped);
    }
    state.counters["processes"] = static_cast<double>(sample.size());
    state.counters["groups"] = static_cast<double>(groups);
}
BENCHMARK(BM_ProcessSample)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
