// The process sampler against the physical floor of a /proc scan, measured in the same run. Both measure the
// CPU time of the whole process, so work on any thread counts.

#include "ProcScanFloor.hpp"

#include "TavrixKit/Platform/Linux/LinuxProcessTable.hpp"
#include "TavrixKit/Readers/AppGrouping.hpp"
#include "TavrixKit/Readers/ProcessSampler.hpp"

#include <benchmark/benchmark.h>

namespace {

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
