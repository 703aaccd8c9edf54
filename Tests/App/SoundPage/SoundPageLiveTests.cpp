// The Sound page's real view on the test sound server (scripts/test): two players under temporary desktop
// entries play a generated tone on an output of the test's own, a recorder records from an input of its own;
// the page lists both players and names the recorder, a row's slider and mute button reach the real stream.
#include "Audio/AppAudioRouter.hpp"
#include "MonitorRig.hpp"
#include "QmlHarness.hpp"
#include "QmlSetup.hpp"
#include "QtText.hpp"
#include "SoundPage/InputHalfModel.hpp"
#include "SoundPage/SoundPageModel.hpp"
#include "SoundPlayers.hpp"
#include "Support/FakeAppearance.hpp"
#include "Support/SoundServerTestSupport.hpp"
#include "Support/ViewRig.hpp"
#include "TavrixKit/Audio/SoundController.hpp"
#include "TavrixKit/Platform/Linux/LinuxAudioSystem.hpp"
#include "TavrixKit/Readers/MicrophoneReader.hpp"
#include "TavrixKit/Support/SerialWorker.hpp"
#include "Theme.hpp"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <thread>

using namespace tavrix;
using namespace tavrix::app;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

QQuickItem* visibleItem(QQuickItem* item, const QString& name) {
    if (item->objectName() == name && item->isVisible()) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = visibleItem(child, name)) return found;
    return nullptr;
}

/// The Sound page's row of the app with this name.
QQuickItem* rowOf(QQuickItem* item, const QString& name) {
    if (item->property("appId").isValid() && item->property("name").toString() == name) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = rowOf(child, name)) return found;
    return nullptr;
}

void mouse(QQuickWindow* window, QEvent::Type type, QPointF p, Qt::MouseButtons buttons) {
    QMouseEvent event(type, p, window->mapToGlobal(p), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &event);
}

QPointF at(QQuickItem* item, double fx) {
    return item->mapToScene(QPointF(item->width() * fx, item->height() / 2));
}

void click(QQuickWindow* window, QQuickItem* item) {
    mouse(window, QEvent::MouseButtonPress, at(item, 0.5), Qt::LeftButton);
    mouse(window, QEvent::MouseButtonRelease, at(item, 0.5), Qt::NoButton);
    test::pump(20);
}

/// Presses the slider near its end and drags it to `fx` of its width.
void drag(QQuickWindow* window, QQuickItem* slider, double fx) {
    mouse(window, QEvent::MouseButtonPress, at(slider, 0.9), Qt::LeftButton);
    for (int step = 1; step <= 8; ++step) {
        mouse(window, QEvent::MouseMove, at(slider, 0.9 + (fx - 0.9) * step / 8), Qt::LeftButton);
        test::pump(5);
    }
    mouse(window, QEvent::MouseButtonRelease, at(slider, fx), Qt::NoButton);
    test::pump(20);
}

class SoundPageLive : public ::testing::Test {
protected:
    void SetUp() override {
        TAVRIX_REQUIRE_SOUND_SERVER();
        const std::string tag = std::to_string(::getpid());
        sinkName_ = "tavrix_page_out_" + tag;
        sourceName_ = "tavrix_page_in_" + tag;
        sink_ = std::make_unique<test::LoadedModule>("module-null-sink sink_name=" + sinkName_ +
                                                     " sink_properties=device.description=Page_Output_" + tag);
        // An input both servers can make: the new output's sound, as a device of its own.
        source_ = std::make_unique<test::LoadedModule>("module-remap-source master=" + sinkName_ +
                                                       ".monitor source_name=" + sourceName_ +
                                                       " source_properties=device.description=Page_Input_" + tag);
        ASSERT_TRUE(sink_->loaded() && source_->loaded());
        // The players and the recorder, each under a name of its own.
        players_ = std::make_unique<test::SoundPlayers>("tavrix-sound-page-live");
        players_->add("A", "paplay", "Page Player A");
        players_->add("B", "paplay", "Page Player B");
        recorder_ = players_->add("R", "parecord", "Page Recorder");
    }

