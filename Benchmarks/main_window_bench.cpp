// The main window on the Overview: one refresh applies the next of two snapshots that differ in every figure
// and series through the app model and renders one frame of the whole window (offscreen, software scene graph,
// device pixel ratio 1, 1180 × 820), with the tiles as cards and as a list.
#include "Main/PageSelection.hpp"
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

class FixedClock final : public Clock {
public:
    WallTime wall = wallTimeFromSeconds1970(1'800'000'000.0);
    WallTime now() const override { return wall; }
    MonoTime monotonicNow() const override { return MonoTime{}; }
};

AppUsage app(int i, int turn) {
    std::string id = "/usr/share/applications/app" + std::to_string(i) + ".desktop";
    double f = 1 + 0.1 * turn;
    AppUsage a(AppIdentity{AppIdentity::Kind::app, id}, "App " + std::to_string(i), id, 0.05 * (12 - i) * f,
               (300ULL + static_cast<std::uint64_t>(i * 7 + turn)) << 20, 3 + i);
    a.gpu = 0.01 * i * f;
    a.watts = 0.3 * (12 - i) * f;
    a.diskWriteRate = 1e5 * i * f;
    a.diskReadRate = 2e5 * i * f;
    a.threads = 10 * i + turn;
    a.cpuAverage = 0.04 * i * f;
    a.networkInRate = 3e4 * i * f;
    a.networkOutRate = 1e4 * i * f;
    a.networkInTotal = 1'000'000ULL * static_cast<std::uint64_t>(i + turn);
    return a;
}

/// A 16-core hybrid laptop; `turn` 0 and 1 differ in every figure.
LiveSnapshot snapshot(WallTime date, int turn) {
    double f = 1 + 0.1 * turn;
    LiveSnapshot s;
    s.date = date;
    CPUSnapshot cpu;
    cpu.user = 0.3 * f;
    cpu.system = 0.1 * f;
    cpu.idle = 1 - cpu.user - cpu.system;
    for (int c = 0; c < 16; ++c)
        cpu.perCore.push_back(0.05 * c * f);
    cpu.efficiencyCores = 8;
    cpu.performanceCores = 8;
    cpu.loadAverage = {2.1 * f, 1.8, 1.5};
    s.cpu = cpu;
    MemorySnapshot memory;
    memory.total = 16ULL << 30;
    memory.app = (6ULL << 30) + static_cast<std::uint64_t>(turn) * (300ULL << 20);
    memory.wired = 2ULL << 30;
    memory.cached = 3ULL << 30;
    memory.pressure = MemoryPressure::normal;
    s.memory = memory;
    GPUSnapshot gpu;
    gpu.device = 0.4 * f;
    gpu.memoryInUse = (1ULL << 30) * static_cast<std::uint64_t>(1 + turn);
    s.gpu = gpu;
    BatterySnapshot battery;
    battery.percent = 70 + turn;
    battery.watts = 9.8 * f;
    battery.minutesToEmpty = 250 + turn;
    battery.health = 0.9;
    s.battery = battery;
    s.systemWatts = 11 * f;
    s.cpuTemperature = 70 * f;
    s.diskReadPerSecond = 3e6 * f;
    s.diskWritePerSecond = 5e5 * f;
    s.diskAvailable = 180'000'000'000 + turn;
    s.diskCapacity = 500'000'000'000;
    s.networkInPerSecond = 2.5e6 * f;
    s.networkOutPerSecond = 9e4 * f;
    WiFiLink wifi;
    wifi.rssi = -58 - turn;
    wifi.linkSpeed = 866.7;
    s.wifi = wifi;
    s.networkInTotal = 4'800'000'000ULL + static_cast<std::uint64_t>(turn);
    s.networkOutTotal = 600'000'000ULL;
    for (int i = 0; i < 12; ++i)
        s.apps.push_back(app(i, turn));
    s.networkApps = s.apps;
    s.appCount = 14;
    s.processCount = 1400 + turn;
    return s;
}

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
