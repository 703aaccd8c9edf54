// The sound controls on the test sound server (scripts/test), driven through their real views: the dropdown's
// sound card and Sound tab, and the main window's Sound page. The master sliders set the default output's
// volume with the figure following the thumb, the mute buttons mute it, the pickers move the default output
// between "speakers" and "headphones", and an app row's slider sets that app's stream alone. The test puts the
// server's default output, volumes and mute states back as they were.
#include "Audio/AppAudioRouter.hpp"
#include "Dropdown/DropdownModel.hpp"
#include "Dropdown/UiDriver.hpp"
#include "MonitorRig.hpp"
#include "QmlHarness.hpp"
#include "QmlSetup.hpp"
#include "SoundPlayers.hpp"
#include "Support/FakeAppearance.hpp"
#include "Support/SoundServerTestSupport.hpp"
#include "TavrixKit/Audio/SoundController.hpp"
#include "TavrixKit/Platform/Linux/LinuxAudioSystem.hpp"
#include "TavrixKit/Support/SerialWorker.hpp"
#include "Theme.hpp"
#include "Waiting.hpp"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <regex>
#include <sstream>

using namespace tavrix;
using namespace tavrix::app;
using namespace std::chrono_literals;

namespace {

const char* const kOutputs[] = {"speakers", "headphones"};

bool hasSink(const std::string& name) {
    std::istringstream lines(test::commandOutput("pactl list short sinks"));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string index, sink;
        if (fields >> index >> sink && sink == name) return true;
    }
    return false;
}

std::string defaultSink() {
    return test::commandOutput("pactl get-default-sink");
}

/// An output's raw channel volumes, as `pactl set-sink-volume` takes them back ("65536 65536").
std::string rawVolumes(const std::string& sink) {
    const std::string text = test::commandOutput("pactl get-sink-volume " + sink);
    static const std::regex channel(R"(:\s*(\d+)\s*/)");
    std::string out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), channel); it != std::sregex_iterator(); ++it)
        out += (out.empty() ? "" : " ") + (*it)[1].str();
    return out;
}

/// An output's level (its first channel), as the server reports it.
double sinkLevel(const std::string& sink) {
    const std::string raw = rawVolumes(sink);
    return raw.empty() ? -1 : std::stod(raw) / 65536.0;
}

std::string muteState(const std::string& sink) {
    return test::commandOutput("pactl get-sink-mute " + sink).find("yes") != std::string::npos ? "1" : "0";
}

/// The first visible item called `name` under `root`.
QQuickItem* shown(QQuickItem* root, const QString& name) {
    const auto found = test::findItems(root, [&](QQuickItem* i) { return i->objectName() == name && i->isVisible(); });
    return found.isEmpty() ? nullptr : found.front();
}

/// The first visible item under `root` that inherits `type`.
QQuickItem* shownOfType(QQuickItem* root, const char* type) {
    const auto found = test::findItems(root, [&](QQuickItem* i) { return i->inherits(type) && i->isVisible(); });
    return found.isEmpty() ? nullptr : found.front();
}

void mouse(QQuickWindow* window, QEvent::Type type, QPointF p, Qt::MouseButtons buttons) {
    QMouseEvent event(type, p, window->mapToGlobal(p), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &event);
}

QPointF along(QQuickItem* item, double fx) {
    return item->mapToScene(QPointF(item->width() * fx, item->height() / 2));
}

/// Presses `slider` at `from` of its width, drags it to `to` in eight steps and lets go; `during` runs after
/// the press and after every step, while the button is down.
void drag(QQuickWindow* window, QQuickItem* item, double from, double to, const std::function<void()>& during) {
    ASSERT_NE(item, nullptr);
    QPointer<QQuickItem> slider(item);
    mouse(window, QEvent::MouseButtonPress, along(slider, from), Qt::LeftButton);
    test::pump(5);
    for (int step = 0; step <= 8; ++step) {
        // A view that rebuilds the row under the pointer ends the user's drag.
        ASSERT_TRUE(slider) << "the slider went away during the drag";
        ASSERT_TRUE(slider->property("pressed").toBool()) << "the slider let go during the drag";
        during();
        if (step == 8) break;
        mouse(window, QEvent::MouseMove, along(slider, from + (to - from) * (step + 1) / 8), Qt::LeftButton);
        test::pump(5);
    }
    mouse(window, QEvent::MouseButtonRelease, along(slider, to), Qt::NoButton);
    test::pump(20);
}

