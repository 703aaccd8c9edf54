#pragma once

// What the view benchmarks share: the theme and QML engine a view needs, a view of the module made from its file
// (a view that does not load stops the run with its errors), one frame drawn by the software scene graph, and the
// program's start.

#include "QmlSetup.hpp"
#include "Support/FakeAppearance.hpp"
#include "Theme.hpp"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtMath>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace tavrix::bench {

struct Ui {
    platform::FakeAppearance appearance;
    app::Theme theme{&appearance};
    QQmlEngine engine;
    explicit Ui(bool animations) {
        appearance.setAnimationsEnabled(animations);
        app::Theme::setShared(&theme);
        app::prepareEngine(engine);
    }
    ~Ui() { app::Theme::setShared(nullptr); }
};

/// The module's `view` (its QML file name) made with `properties`; the caller owns it.
inline QQuickItem* makeView(QQmlEngine& engine, const char* view, const QVariantMap& properties) {
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Tavrix/UI/") + QLatin1String(view)));
    while (component.isLoading())
        QCoreApplication::processEvents();
    auto* item =
        component.isReady() ? qobject_cast<QQuickItem*>(component.createWithInitialProperties(properties)) : nullptr;
    if (!item) {
        for (const auto& e : component.errors())
            std::fprintf(stderr, "%s\n", qPrintable(e.toString()));
        std::abort();
    }
    return item;
}

/// Lets pending work run, then draws one frame of the window.
inline void drawFrame(QQuickWindow& window) {
    QCoreApplication::processEvents();
    QImage image = window.grabWindow();
    benchmark::DoNotOptimize(image.constBits());
}

/// One view of the module in an offscreen window: of the size given, or (`natural`) taking its natural height
/// once its page has loaded.
struct ViewWindow {
    enum class Size { natural, fixed };
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;

    ViewWindow(QQmlEngine& engine, const char* view, const QVariantMap& properties, QSizeF size = {},
               Size sizing = Size::natural) {
        root.reset(makeView(engine, view, properties));
        root->setParentItem(window.contentItem());
        if (!size.isEmpty()) root->setSize(size);
        window.resize(qCeil(root->width()), qCeil(root->height()));
        window.show();
        if (sizing == Size::fixed) return;
        frame();
        root->setHeight(root->implicitHeight() > 0 ? root->implicitHeight() : root->height());
        window.resize(qCeil(root->width()), qCeil(root->height()));
        frame();
    }
    void frame() { drawFrame(window); }
};

/// Runs the program's benchmarks: offscreen unless a platform is set, one device pixel per point, on the software
/// scene graph.
inline int runViewBenchmarks(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_SCALE_FACTOR", "1");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace tavrix::bench
