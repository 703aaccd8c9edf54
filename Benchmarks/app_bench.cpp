// The app model's work per sampling turn: applying one full snapshot of 40 apps with children to a model that
// already holds 65 s of graph series and an hour of per-app logs.
#include "LaptopSnapshots.hpp"
#include "Monitor.hpp"
#include "ProcScanFloor.hpp"
#include "Support/VirtualScheduler.hpp"
#include "TavrixKit/Settings/SettingsStore.hpp"

#include <benchmark/benchmark.h>

using namespace tavrix;
using namespace tavrix::app;

namespace {

using bench::FixedClock;

// Between turns only the date and the apps' memory differ: app 0 runs from 200 MiB up to 212 MiB
// as turn % 13 goes from 0 to 12, then starts over. The caller must pass the model's own clock
// time as the date.
LiveSnapshot fullSnapshot(WallTime date, int turn) {
    LiveSnapshot s;
    s.date = date;
    s.cpu = CPUSnapshot{};
    s.cpu->user = 0.3;
    s.memory = MemorySnapshot{};
    s.memory->total = 16ULL << 30;
    s.memory->app = 8ULL << 30;
    s.gpu = GPUSnapshot{};
    s.systemWatts = 25;
    s.cpuTemperature = 60;
    s.diskReadPerSecond = 1e6;
    s.networkInPerSecond = 2e5;
    for (int i = 0; i < 40; ++i) {
        std::string id = "/usr/share/applications/app" + std::to_string(i) + ".desktop";
        AppUsage app(AppIdentity{AppIdentity::Kind::app, id}, "App " + std::to_string(i), id, 0.01 * (i % 7),
                     (200ULL + static_cast<std::uint64_t>(i + turn % 13)) << 20, 4);
        app.gpu = i % 5 == 0 ? std::optional<double>(0.05) : std::nullopt;
        for (int c = 0; c < 3; ++c) {
            // The "#0" to "#2" suffix keeps the child ids distinct from each other and from their
            // parent's id.
            AppUsage child(AppIdentity{AppIdentity::Kind::app, id + "#" + std::to_string(c)},
                           "proc" + std::to_string(c), std::nullopt, 0.003, 50ULL << 20, 1);
            app.children.push_back(child);
        }
        s.apps.push_back(std::move(app));
    }
    return s;
}

void BM_ApplySnapshot(benchmark::State& state) {
    test::VirtualScheduler scheduler;
    FixedClock clock;
    auto settings = makeMemorySettingsStore();
    MonitorServices services;
    services.scheduler = &scheduler;
    services.clock = &clock;
    services.settings = settings.get();
    // Both hooks run the job inline, so work handed to them ends before the call returns and its
    // cost falls inside the measured turn.
    services.post = [](std::function<void()> job) { job(); };
    services.background = [](std::function<void()> job) { job(); };
    services.physicalMemory = 16ULL << 30;
    // Declared after the scheduler, clock and settings because it is built from raw pointers to
    // them; it is destroyed before they are.
    Monitor monitor(services);
    int turn = 0;
    // An hour of turns every 5 s fills the series and the logs.
    for (; turn < 720; ++turn) {
        clock.wall += std::chrono::seconds(5);
        monitor.apply(fullSnapshot(clock.wall, turn));
    }
    for (auto _ : state) {
        // Building 40 apps with 120 children is not the model's work, so the timer stops while the
        // next snapshot is made.
        state.PauseTiming();
        clock.wall += std::chrono::seconds(5);
        LiveSnapshot next = fullSnapshot(clock.wall, ++turn);
        state.ResumeTiming();
        monitor.apply(std::move(next));
        benchmark::DoNotOptimize(monitor.snapshot());
    }
}
BENCHMARK(BM_ApplySnapshot)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
