// The main window on the Overview: one refresh applies the next of two snapshots that differ in every figure
// and series through the app model and renders one frame of the whole window (offscreen, software scene graph,
// device pixel ratio 1, 1180 × 820), with the tiles as cards and as a list.
#include "Main/PageSelection.hpp"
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
#include <memory>

using namespace tavrix;
using namespace tavrix::app;

namespace {

using bench::FixedClock;
using bench::snapshot;

/// The app model with 65 s of series, and the main window on the Overview in the given layout.
struct MainWindowBench {
    test::VirtualScheduler scheduler;
    FixedClock clock;
    std::unique_ptr<SettingsStore> settings = makeMemorySettingsStore();
    std::unique_ptr<Monitor> monitor;
    platform::FakeAppearance appearance;
    std::unique_ptr<Theme> theme;
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    QQuickItem* root = nullptr;
    int turn = 0;

    explicit MainWindowBench(const char* layout) {
        settings->set("lastSection", "overview");
        settings->set("overviewLayout", layout);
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
        PageSelection::setSharedStore(settings.get());
        prepareEngine(engine);
        window = std::make_unique<QQuickWindow>();
        window->resize(1180, 820);
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Tavrix/UI/MainWindow.qml")));
        QObject* object = component.createWithInitialProperties({{"monitor", QVariant::fromValue(monitor.get())}});
        root = qobject_cast<QQuickItem*>(object);
        if (!root) std::abort();
        root->setParentItem(window->contentItem());
        root->setSize({1180, 820});
        window->show();
        frame();
    }
    ~MainWindowBench() {
        // The window's content goes first, while the settings and the monitor it follows are still there.
        delete root;
        window.reset();
        PageSelection::setSharedStore(nullptr);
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

void refresh(benchmark::State& state, const char* layout) {
    MainWindowBench bench(layout);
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
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_SCALE_FACTOR", "1");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
