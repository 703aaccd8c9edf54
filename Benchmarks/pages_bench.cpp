// The main window's Insights, Sound and Bluetooth pages: one refresh as the window does it each second (a new
// snapshot applied, bindings updated, one frame drawn by the software scene graph at 1180 × 820), and the
// Insights report turned into every text and bar of its page.
// The fake sound server names a member `emit`: it comes before Qt defines that word.
#include "TavrixKit/Audio/AudioTestWorld.hpp"

#include "App/MonitorRig.hpp"
#include "Audio/AppAudioRouter.hpp"
#include "BenchViews.hpp"
#include "Insights/Finding.hpp"
#include "Insights/InsightsPage.hpp"
#include "SoundPage/InputHalfModel.hpp"
#include "SoundPage/SoundPageModel.hpp"

#include <QApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QtQml/qqmlextensionplugin.h>
#include <benchmark/benchmark.h>

#include <cmath>

// Links the static QML plugin into the program. The pages are named here only by strings, so the
// linker would see no reference that keeps it.
Q_IMPORT_QML_PLUGIN(Tavrix_UIPlugin)

using namespace tavrix;
using namespace tavrix::app;

namespace {

/// A page in an offscreen window of the main window's size.
struct PageWindow {
    QQuickWindow window;
    // Owned here, since setParentItem sets only the visual parent. Declared after window so that
    // the item is destroyed while its window still exists.
    std::unique_ptr<QQuickItem> root;

