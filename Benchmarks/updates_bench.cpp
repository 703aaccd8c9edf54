// The Updates pane on screen with a 20-release changelog: what one change of the updater's state costs (an
// update found, a check finished) together with the frame it redraws. Offscreen, software scene graph,
// device pixel ratio 1.
#include "BenchViews.hpp"
#include "LaptopSnapshots.hpp"
#include "QmlSetup.hpp"
#include "Support/FakeUpdateFramework.hpp"
#include "TavrixKit/Settings/SettingsStore.hpp"
#include "Theme.hpp"
#include "Updates/ChangelogModel.hpp"
#include "Updates/ChangelogResource.hpp"
#include "Updates/Updater.hpp"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

// Writes a changelog to a temporary folder, builds the models over it, loads UpdatesPane.qml into
// a window, then times a loop that changes the fake framework's state and grabs the window. The
// models reach the pane through static shared pointers, so these are set before the component is
// created and cleared after the pane is deleted. The import below links in the static QML plugin,
// which nothing else here refers to by symbol.
Q_IMPORT_QML_PLUGIN(Tavrix_UIPlugin)

using namespace tavrix;
using namespace tavrix::app;

namespace {

using bench::FixedClock;

/// 20 releases of 8 changes each, every other one with a picture.
void writeChangelog(const QString& folder) {
    QImage picture(800, 500, QImage::Format_RGB32);
    picture.fill(QColor(0x50, 0x48, 0xC4));
    picture.save(folder + "/picture.png");
    nlohmann::json releases = nlohmann::json::array();
    // Releases run newest first: r = 0 gives version 2.20.0 with build 300, r = 19 gives 2.1.0
    // with build 281.
    for (int r = 0; r < 20; ++r) {
        nlohmann::json items = nlohmann::json::array();
        for (int i = 0; i < 8; ++i) {
            nlohmann::json item{{"area", i % 2 ? "sound" : "alerts"},
                                {"kind", i % 3 ? "fixed" : "new"},
                                {"title", "Change " + std::to_string(i)},
                                {"text", "What changed in this release, told in a sentence or two so that it wraps."}};
            // Items 0, 2, 4 and 6 point at the one picture file, so a release has four images.
            if (i % 2 == 0) item["image"] = "picture.png";
            items.push_back(item);
        }
        releases.push_back({{"version", "2." + std::to_string(20 - r) + ".0"},
                            {"build", 300 - r},
                            {"date", "1 May 2025"},
                            {"title", "Release"},
                            {"summary", "A summary of the release."},
                            {"items", items}});
    }
    nlohmann::json document{
        {"areas",
         {{"sound", {{"name", "Sound"}, {"light", "#BE2BC0"}, {"dark", "#F171F4"}, {"symbol", "speaker.wave.2.fill"}}},
          {"alerts",
           {{"name", "Alerts"},
            {"light", "#C4561B"},
            {"dark", "#F08A4B"},
            {"symbol", "exclamationmark.triangle.fill"}}}}},
        {"kinds",
         {{"new", {{"name", "New"}, {"color", "#2FA84F"}}}, {"fixed", {{"name", "Fixed"}, {"color", "#D99A00"}}}}},
        {"releases", releases}};
    QFile file(folder + "/changelog.json");
    file.open(QIODevice::WriteOnly);
    // The file is flushed and closed when it goes out of scope, before the caller reads the
    // folder.
    file.write(QByteArray::fromStdString(document.dump()));
}

void BM_UpdatesPaneRefresh(benchmark::State& state) {
    QTemporaryDir folder;
    writeChangelog(folder.path());
    ChangelogResource::useFolder(folder.path());
    // Version and build match the newest release written above.
    const AppInfo info{"2.20.0", "300", "key", std::nullopt};
    ChangelogModel changelog(ChangelogResource::shared(), info);
    ChangelogModel::setShared(&changelog);
    Theme theme(nullptr);
    Theme::setShared(&theme);
    test::FakeUpdateFramework framework;
    FixedClock clock;
    auto settings = makeMemorySettingsStore();
    // The updater is given bare pointers, so the settings, clock and framework are declared before
    // it and outlive it.
    Updater updater({info, settings.get(), &clock, &framework, [] {}});
    Updater::setShared(&updater);
    framework.setCanCheck(true);

    QQmlEngine engine;
    prepareEngine(engine);
    QQuickWindow window;
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Tavrix/UI/UpdatesPane.qml")));
    auto* pane = qobject_cast<QQuickItem*>(component.create());
    if (!pane) {
        state.SkipWithError("the pane did not load");
        return;
    }
    pane->setParentItem(window.contentItem());
    window.resize(620, 640);
    window.show();
    // The first frame is drawn outside the timed loop, which leaves the initial layout and
    // painting out of the result.
    window.grabWindow();

    int turn = 0;
    for (auto _ : state) {
        ++turn;
        // A new time each turn makes the last check differ from the one before.
        clock.wall += std::chrono::seconds(60);
        framework.setLastCheck(clock.wall);
        // Odd turns announce a version not used before (2.21.1, 2.21.3, ...) and even turns skip
        // it, so the state changes in every iteration.
        if (turn % 2) {
            framework.scheduledUpdate("2.21." + std::to_string(turn), false);
        } else {
            framework.userChose(UpdateFramework::Choice::skip, "");
        }
        // Grabbing renders synchronously, so the redraw falls within the iteration that caused it.
        QImage frame = window.grabWindow();
        benchmark::DoNotOptimize(frame.bits());
    }
    // setParentItem() sets only the visual parent, so the pane from create() is still ours to
    // delete.
    delete pane;
    Updater::setShared(nullptr);
    ChangelogModel::setShared(nullptr);
    Theme::setShared(nullptr);
}
BENCHMARK(BM_UpdatesPaneRefresh)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return tavrix::bench::runViewBenchmarks(argc, argv);
}
