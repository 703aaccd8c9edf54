// The main window's metric pages: one refresh applies the next of two snapshots that differ in every figure
// and series through the app model and renders one frame (offscreen, software scene graph, device pixel
// ratio 1, 1180 × 820); and the six diagnoses built on one snapshot.
#include "Main/Pages/PageInsight.hpp"
#include "MonitoredView.hpp"

#include <QGuiApplication>
#include <QQuickWindow>
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>

using namespace tavrix;
using namespace tavrix::app;

namespace {

using bench::snapshot;

void refresh(benchmark::State& state, const QString& section) {
    bench::MonitoredView bench("SectionPage.qml", {{"section", section}});
    for (auto _ : state) {
        bench.next();
        bench.frame();
    }
}

void BM_CpuPageRefresh(benchmark::State& state) {
    refresh(state, QStringLiteral("cpu"));
}
BENCHMARK(BM_CpuPageRefresh)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_NetworkPageRefresh(benchmark::State& state) {
    refresh(state, QStringLiteral("network"));
}
BENCHMARK(BM_NetworkPageRefresh)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_PageInsights(benchmark::State& state) {
    LiveSnapshot s = snapshot(wallTimeFromSeconds1970(1'800'000'000.0), 0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(PageInsight::cpu(s));
        benchmark::DoNotOptimize(PageInsight::memory(s));
        benchmark::DoNotOptimize(PageInsight::gpu(s));
        benchmark::DoNotOptimize(PageInsight::power(s));
        benchmark::DoNotOptimize(PageInsight::disk(s));
        benchmark::DoNotOptimize(PageInsight::network(s));
    }
}
BENCHMARK(BM_PageInsights)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return tavrix::bench::runViewBenchmarks(argc, argv);
}