    void TearDown() override {
        players_.reset();
        source_.reset();
        sink_.reset();
    }

    /// Starts a player on the test's output.
    pid_t play(const std::string& which) { return players_->play(which, "Page Player " + which, sinkName_); }

    std::optional<platform::PlaybackStream> streamOf(pid_t pid) { return test::SoundPlayers::streamOf(audio_, pid); }

    std::string sinkName_, sourceName_;
    std::unique_ptr<test::LoadedModule> sink_, source_;
    platform::LinuxAudioSystem audio_;
    std::unique_ptr<test::SoundPlayers> players_;
    fs::path recorder_;
};

} // namespace

TEST_F(SoundPageLive, listsThePlayersAndTheRecorderAndReachesTheRealStream) {
    const pid_t a = play("A");
    const pid_t b = play("B");
    const pid_t recorder = players_->start(recorder_, {"--raw", "--device=" + sourceName_});
    ASSERT_TRUE(test::eventually([&] { return streamOf(a) && streamOf(b); }, 20s));

    test::MonitorRig rig;
    // Snapshots with the server's output, so the master card and its input half are on screen.
    rig.make = [&](SampleDetail detail) {
        auto s = test::MonitorRig::defaultSnapshot(detail);
        s.sound = SoundController::read(audio_);
        return s;
    };
    auto services = rig.services();
    services.post = [](std::function<void()> job) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(job), Qt::QueuedConnection);
    };
    services.background = [](std::function<void()> job) { std::thread(std::move(job)).detach(); };
    Monitor monitor(services);
    LiveSnapshot first = rig.make(SampleDetail::full);
    first.date = rig.clock.now();
    monitor.apply(first);
    AppAudioRouter router(*rig.settings, audio_, players_->folder(), players_->folder() / "audio-routes.json");

    test::MessageCollector messages;
    {
        test::ViewRig view([](platform::FakeAppearance& a) { a.setAnimationsEnabled(false); });
        test::ViewHost host(view.engine);
        ASSERT_TRUE(host.load(QStringLiteral("qrc:/qt/qml/Tavrix/UI/SoundPage.qml"),
                              {{"monitor", QVariant::fromValue(&monitor)},
                               {"router", QVariant::fromValue(static_cast<QObject*>(&router))}}));
        host.render(20);
        auto until = [&](const std::function<bool()>& done) {
            auto deadline = std::chrono::steady_clock::now() + 20s;
            while (!done() && std::chrono::steady_clock::now() < deadline) {
                rig.scheduler.advance(0.1);
                test::pump(20);
            }
            return done();
        };
        const QString nameA = QStringLiteral("Page Player A"), nameB = QStringLiteral("Page Player B");

        // Both players are listed, and the input half names the recorder.
        ASSERT_TRUE(until([&] { return rowOf(host.root(), nameA) && rowOf(host.root(), nameB); }));
        QObject* input = host.root()->findChild<QObject*>(QStringLiteral("inputModel"));
        ASSERT_NE(input, nullptr);
        auto inputState = [&] { return input->property("state").toMap(); };
        // The recorder is named by its desktop entry, once (not by its program's name beside it); the players,
        // which only play, are not among the users. Other tests may record from the shared server meanwhile.
        EXPECT_TRUE(until([&] {
            const QString users = inputState().value("users").toString();
            return users.startsWith(QStringLiteral("In use by ")) &&
                   users.count(QStringLiteral("Page Recorder")) == 1 && !users.contains(QStringLiteral("Page Player"));
        })) << inputState().value("users").toString().toStdString();
        // Its stream states "parecord", the program's name: the desktop entry's name goes first. (Another
        // test's own parecord may be listed by that name meanwhile.)
        EXPECT_EQ(MicrophoneReader::appName(recorder, "parecord"), "Page Recorder");
        EXPECT_TRUE(inputState().value("inputs").toStringList().contains(
            QString::fromStdString("Page_Input_" + std::to_string(::getpid()))));

        // Dragging A's slider sets A's own stream, on the server's cubic scale, and leaves B alone.
        QQuickItem* rowA = rowOf(host.root(), nameA);
        drag(host.window(), visibleItem(rowA, "appSlider"), 0.3);
        const QString idA = rowA->property("appId").toString();
        EXPECT_TRUE(until([&] { return std::abs(router.volume(idA) - 0.3) < 0.1; })) << router.volume(idA);
        // The drag's last value may still be on its way when the first near 0.3 is seen: the stream follows the
        // setting as it stands, a gain over the stream at full volume.
        ASSERT_TRUE(until([&] {
            auto s = streamOf(a);
            return s && !s->channels.empty() && std::abs(s->channels.front() - router.volume(idA)) < 0.01;
        })) << "setting "
            << router.volume(idA) << ", stream "
            << (streamOf(a) && !streamOf(a)->channels.empty() ? streamOf(a)->channels.front() : -1.0);
        ASSERT_FALSE(streamOf(b)->channels.empty());
        EXPECT_NEAR(streamOf(b)->channels.front(), 1.0, 0.001);

        // Its mute button mutes A's stream alone, and a second click brings it back.
        click(host.window(), visibleItem(rowA, "appMuteButton"));
        EXPECT_TRUE(until([&] { return streamOf(a)->muted; }));
        EXPECT_FALSE(streamOf(b)->muted);
        EXPECT_TRUE(until([&] { return rowOf(host.root(), nameA)->property("muted").toBool(); }));
        click(host.window(), visibleItem(rowOf(host.root(), nameA), "appMuteButton"));
        EXPECT_TRUE(until([&] { return !streamOf(a)->muted; }));
    }
    router.shutdown();
    Theme::setShared(nullptr);
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
}