    PageWindow(QQmlEngine& engine, const char* view, const QVariantMap& properties) {
        root.reset(bench::makeView(engine, view, properties));
        root->setParentItem(window.contentItem());
        // Nothing ties the item's size to the window's, so both are set to the same figures.
        root->setSize(QSizeF(1180, 820));
        window.resize(1180, 820);
        window.show();
    }
    void frame() { bench::drawFrame(window); }
};

void BM_SoundPageRefresh(benchmark::State& state) {
    bench::Ui ui(false);
    test::AudioTestWorld world;
    world.audio.outputs.push_back(test::FakeAudioSystem::device(3, "HDMI", "hdmi"));
    world.audio.outputs.push_back(test::FakeAudioSystem::device(4, "USB headset", "usb"));
    world.audio.inputs = {test::FakeAudioSystem::device(5, "Microphone", "microphone"),
                          test::FakeAudioSystem::device(6, "Headset", "headset")};
    world.audio.defaultInput = 5;
    // The three number ranges, 100 to 111, 1 to 12 and 50 to 61, keep each app's values distinct.
    // Apps 0, 3, 6 and 9 pass true as the last argument.
    for (int i = 0; i < 12; ++i)
        world.addApp(100 + i, "App " + std::to_string(i), static_cast<std::uint32_t>(1 + i),
                     static_cast<std::uint32_t>(50 + i), i % 3 == 0);
    test::VirtualScheduler scheduler;
    auto store = makeMemorySettingsStore();
    AudioRouter::Environment env{world.audio, scheduler, *store};
    env.post = [](std::function<void()> job) { job(); };
    env.permission = [] { return AudioRouter::Status::granted; };
    env.lookup = world.lookup();
    // Comes after the world, scheduler and store that its environment was built from, so it is
    // destroyed before them.
    AppAudioRouter router(std::move(env));
    test::MonitorRig rig;
    int turn = 0;
    // Uses the same volume formula as the measured loop, so a snapshot made through the rig agrees
    // with one applied directly.
    rig.make = [&](SampleDetail detail) {
        auto s = test::MonitorRig::defaultSnapshot(detail);
        s.sound = SoundController::read(world.audio);
        s.sound->volume = 0.3 + 0.01 * (turn % 50);
        return s;
    };
    Monitor& monitor = rig.build();
    // These defaults are set through the classes, not through the page's properties, so they must
    // be in place before the page is created.
    InputHalfModel::useByDefault(&world.audio, [] { return std::vector<std::string>{"Recorder"}; });
    SoundPageModel::useByDefault(&world.audio);
    PageWindow page(
        ui.engine, "SoundPage.qml",
        {{"monitor", QVariant::fromValue(&monitor)}, {"router", QVariant::fromValue(static_cast<QObject*>(&router))}});
    // Draws once ahead of the loop, which keeps the cost of the first frame out of the results.
    page.frame();
    for (auto _ : state) {
        ++turn;
        auto s = test::MonitorRig::defaultSnapshot(SampleDetail::full);
        s.sound = SoundController::read(world.audio);
        // Moves by 0.01 each turn, from 0.31 on the first up to 0.79, then falls back to 0.3 on
        // turn 50, so each refresh brings a changed volume.
        s.sound->volume = 0.3 + 0.01 * (turn % 50);
        monitor.apply(std::move(s));
        page.frame();
    }
    // The defaults outlast this function while world does not, so the pointers to it are cleared
    // before returning.
    InputHalfModel::useByDefault(nullptr, {});
    SoundPageModel::useByDefault(nullptr);
}
// Without MeasureProcessCPUTime, the CPU column covers the benchmark's own thread, not the whole
// process.
BENCHMARK(BM_SoundPageRefresh)->Unit(benchmark::kMillisecond);

// Only connected devices get batteries. Odd numbers have a kind and even ones none, so the page
// has to show both cases. Adding 10 keeps the last part of the address at two digits.
BluetoothDevice device(int i, bool connected) {
    BluetoothDevice d;
    d.name = (connected ? "Connected " : "Paired ") + std::to_string(i);
    d.kind = i % 2 ? std::optional<std::string>("Headphones") : std::nullopt;
    if (connected) d.batteries = {{"Left", 60 + i}, {"Right", 15 + i}};
    d.address = "AA:BB:CC:DD:EE:" + std::to_string(10 + i);
    d.rssi = -55 - 5 * i;
    return d;
}

void BM_BluetoothPageRefresh(benchmark::State& state) {
    bench::Ui ui(false);
    test::MonitorRig rig;
    BluetoothSnapshot snapshot;
    snapshot.isOn = true;
    for (int i = 0; i < 4; ++i)
        snapshot.connected.push_back(device(i, true));
    for (int i = 0; i < 5; ++i)
        snapshot.paired.push_back(device(i, false));
    // Set before build so that the rig already holds the nine devices when the monitor is made.
    rig.bluetoothReading = snapshot;
    Monitor& monitor = rig.build();
    PageWindow page(ui.engine, "BluetoothPage.qml", {{"monitor", QVariant::fromValue(&monitor)}});
    page.frame();
    int turn = 0;
    for (auto _ : state) {
        ++turn;
        // A new snapshot each second; a battery moves now and then, as it does.
        monitor.apply(test::MonitorRig::defaultSnapshot(SampleDetail::full));
        if (turn % 10 == 0) {
            // The division comes first: turn 10 gives 61, turn 290 gives 89 and turn 300 returns
            // to 60. The reading is edited in place, and the refresh below asks the monitor to
            // take it up.
            rig.bluetoothReading->connected[0].batteries[0].percent = 60 + turn / 10 % 30;
            monitor.refreshBluetooth();
        }
        page.frame();
    }
}
BENCHMARK(BM_BluetoothPageRefresh)->Unit(benchmark::kMillisecond);

// The report is filled by hand, so neither a database nor a window adds to the time of building
// the page's values.
void BM_InsightsPageModels(benchmark::State& state) {
    InsightsReport r;
    r.daysOfData = 30;
    r.averageCPU = 0.23;
    r.averageMemoryUsed = 1.2e10;
    r.energyWattHours = 1500;
    r.diskWritten = 1.5e11;
    for (int i = 0; i < 30; ++i) {
        const WallTime day = wallTimeFromSeconds1970(1'780'000'000.0 + 86400.0 * i);
        r.dailyCPU.push_back({day, 0.1 + 0.01 * i});
        r.dailyMemory.push_back({day, 9e9 + 1e8 * i});
        r.dailyEnergy.push_back({day, 40.0 + i});
        r.dailyWritten.push_back({day, 3e9 + 1e8 * i});
    }
    for (std::size_t h = 0; h < 24; ++h)
        r.cpuByHour[h] = 0.1 + 0.01 * static_cast<double>(h);
    // The daily CPU figures rise with i, so the last entry, 0.1 + 0.29 = 0.39, is the highest.
    // This has to follow the loop, as back() needs a non-empty vector.
    r.busiestDay = r.dailyCPU.back();
    r.hoursAwake = 210;
    for (int i = 0; i < 10; ++i) {
        AppTotal a;
        a.id = "/apps/app" + std::to_string(i) + ".desktop";
        a.name = "App " + std::to_string(i);
        a.bundlePath = a.id;
        // CPU time falls from 40,000 s to 4,000 s while memory rises from 1e9 to 1e10, so ranking
        // by one gives the reverse of ranking by the other.
        a.cpuSeconds = 40000.0 / (i + 1);
        a.averageMemory = 1e9 * (i + 1);
        a.diskWritten = 2e9 / (i + 1);
        a.networkIn = 3e9;
        a.networkOut = 1e9;
        r.apps.push_back(a);
    }
    // Copied once the list is complete; an earlier copy would miss the apps added later.
    r.networkApps = r.apps;
    r.deviceCharges = {{"Buds", 3}, {"Mouse", 2}, {"Pad", 1}};
    for (auto _ : state) {
        auto summary = InsightsPage::summary(r);
        auto findings = Finding::make(r);
        auto apps = InsightsPage::heaviestApps(r);
        auto rhythm = InsightsPage::rhythm(r);
        auto warm = InsightsPage::warmingUpDay(r.daysOfData);
        // Handing each result over keeps the compiler from dropping the work that made it.
        benchmark::DoNotOptimize(summary);
        benchmark::DoNotOptimize(findings);
        benchmark::DoNotOptimize(apps);
        benchmark::DoNotOptimize(rhythm);
        benchmark::DoNotOptimize(warm);
    }
}
BENCHMARK(BM_InsightsPageModels)->Unit(benchmark::kMicrosecond);

} // namespace

// Windows and QML items need a Qt application object, which the stock BENCHMARK_MAIN does not
// create.
int main(int argc, char** argv) {
    return tavrix::bench::runViewBenchmarks(argc, argv);
}
