// The dropdown panel while it is open: one refresh as the panel does it each second (the next of two
// snapshots that differ in every figure and series applied through the app model, bindings updated, one
// frame of the open panel drawn by the software scene graph), on the Overview in cards with four app rows
// and on the CPU page; and one frame of the charging sweep on a plugged-in power card, which runs every
// frame while the panel shows it. Offscreen at a device pixel ratio of 1.
#include "App/Fixtures.hpp"
#include "App/MonitorRig.hpp"
#include "BenchViews.hpp"
#include "Dropdown/DropdownModel.hpp"
#include "SnapshotHandle.hpp"

#include <QApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QtQml/qqmlextensionplugin.h>
#include <benchmark/benchmark.h>

#include <QtMath>

#include <cstdio>
#include <cstdlib>

Q_IMPORT_QML_PLUGIN(Tavrix_UIPlugin)

using namespace tavrix;
using namespace tavrix::app;

namespace {

using bench::ViewWindow;

/// The busy laptop, charging; `odd` moves every figure the panel shows.
LiveSnapshot laptop(bool odd) {
    LiveSnapshot s = test::fixtureSnapshot();
    s.battery->isCharging = true;
    s.battery->onExternalPower = true;
    if (!odd) return s;
    s.cpu->user = 0.412;
    s.cpu->system = 0.121;
    s.cpu->idle = 1 - s.cpu->user - s.cpu->system;
    s.cpu->perCore = std::vector<double>(8, 0.55);
    s.cpu->loadAverage = {3.1, 2.2, 1.6};
    s.memory->app = 7'516'192'768;
    s.memory->cached = 2'684'354'560;
    s.gpu->device = 0.63;
    s.gpu->memoryInUse = 1'610'612'736;
    s.battery->percent = 77;
    s.battery->watts = 12.5;
    s.systemWatts = 14.9;
    s.cpuTemperature = 79.2;
    s.fanRPM = {2450, 2380};
    s.sound->volume = 0.7;
    s.diskReadPerSecond = 8'388'608;
    s.diskWritePerSecond = 1'048'576;
    s.diskAvailable = 187'000'000'000;
    s.networkInPerSecond = 912'000;
    s.networkOutPerSecond = 240'000;
    double scale = 0.9;
    for (auto& app : s.apps) {
        app.cpu *= scale;
        app.memory += 52'428'800;
        scale -= 0.2;
    }
    return s;
}

/// The panel on `page`, open, after a minute of snapshots; each iteration applies the other snapshot one
/// second later and draws a frame.
void refresh(benchmark::State& state, const char* page) {
    bench::Ui ui(true);
    test::MonitorRig rig;
    rig.make = [](SampleDetail) { return laptop(false); };
    Monitor& monitor = rig.build();
    DropdownModel::setSharedStore(rig.settings.get());
    rig.settings->set("dropdownTab", page);
    rig.settings->set("dropdownStyle", "cards");
    const LiveSnapshot snapshots[2] = {laptop(false), laptop(true)};
    WallTime date = snapshots[0].date;
    int turn = 0;
    auto next = [&] {
        LiveSnapshot s = snapshots[turn++ % 2];
        date += std::chrono::seconds(1);
        s.date = date;
        monitor.apply(std::move(s));
    };
    for (int i = 0; i < 60; ++i)
        next();
    monitor.viewAppeared(Monitor::compact);
    {
        ViewWindow panel(ui.engine, "DropdownView.qml",
                         {{"monitor", QVariant::fromValue(&monitor)}, {"maximumHeight", 4000}});
        for (auto _ : state) {
            next();
            panel.frame();
        }
    }
    monitor.viewDisappeared(Monitor::compact);
    DropdownModel::setSharedStore(nullptr);
}

void BM_DropdownOverviewRefresh(benchmark::State& state) {
    refresh(state, "overview");
}
BENCHMARK(BM_DropdownOverviewRefresh)->Unit(benchmark::kMillisecond);

void BM_DropdownCpuPageRefresh(benchmark::State& state) {
    refresh(state, "cpu");
}
BENCHMARK(BM_DropdownCpuPageRefresh)->Unit(benchmark::kMillisecond);

void BM_ChargeBandFrame(benchmark::State& state) {
    bench::Ui ui(true);
    SnapshotHandle snapshot;
    snapshot.setSnapshot(std::make_shared<LiveSnapshot>(laptop(false)));
    ViewWindow card(ui.engine, "DropdownMetricCard.qml",
                    {{"metric", QStringLiteral("power")}, {"snapshot", QVariant::fromValue(&snapshot)}},
                    QSizeF(170, 98));
    QQuickItem* band = card.root->findChild<QQuickItem*>(QStringLiteral("chargeFlowBand"));
    if (!band || !band->isVisible()) {
        state.SkipWithError("no charging sweep on the power card");
        return;
    }
    // Each frame the sweep has moved on: one step of a 1.6 s sweep at 60 frames a second.
    const double width = band->width();
    double offset = 0;
    for (auto _ : state) {
        offset += width / 96;
        if (offset > width) offset = -width / 3;
        band->setProperty("offset", offset);
        card.frame();
    }
}
BENCHMARK(BM_ChargeBandFrame)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return tavrix::bench::runViewBenchmarks(argc, argv);
}
