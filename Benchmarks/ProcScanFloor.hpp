#pragma once

// The physical floor of a /proc scan, registered in every benchmark program whose budget is a multiple of it,
// so a ratio is always measured within one run (the machine's load and process count are those of that run).

#include <benchmark/benchmark.h>

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

/// A bare pass: list /proc and read /proc/PID/stat once for every process.
inline void BM_ProcScanFloor(benchmark::State& state) {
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

} // namespace
