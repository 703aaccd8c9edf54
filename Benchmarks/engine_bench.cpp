// The app's own weight on the machine: one full sample runs every second while a window is open,
// a light one every five seconds while nothing is.

#include "ProcScanFloor.hpp"

#include "TavrixKit/Live/MonitorEngine.hpp"

#include <benchmark/benchmark.h>

using namespace tavrix;

namespace {

void BM_FullSample(benchmark::State& state) {
    MonitorEngine engine(makeSystemEngineSources());
    engine.sampleNow(SampleDetail::full, 20, false); // steady state: caches and baselines in place
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.sampleNow(SampleDetail::full, 20, false));
}
BENCHMARK(BM_FullSample)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_LightSample(benchmark::State& state) {
    MonitorEngine engine(makeSystemEngineSources());
    engine.sampleNow(SampleDetail::light, 20, false);
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.sampleNow(SampleDetail::light, 20, false));
}
BENCHMARK(BM_LightSample)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
