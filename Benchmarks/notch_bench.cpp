// The notch's all-day work: one look at the pointer while it is watched at rest (nothing moved), one new
// menu-bar snapshot through both sides of the rest row to a frame drawn by the software scene graph, and
// one tick of the playing wing's level bars to a frame. Runs on a private X server when Xvfb is there.
// The fake sound server names a member `emit`: it comes before Qt defines that word.
#include "TavrixKit/Audio/AudioTestWorld.hpp"

#include "App/Fixtures.hpp"
#include "App/MonitorRig.hpp"
#include "App/XvfbServer.hpp"
#include "Audio/AppAudioRouter.hpp"
#include "BenchViews.hpp"
#include "Notch/NotchModel.hpp"
#include "Notch/NotchPanel.hpp"
#include "Notch/NotchSettings.hpp"

#include <QApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QtQml/qqmlextensionplugin.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

Q_IMPORT_QML_PLUGIN(Tavrix_UIPlugin)

using namespace tavrix;
using namespace tavrix::app;

namespace {

using bench::ViewWindow;

void BM_NotchPointerPoll(benchmark::State& state) {
    QQmlEngine engine;
    NotchPanel panel(engine);
    int moves = 0;
    panel.watchPointer([&] { ++moves; });
    for (auto _ : state)
        panel.poll();
    panel.stopWatchingPointer();
    benchmark::DoNotOptimize(moves);
}
BENCHMARK(BM_NotchPointerPoll)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

void BM_NotchRestRefresh(benchmark::State& state) {
    bench::Ui ui(false);
    test::MonitorRig rig;
    int turn = 0;
    rig.make = [&](SampleDetail) {
        LiveSnapshot s = test::fixtureSnapshot();
        s.cpu->user = 0.1 + 0.01 * (turn % 40);
        return s;
    };
    Monitor& monitor = rig.build();
    monitor.apply(rig.make(SampleDetail::full));
    NotchModel notch;
    notch.setNotchSize(QSizeF(200, 32));
    NotchSettings settings(*rig.settings);
    ViewWindow view(ui.engine, "NotchView.qml",
                    {{"monitor", QVariant::fromValue(&monitor)},
                     {"notch", QVariant::fromValue(&notch)},
                     {"settings", QVariant::fromValue(static_cast<QObject*>(&settings))}},
                    QSize(660, 326), ViewWindow::Size::fixed);
    view.frame();
    for (auto _ : state) {
        ++turn;
        // The menu bar's copy is refreshed at most every 5 s.
        rig.clock.shift(5);
        LiveSnapshot s = rig.make(SampleDetail::full);
        s.date = rig.clock.now();
        monitor.apply(std::move(s));
        view.frame();
    }
}
BENCHMARK(BM_NotchRestRefresh)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_NotchLevelTick(benchmark::State& state) {
    bench::Ui ui(false);
    test::AudioTestWorld world;
    world.addApp(100, "Player", 1, 50, true);
    test::VirtualScheduler scheduler;
    auto store = makeMemorySettingsStore();
    AudioRouter::Environment env{world.audio, scheduler, *store};
    env.post = [](std::function<void()> job) { job(); };
    env.permission = [] { return AudioRouter::Status::granted; };
    env.lookup = world.lookup();
    AppAudioRouter router(std::move(env));
    test::MonitorRig rig;
    Monitor& monitor = rig.build();
    const QVariantList apps{QVariantMap{{QStringLiteral("id"), QStringLiteral("Player")},
                                        {QStringLiteral("name"), QStringLiteral("Player")},
                                        {QStringLiteral("bundlePath"), QString()}}};
    ViewWindow view(ui.engine, "NowPlayingWing.qml",
                    {{"apps", apps},
                     {"monitor", QVariant::fromValue(&monitor)},
                     {"router", QVariant::fromValue(static_cast<QObject*>(&router))}},
                    QSize(60, 32), ViewWindow::Size::fixed);
    QObject* tick = view.root->findChild<QObject*>(QStringLiteral("levelTick"));
    if (!tick) {
        state.SkipWithError("the wing has no level timer");
        return;
    }
    view.frame();
    for (auto _ : state) {
        QMetaObject::invokeMethod(tick, "triggered");
        view.frame();
    }
}
BENCHMARK(BM_NotchLevelTick)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // The pointer is polled on a private X server when there is one; otherwise on the offscreen platform.
    test::Xvfb server;
    if (server.ready()) {
        ::setenv("DISPLAY", server.display().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    }
    return bench::runViewBenchmarks(argc, argv);
}
