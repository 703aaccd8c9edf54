// The main window's metric pages: one refresh applies the next of two snapshots that differ in every figure
// and series through the app model and renders one frame (offscreen, software scene graph, device pixel
// ratio 1, 1180 × 820); and the six diagnoses built on one snapshot.
#include "Main/Pages/PageInsight.hpp"
#include "LaptopSnapshots.hpp"
#include "Monitor.hpp"
#include "QmlSetup.hpp"
#include "Support/FakeAppearance.hpp"
#include "Support/VirtualScheduler.hpp"
#include "TavrixKit/Settings/SettingsStore.hpp"
#include "Theme.hpp"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>

using namespace tavrix;
using namespace tavrix::app;

namespace {

using bench::FixedClock;
using bench::snapshot;

/// The app model with 65 s of series, and one metric page on screen.
struct PageBench {
    test::VirtualScheduler scheduler;
    FixedClock clock;
    std::unique_ptr<SettingsStore> settings = makeMemorySettingsStore();
    std::unique_ptr<Monitor> monitor;
    platform::FakeAppearance appearance;
    std::unique_ptr<Theme> theme;
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    int turn = 0;

    explicit PageBench(const QString& section) {
        MonitorServices services;
        services.scheduler = &scheduler;
        services.clock = &clock;
        services.settings = settings.get();
        services.post = [](std::function<void()> job) { job(); };
        services.background = [](std::function<void()> job) { job(); };
        services.physicalMemory = 16ULL << 30;
        monitor = std::make_unique<Monitor>(services);
        for (int i = 0; i < 70; ++i)
            next();
        theme = std::make_unique<Theme>(&appearance);
        Theme::setShared(theme.get());
        prepareEngine(engine);
        window = std::make_unique<QQuickWindow>();
        window->resize(1180, 820);
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Tavrix/UI/SectionPage.qml")));
        QObject* object = component.createWithInitialProperties(
            {{"monitor", QVariant::fromValue(monitor.get())}, {"section", section}});
        auto* item = qobject_cast<QQuickItem*>(object);
        if (!item) std::abort();
        item->setParentItem(window->contentItem());
        item->setSize({1180, 820});
        window->show();
        frame();
    }
    ~PageBench() {
        window.reset();
        Theme::setShared(nullptr);
    }

    void next() {
        clock.wall += std::chrono::seconds(1);
        monitor->apply(snapshot(clock.wall, ++turn % 2));
    }
    void frame() {
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(window->grabWindow());
    }
};

void refresh(benchmark::State& state, const QString& section) {
    PageBench bench(section);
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
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_SCALE_FACTOR", "1");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