TEST(SoundPageStalledServer, theMainThreadNeverWaitsAndThePageSaysTheServerIsNotAnswering) {
    TAVRIX_REQUIRE_SOUND_SERVER();
    // A server of this test's own, since it is stopped for a while.
    test::SoundPlayers players("tavrix-sound-page-stall");
    test::PrivateSoundServer server(players.folder() / "server");
    struct UseServer {
        explicit UseServer(const std::string& address) {
            if (const char* old = std::getenv("PULSE_SERVER")) before = old;
            ::setenv("PULSE_SERVER", address.c_str(), 1);
        }
        ~UseServer() { ::setenv("PULSE_SERVER", before.c_str(), 1); }
        std::string before;
    } useServer(server.address());
    // Each call to the server may wait a second before it gives up: a wait of the main thread on the stopped
    // server would stand out from the delays of a loaded machine.
    platform::AudioServerTiming timing;
    timing.connect = 1s;
    timing.request = 1s;
    platform::LinuxAudioSystem audio(server.address(), timing);
    ASSERT_TRUE(test::eventually([&] { return audio.isReachable(); }, 20s));
    players.add("T", "paplay", "Stall Player");
    const pid_t player = players.play("T", "Stall Player");
    ASSERT_TRUE(test::eventually([&] { return test::SoundPlayers::streamOf(audio, player).has_value(); }, 20s));

    test::MonitorRig rig;
    rig.make = [&](SampleDetail detail) {
        auto s = test::MonitorRig::defaultSnapshot(detail);
        s.sound = SoundController::read(audio);
        return s;
    };
    auto services = rig.services();
    services.post = [](std::function<void()> job) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(job), Qt::QueuedConnection);
    };
    SerialWorker background("tavrix.test"); // stopped before the audio system goes
    services.background = [&](std::function<void()> job) { background.post(std::move(job)); };
    Monitor monitor(services);
    LiveSnapshot first = rig.make(SampleDetail::full);
    first.date = rig.clock.now();
    monitor.apply(first);
    InputHalfModel::useByDefault(&audio, [] { return std::vector<std::string>{}; });
    SoundPageModel::useByDefault(&audio);
    AppAudioRouter router(*rig.settings, audio, players.folder(), players.folder() / "audio-routes.json");
    router.start();

    {
        test::ViewRig view([](platform::FakeAppearance& a) { a.setAnimationsEnabled(false); });
        test::ViewHost host(view.engine);
        ASSERT_TRUE(host.load(QStringLiteral("qrc:/qt/qml/Tavrix/UI/SoundPage.qml"),
                              {{"monitor", QVariant::fromValue(&monitor)},
                               {"router", QVariant::fromValue(static_cast<QObject*>(&router))}}));
        auto* model = host.root()->findChild<SoundPageModel*>(QStringLiteral("soundModel"));
        ASSERT_NE(model, nullptr);
        auto note = [&] { return model->state().value("serverNote").toString(); };
        auto listed = [&] { return !model->apps()->rows().empty(); };

        // The main thread's heartbeat: a 10 ms timer, and the longest gap between two of its ticks.
        QTimer heartbeat;
        heartbeat.setInterval(10);
        auto last = std::chrono::steady_clock::now();
        std::chrono::steady_clock::duration longest{};
        QObject::connect(&heartbeat, &QTimer::timeout, [&] {
            const auto now = std::chrono::steady_clock::now();
            longest = std::max(longest, now - last);
            last = now;
        });
        auto until = [&](const std::function<bool()>& done, std::chrono::seconds within) {
            const auto deadline = std::chrono::steady_clock::now() + within;
            while (!done() && std::chrono::steady_clock::now() < deadline)
                test::pump(10);
            return done();
        };

        // The player is listed and routed at a gain of its own, as the page's slider does.
        ASSERT_TRUE(until(listed, 20s));
        const QString id = qt(model->apps()->rows().front().id);
        model->setAppVolume(id, 0.5);
        ASSERT_TRUE(until([&] { return std::abs(router.volume(id) - 0.5) < 0.001; }, 20s));
        EXPECT_EQ(note(), QString());

        // The app model reads the sound state each second in the background, as the app does.
        QTimer sampler;
        sampler.setInterval(1000);
        QObject::connect(&sampler, &QTimer::timeout, [&] {
            background.post([&] {
                LiveSnapshot next = rig.make(SampleDetail::full);
                QMetaObject::invokeMethod(
                    &monitor,
                    [&monitor, &rig, next]() mutable {
                        next.date = rig.clock.now();
                        monitor.apply(next);
                    },
                    Qt::QueuedConnection);
            });
        });
        sampler.start();
        heartbeat.start();
        last = std::chrono::steady_clock::now();
        const auto stalled = std::chrono::steady_clock::now();
        server.stall();
        model->setAppVolume(id, 0.4); // a control used meanwhile waits on the router's thread, not here
        model->setAppMuted(id, true);
        // The page never goes blank: the rows stay, their controls off, while the note says why.
        bool blank = false;
        std::optional<std::chrono::steady_clock::duration> namedAfter;
        while (std::chrono::steady_clock::now() < stalled + 6s) {
            test::pump(10);
            blank = blank || !listed() || !model->state().value("hasSound").toBool();
            if (!namedAfter && !note().isEmpty()) namedAfter = std::chrono::steady_clock::now() - stalled;
        }
        ASSERT_TRUE(namedAfter);
        // The router asks every 2 s while the page shows and gives up on a call after 1 s: the note follows
        // the first unanswered call within a second.
        EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(*namedAfter).count(), 4000);
        EXPECT_FALSE(blank);
        EXPECT_TRUE(model->state().value("stale").toBool());
        EXPECT_FALSE(model->apps()->rows().front().enabled);
        EXPECT_EQ(note(), QStringLiteral("The sound server isn't answering. Sound controls come back when it does."));
        server.resume();
        EXPECT_TRUE(until([&] { return note().isEmpty() && listed() && model->apps()->rows().front().enabled; }, 30s))
            << note().toStdString();
        heartbeat.stop();
        sampler.stop();
        // A call to the server gives up after a second, so one wait on the stopped server would hold a beat
        // back that long; a sanitized build on a loaded machine delays a beat by much less.
        EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(longest).count(), 600);
        EXPECT_TRUE(until([&] { return router.state().setting(id.toStdString()).muted; }, 20s));
    }
    router.shutdown();
    background.stop();
    InputHalfModel::useByDefault(nullptr, {});
    SoundPageModel::useByDefault(nullptr);
    Theme::setShared(nullptr);
}