/// The percent a figure shows for a level.
std::string percent(double level) {
    return QString::asprintf("%.0f", level * 100).toStdString();
}

std::string textOf(QQuickItem* item, const char* property = "text") {
    return item->property(property).toString().toStdString();
}

class DropdownSoundLive : public ::testing::Test {
protected:
    void SetUp() override {
        TAVRIX_REQUIRE_SOUND_SERVER();
        // The test server has both outputs; another server gets them for the test.
        for (const char* name : kOutputs)
            if (!hasSink(name)) {
                std::string description = name;
                description[0] = static_cast<char>(std::toupper(description[0]));
                modules_.push_back(
                    std::make_unique<test::LoadedModule>(std::string("module-null-sink sink_name=") + name +
                                                         " sink_properties=device.description=" + description));
            }
        ASSERT_TRUE(test::waitUntil([] { return hasSink("speakers") && hasSink("headphones"); }, 5s));
        saved_.emplace();
        saved_->defaultSink = defaultSink();
        for (const char* name : kOutputs)
            saved_->outputs[name] = {rawVolumes(name), muteState(name)};
        // A known start: "speakers" is the default, both outputs at half volume and sounding.
        for (const char* name : kOutputs) {
            test::commandOutput(std::string("pactl set-sink-volume ") + name + " 50%");
            test::commandOutput(std::string("pactl set-sink-mute ") + name + " 0");
        }
        test::commandOutput("pactl set-default-sink speakers");
        ASSERT_EQ(defaultSink(), "speakers");

        players_ = std::make_unique<test::SoundPlayers>("tavrix-dropdown-sound-live");
        worker_ = std::make_unique<SerialWorker>();
        appearance_.setAnimationsEnabled(false);
        Theme::setShared(&theme_);
        DropdownModel::setSharedStore(rig_.settings.get());
        // Samples and writes reach the server as in the app: reads where the sampler runs, writes on a worker,
        // their answers posted back to this thread.
        rig_.make = [this](SampleDetail detail) {
            auto s = test::MonitorRig::defaultSnapshot(detail);
            s.sound = SoundController::read(audio_);
            return s;
        };
        auto services = rig_.services();
        services.post = [](std::function<void()> job) {
            QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(job), Qt::QueuedConnection);
        };
        services.background = [worker = worker_.get()](std::function<void()> job) { worker->post(std::move(job)); };
        services.readSound = [this] { return SoundController::read(audio_); };
        services.setVolume = [this](double v) { SoundController::setVolume(v, audio_); };
        services.setMuted = [this](bool m) { SoundController::setMuted(m, audio_); };
        services.setOutput = [this](const AudioOutput& o) { SoundController::setOutput(o, audio_); };
        monitor_ = std::make_unique<Monitor>(services);
        LiveSnapshot first = rig_.make(SampleDetail::full);
        first.date = rig_.clock.now();
        monitor_->apply(first);
        monitor_->viewAppeared(Monitor::compact);
        router_ = std::make_unique<AppAudioRouter>(*rig_.settings, audio_, players_->folder(),
                                                   players_->folder() / "audio-routes.json");
        // The output picked in a panel shows once the server reports it, as the app wires it.
        QObject::connect(router_.get(), &AppAudioRouter::devicesChanged, monitor_.get(), &Monitor::audioDevicesChanged);
    }

    void TearDown() override {
        if (router_) router_->shutdown();
        router_.reset();
        if (worker_) worker_->stop(); // the writes still queued reach the server before it is put back
        monitor_.reset();
        players_.reset();
        DropdownModel::setSharedStore(nullptr);
        Theme::setShared(nullptr);
        if (saved_) {
            for (const auto& [name, state] : saved_->outputs) {
                if (!state.volumes.empty()) test::commandOutput("pactl set-sink-volume " + name + " " + state.volumes);
                test::commandOutput("pactl set-sink-mute " + name + " " + state.muted);
            }
            if (!saved_->defaultSink.empty()) test::commandOutput("pactl set-default-sink " + saved_->defaultSink);
            EXPECT_EQ(defaultSink(), saved_->defaultSink);
        }
        modules_.clear();
    }

    /// The default output as the sound server tells it now.
    SoundSnapshot server() {
        auto sound = SoundController::read(audio_);
        return sound ? *sound : SoundSnapshot{};
    }

    /// Runs this thread's events and the virtual clock (the router's and the monitor's loops) until `done`.
    bool until(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
        return test::pumpUntil(
            [&] {
                rig_.scheduler.advance(0.1);
                return done();
            },
            limit);
    }

    /// Opens `picker` with a click and clicks the menu item `isChoice` picks (`name` for the message).
    void choose(test::ViewHost& host, QQuickItem* picker, const std::function<bool(QQuickItem*)>& isChoice,
                const char* name) {
        ASSERT_NE(picker, nullptr);
        test::click(host.window(), picker);
        QQuickItem* choice = nullptr;
        ASSERT_TRUE(test::pumpUntil(
            [&] {
                const auto found = test::findItems(host.window()->contentItem(),
                                                   [&](QQuickItem* i) { return i->isVisible() && isChoice(i); });
                choice = found.isEmpty() ? nullptr : found.front();
                return choice != nullptr;
            },
            2s))
            << "no menu item " << name;
        test::click(host.window(), choice);
    }

    /// The dropdown on the live monitor and router, tall enough for every page.
    bool loadDropdown(test::ViewHost& host) {
        return host.load(QStringLiteral("qrc:/qt/qml/Tavrix/UI/DropdownView.qml"),
                         {{"monitor", QVariant::fromValue(monitor_.get())},
                          {"router", QVariant::fromValue(static_cast<QObject*>(router_.get()))},
                          {"maximumHeight", 4000}});
    }

    struct OutputState {
        std::string volumes, muted;
    };
    struct Saved {
        std::string defaultSink;
        std::map<std::string, OutputState> outputs;
    };

    std::vector<std::unique_ptr<test::LoadedModule>> modules_;
    std::optional<Saved> saved_;
    platform::LinuxAudioSystem audio_;
    std::unique_ptr<test::SoundPlayers> players_;
    platform::FakeAppearance appearance_;
    Theme theme_{&appearance_};
    test::MonitorRig rig_;
    std::unique_ptr<SerialWorker> worker_;
    std::unique_ptr<Monitor> monitor_;
    std::unique_ptr<AppAudioRouter> router_;
};

