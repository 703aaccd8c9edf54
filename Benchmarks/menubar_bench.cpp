// One refresh of the menu bar: the seven metric images in their default modes, tinted, and their square tray
// forms, from a snapshot with 65 s of graph series behind it.
#include "App/Fixtures.hpp"
#include "TavrixKit/Settings/SettingsStore.hpp"
#include "TrayPictures/MenuBarItems.hpp"
#include "TrayPictures/MenuBarRenderer.hpp"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>

using namespace tavrix;
using namespace tavrix::app;

namespace {

void BM_MenuBarRefresh(benchmark::State& state) {
    const LiveSnapshot snapshot = test::fixtureSnapshot();
    const auto settings = makeMemorySettingsStore();
    const DisplayUnits units{};
    std::map<Metric::Kind, std::vector<GraphPoint>> series;
    for (Metric::Kind kind : Metric::allCases) {
        auto& points = series[kind];
        for (int second = 0; second < 65; ++second)
            points.push_back(
                {snapshot.date - std::chrono::seconds(65 - second), 0.5 + 0.4 * ((second * 7) % 11) / 11.0});
    }
    const bool labels = MenuBarRenderer::showsLabels(*settings);
    const QColor ink = trayInk(true);
    for (auto _ : state) {
        for (Metric::Kind kind : Metric::allCases) {
            const Metric metric(kind);
            const MenuBarItemMode mode = MenuBarItems::mode(metric, *settings);
            const auto& points = series[kind];
            QImage wide = MenuBarRenderer::image(metric, mode, snapshot, points, labels, units, 2, ink);
            QImage square = SquareIcon::metric(metric, mode, snapshot, points, units, ink);
            benchmark::DoNotOptimize(wide.constBits());
            benchmark::DoNotOptimize(square.constBits());
        }
    }
}
BENCHMARK(BM_MenuBarRefresh)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // Fonts and painting need a GUI application; no window is shown.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
