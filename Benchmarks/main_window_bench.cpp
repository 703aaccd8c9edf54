// The main window on the Overview: one refresh applies the next of two snapshots that differ in every figure
// and series through the app model and renders one frame of the whole window (offscreen, software scene graph,
// device pixel ratio 1, 1180 × 820), with the tiles as cards and as a list.

#include "MonitoredView.hpp"

#include <QGuiApplication>
#include <QQuickWindow>
#include <benchmark/benchmark.h>

using namespace tavrix;
using namespace tavrix::app;

namespace {

void refresh(benchmark::State& state, const char* layout) {
    bench::MonitoredView bench("MainWindow.qml", {}, [&](SettingsStore& settings) {
        settings.set("lastSection", "overview");
        settings.set("overviewLayout", layout);
    });
    for (auto _ : state) {
        bench.next();
        bench.frame();
    }
}

void BM_OverviewRefresh(benchmark::State& state) {
    refresh(state, "cards");
}
BENCHMARK(BM_OverviewRefresh)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_OverviewListRefresh(benchmark::State& state) {
    refresh(state, "list");
}
BENCHMARK(BM_OverviewListRefresh)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return tavrix::bench::runViewBenchmarks(argc, argv);
}