/// A menu item of the dropdown's output menus.
std::function<bool(QQuickItem*)> dropdownChoice(const QString& name) {
    return [name](QQuickItem* i) { return i->objectName() == QStringLiteral("choice:") + name; };
}

} // namespace

TEST_F(DropdownSoundLive, theOverviewsCardAndRowSetTheVolumeTheMuteAndTheOutput) {
    test::MessageCollector messages;
    struct Style {
        const char* style;
        const char* prefix; // of the controls' names
        double from, to;
    };
    for (const Style& c : {Style{"cards", "card", 0.9, 0.25}, Style{"list", "row", 0.2, 0.65}}) {
        SCOPED_TRACE(c.style);
        rig_.settings->set("dropdownStyle", std::string(c.style));
        QQmlEngine engine;
        prepareEngine(engine);
        test::ViewHost host(engine);
        ASSERT_TRUE(loadDropdown(host));
        host.render(20);
        const QString prefix = QLatin1String(c.prefix);
        QQuickItem* slider = shown(host.root(), prefix + "Volume");
        QQuickItem* figure = shown(host.root(), prefix + "Figure");
        ASSERT_TRUE(slider && figure);
        const double start = server().volume.value_or(-1);
        EXPECT_EQ(textOf(figure), percent(start));

        // The figure follows the thumb through the drag; the server ends at the thumb's level.
        drag(host.window(), slider, c.from, c.to,
             [&] { EXPECT_EQ(textOf(figure), percent(slider->property("value").toDouble())); });
        const double set = slider->property("value").toDouble();
        EXPECT_NEAR(set, c.to, 0.05);
        EXPECT_TRUE(until([&] { return server().volume && std::abs(*server().volume - set) < 0.01; }))
            << server().volume.value_or(-1);
        EXPECT_EQ(textOf(figure), percent(set));

        // The mute button mutes the output and a second click brings it back.
        test::click(host.window(), shown(host.root(), prefix + "Mute"));
        EXPECT_TRUE(until([&] { return server().isMuted; }));
        EXPECT_EQ(textOf(figure), "Muted");
        test::click(host.window(), shown(host.root(), prefix + "Mute"));
        EXPECT_TRUE(until([&] { return !server().isMuted; }));

        // The card's picker moves the default output there and back.
        if (prefix == "card")
            for (const char* name : {"Headphones", "Speakers"}) {
                choose(host, shown(host.root(), "cardOutput"), dropdownChoice(name), name);
                const std::string sink = QString(name).toLower().toStdString();
                EXPECT_TRUE(until([&] { return defaultSink() == sink; })) << defaultSink();
                EXPECT_TRUE(until([&] {
                    QQuickItem* picker = shown(host.root(), "cardOutput");
                    return picker && picker->property("label").toString() == name;
                }));
            }
        // None of it opened the Sound page.
        EXPECT_EQ(rig_.settings->text("dropdownTab", "overview"), "overview");
    }
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
}

