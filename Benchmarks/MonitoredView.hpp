#pragma once

// One view of the main window on screen, fed by the app model: 65 s of series from the laptop snapshots, then a
// window of 1180 × 820 (offscreen, software scene graph) holding the view. `next` applies the other snapshot and
// `frame` renders; a refresh is the two together.

#include "BenchViews.hpp"
#include "LaptopSnapshots.hpp"
#include "Main/PageSelection.hpp"
#include "Monitor.hpp"
#include "Support/FakeAppearance.hpp"
#include "Support/VirtualScheduler.hpp"
#include "TavrixKit/Settings/SettingsStore.hpp"
#include "Theme.hpp"

#include <functional>
#include <memory>

namespace tavrix::bench {

struct MonitoredView {
    test::VirtualScheduler scheduler;
    FixedClock clock;
    std::unique_ptr<SettingsStore> settings = makeMemorySettingsStore();
    std::unique_ptr<app::Monitor> monitor;
    platform::FakeAppearance appearance;
    std::unique_ptr<app::Theme> theme;
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    QQuickItem* root = nullptr;
    int turn = 0;

    /// `view`: the module's QML file; `properties` beside "monitor"; `prepare` writes settings before the start.
    MonitoredView(const char* view, QVariantMap properties, const std::function<void(SettingsStore&)>& prepare = {}) {
        if (prepare) prepare(*settings);
        app::MonitorServices services;
        services.scheduler = &scheduler;
        services.clock = &clock;
        services.settings = settings.get();
        services.post = [](std::function<void()> job) { job(); };
        services.background = [](std::function<void()> job) { job(); };
        services.physicalMemory = 16ULL << 30;
        monitor = std::make_unique<app::Monitor>(services);
        for (int i = 0; i < 70; ++i)
            next();
        theme = std::make_unique<app::Theme>(&appearance);
        app::Theme::setShared(theme.get());
        app::PageSelection::setSharedStore(settings.get());
        app::prepareEngine(engine);
        window = std::make_unique<QQuickWindow>();
        window->resize(1180, 820);
        properties.insert(QStringLiteral("monitor"), QVariant::fromValue(monitor.get()));
        root = makeView(engine, view, properties);
        root->setParentItem(window->contentItem());
        root->setSize({1180, 820});
        window->show();
        frame();
    }
    ~MonitoredView() {
        // The view goes first, while the settings and the monitor it follows are still there.
        delete root;
        window.reset();
        app::PageSelection::setSharedStore(nullptr);
        app::Theme::setShared(nullptr);
    }

    void next() {
        clock.wall += std::chrono::seconds(1);
        monitor->apply(snapshot(clock.wall, ++turn % 2));
    }
    void frame() { drawFrame(*window); }
};

} // namespace tavrix::bench