TEST_F(DropdownSoundLive, theSoundTabSetsTheOutputAndOneAppsStreamAlone) {
    players_->add("A", "paplay", "Dropdown Player A");
    players_->add("B", "paplay", "Dropdown Player B");
    const pid_t a = players_->play("A", "Dropdown Player A");
    const pid_t b = players_->play("B", "Dropdown Player B");
    auto stream = [&](pid_t pid) { return test::SoundPlayers::streamOf(audio_, pid); };
    ASSERT_TRUE(test::waitUntil([&] { return stream(a) && stream(b); }, 5s));
    rig_.settings->set("dropdownTab", "sound");

    test::MessageCollector messages;
    {
        QQmlEngine engine;
        prepareEngine(engine);
        test::ViewHost host(engine);
        ASSERT_TRUE(loadDropdown(host));
        host.render(20);
        QQuickItem* slider = shown(host.root(), "masterVolume");
        QQuickItem* figure = shown(host.root(), "masterFigure");
        ASSERT_TRUE(slider && figure);
        EXPECT_EQ(textOf(figure), "50%");

        // The master slider: the figure follows the thumb, the server ends at the thumb's level.
        drag(host.window(), slider, 0.2, 0.7,
             [&] { EXPECT_EQ(textOf(figure), percent(slider->property("value").toDouble()) + "%"); });
        const double set = slider->property("value").toDouble();
        EXPECT_NEAR(set, 0.7, 0.05);
        EXPECT_TRUE(until([&] { return server().volume && std::abs(*server().volume - set) < 0.01; }));
        test::click(host.window(), shown(host.root(), "masterMute"));
        EXPECT_TRUE(until([&] { return server().isMuted; }));
        EXPECT_EQ(textOf(figure), "Muted");
        test::click(host.window(), shown(host.root(), "masterMute"));
        EXPECT_TRUE(until([&] { return !server().isMuted; }));
        choose(host, shown(host.root(), "masterOutput"), dropdownChoice("Headphones"), "Headphones");
        EXPECT_TRUE(until([&] { return defaultSink() == "headphones"; })) << defaultSink();

        // A's row slider sets A's own stream, on the server's cubic scale, and leaves B at full volume.
        const QString idA = QString::fromStdString((players_->folder() / "data/applications/sound-A.desktop").string());
        const QString rowName = QStringLiteral("soundApp:") + idA;
        ASSERT_TRUE(until([&] {
            QQuickItem* row = shown(host.root(), rowName);
            QQuickItem* rowSlider = row ? shownOfType(row, "QQuickSlider") : nullptr;
            return rowSlider && rowSlider->isEnabled();
        })) << "no row for player A";
        drag(host.window(), shownOfType(shown(host.root(), rowName), "QQuickSlider"), 0.9, 0.3, [] {});
        EXPECT_TRUE(until([&] { return std::abs(router_->volume(idA) - 0.3) < 0.1; })) << router_->volume(idA);
        // The drag's last move may still be on its way when the app first comes near 0.3: the stream is held to
        // the app's volume as it stands at each look, which ends at the thumb's last place.
        EXPECT_TRUE(until([&] {
            auto s = stream(a);
            return s && !s->channels.empty() &&
                   std::abs(s->channels.front() - router_->volume(idA)) < 0.01; // a gain over the stream at full volume
        })) << "A's stream at "
            << (stream(a) && !stream(a)->channels.empty() ? stream(a)->channels.front() : -1) << ", its app at "
            << router_->volume(idA);
        EXPECT_NEAR(router_->volume(idA), 0.3, 0.1);
        ASSERT_TRUE(stream(b) && !stream(b)->channels.empty());
        EXPECT_NEAR(stream(b)->channels.front(), 1.0, 0.001);
        EXPECT_NEAR(sinkLevel("speakers"), set, 0.01); // the outputs' own volumes stay
        EXPECT_NEAR(sinkLevel("headphones"), 0.5, 0.01);
    }
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
}

TEST_F(DropdownSoundLive, theSoundPageSetsTheVolumeTheMuteAndTheOutput) {
    test::MessageCollector messages;
    {
        QQmlEngine engine;
        prepareEngine(engine);
        test::ViewHost host(engine);
        ASSERT_TRUE(host.load(QStringLiteral("qrc:/qt/qml/Tavrix/UI/SoundPage.qml"),
                              {{"monitor", QVariant::fromValue(monitor_.get())},
                               {"router", QVariant::fromValue(static_cast<QObject*>(router_.get()))}}));
        host.render(20);
        QQuickItem* level = shown(host.root(), "outputLevel");
        ASSERT_NE(level, nullptr);
        QQuickItem* slider = shown(level, "levelSlider");
        QQuickItem* figure = shown(host.root(), "volumeFigure");
        ASSERT_TRUE(slider && figure);
        EXPECT_EQ(textOf(figure, "value"), "50");

        drag(host.window(), slider, 0.8, 0.4,
             [&] { EXPECT_EQ(textOf(figure, "value"), percent(slider->property("value").toDouble())); });
        const double set = slider->property("value").toDouble();
        EXPECT_NEAR(set, 0.4, 0.05);
        EXPECT_TRUE(until([&] { return server().volume && std::abs(*server().volume - set) < 0.01; }));
        test::click(host.window(), shown(level, "muteButton"));
        EXPECT_TRUE(until([&] { return server().isMuted; }));
        EXPECT_EQ(textOf(figure, "value"), "Muted");
        test::click(host.window(), shown(level, "muteButton"));
        EXPECT_TRUE(until([&] { return !server().isMuted; }));

        for (const char* name : {"Headphones", "Speakers"}) {
            choose(
                host, shown(host.root(), "outputPicker"),
                [name](QQuickItem* i) {
                    return i->inherits("QQuickItemDelegate") && i->property("modelData").toString() == name;
                },
                name);
            const std::string sink = QString(name).toLower().toStdString();
            EXPECT_TRUE(until([&] { return defaultSink() == sink; })) << defaultSink();
            EXPECT_TRUE(until([&] {
                QQuickItem* picker = shown(host.root(), "outputPicker");
                return picker && picker->property("displayText").toString() == name;
            }));
        }
    }
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('\n').toStdString();
}
