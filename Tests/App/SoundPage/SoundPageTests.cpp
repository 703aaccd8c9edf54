// The Sound page's figures and picker rules, its app rows over the router, and the input half's loop.
// The fake sound server names a member `emit`: it comes before Qt defines that word.
#include "TavrixKit/Audio/AudioTestWorld.hpp"

#include "Audio/AppAudioRouter.hpp"
#include "MonitorRig.hpp"
#include "SoundControls/CompactSoundModel.hpp"
#include "SoundPage/AppSoundRow.hpp"
#include "SoundPage/InputHalfModel.hpp"
#include "SoundPage/SoundPage.hpp"
#include "SoundPage/SoundPageModel.hpp"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::app;

namespace {

AudioOutput output(std::uint32_t id, std::string name) {
    AudioOutput o;
    o.id = id;
    o.name = std::move(name);
    o.uid = "uid" + std::to_string(id);
    return o;
}

AudioApp audioApp(std::string name, bool playing) {
    AudioApp a;
    a.id = "/apps/" + name + ".desktop";
    a.name = std::move(name);
    a.isPlaying = playing;
    return a;
}

/// A router over the fake sound server, with its apps listed.
struct RouterRig : test::AudioTestWorld {
    test::VirtualScheduler scheduler;
    std::unique_ptr<SettingsStore> store = makeMemorySettingsStore();
    AudioRouter::Status status = AudioRouter::Status::granted;
    std::unique_ptr<AppAudioRouter> router;

    AppAudioRouter& make() {
        AudioRouter::Environment env{audio, scheduler, *store};
        env.post = [](std::function<void()> job) { job(); };
        env.permission = [this] { return status; };
        env.requestPermission = [](std::function<void(bool)> done) { done(false); };
        env.lookup = lookup();
        router = std::make_unique<AppAudioRouter>(std::move(env));
        router->pageAppeared();
        return *router;
    }
    const AudioApp& app(const std::string& name) const {
        for (const auto& a : router->rules().apps())
            if (a.name == name) return a;
        throw std::runtime_error(name);
    }
};

} // namespace

TEST(SoundPage, figuresPillsAndPickers) {
    EXPECT_EQ(SoundPage::playingPill({audioApp("A", false)}), "");
    EXPECT_EQ(SoundPage::playingPill({audioApp("A", true), audioApp("B", false)}), "1 app playing");
    EXPECT_EQ(SoundPage::playingPill({audioApp("A", true), audioApp("B", true), audioApp("C", false),
                                      audioApp("D", false), audioApp("E", false)}),
              "2 apps playing");

    SoundSnapshot s;
    EXPECT_EQ(SoundPage::outputIndex(s), -1);
    EXPECT_EQ(SoundPage::outputAccessibleName(s), "Output device: none");
    s.outputs = {output(1, "Speakers"), output(2, "Headphones")};
    s.output = output(2, "Headphones");
    EXPECT_EQ(SoundPage::outputIndex(s), 1);
    s.output = output(7, "HDMI");
    EXPECT_EQ(SoundPage::outputIndex(s), 0);
    EXPECT_EQ(SoundPage::outputAccessibleName(s), "Output device: HDMI");

    struct Case {
        std::optional<double> volume;
        bool muted;
        Figure figure;
    } volumes[] = {{0.4, true, {"Muted", ""}},
                   {std::nullopt, false, {"–", "%"}},
                   {0.5, false, {"50", "%"}},
                   {0.996, false, {"100", "%"}}};
    for (const auto& c : volumes) {
        s.volume = c.volume;
        s.isMuted = c.muted;
        EXPECT_EQ(SoundPage::volumeFigure(s), c.figure);
    }

    EXPECT_EQ(SoundPage::inputFigure(0.42, false), (Figure{"42", "%"}));
    EXPECT_EQ(SoundPage::inputFigure(0.42, true), (Figure{"Muted", ""}));
    EXPECT_EQ(SoundPage::inputFigure(std::nullopt, std::nullopt), (Figure{"–", ""}));
    EXPECT_EQ(SoundPage::inputFigure(0.3, std::nullopt), (Figure{"30", "%"}));
    EXPECT_EQ(SoundPage::inputUsers({}), "");
    EXPECT_EQ(SoundPage::inputUsers({"Recorder", "Call"}), "In use by Recorder, Call");
    EXPECT_EQ(SoundPage::inputIndex({}, 3), -1);
    EXPECT_EQ(SoundPage::inputIndex({output(1, "Mic"), output(3, "Headset")}, 3), 1);
    EXPECT_EQ(SoundPage::inputIndex({output(1, "Mic"), output(3, "Headset")}, 9), 0);
}

TEST(SoundPage, appRowsFollowTheRouter) {
    RouterRig w;
    w.addApp(100, "Player", 1, 10, true);
    w.addApp(101, "Chat", 2, 11, false);
    auto& router = w.make();
    auto row = [&](const std::string& name) { return AppSoundRow::make(w.app(name), router.state(), true); };

    auto player = row("Player");
    EXPECT_EQ(player.status, "Playing");
    EXPECT_TRUE(player.playing);
    EXPECT_EQ(player.level, "100%");
    EXPECT_EQ(player.outputIndex, 0);
    EXPECT_TRUE(player.enabled);
    EXPECT_EQ(row("Chat").status, "Silent");
    EXPECT_FALSE(row("Chat").silent); // not playing is not silent: its speaker is not crossed out
    EXPECT_FALSE(AppSoundRow::make(w.app("Chat"), router.state(), false).enabled);

    // Volume 0, not muted: reads "Muted" and looks silent.
    router.rules().setVolume(0, w.app("Player"));
    player = row("Player");
    EXPECT_EQ(player.level, "Muted");
    EXPECT_TRUE(player.silent);
    EXPECT_FALSE(player.muted);
    router.rules().setVolume(0.004, w.app("Player"));
    EXPECT_EQ(row("Player").level, "0%");
    router.rules().setVolume(0.7, w.app("Player"));
    router.rules().setMuted(true, w.app("Player"));
    player = row("Player");
    EXPECT_EQ(player.slider, 0);
    EXPECT_EQ(player.level, "Muted");

    // A chosen output shows while it is present; an unplugged one shows "Default output".
    router.rules().setOutput("headphones", w.app("Player"));
    EXPECT_EQ(row("Player").outputIndex, 2);
    router.rules().setOutput("usb", w.app("Player"));
    EXPECT_EQ(row("Player").outputIndex, 0);
}

TEST(SoundPage, modelSendsRowChangesToTheRouter) {
    RouterRig w;
    w.addApp(100, "Player", 1, 10, true);
    auto& router = w.make();
    test::MonitorRig rig;
    Monitor& monitor = rig.build();
    SoundPageModel model;
    model.setMonitor(&monitor);
    model.setRouterObject(&router);
    const QString id = QString::fromStdString(test::AudioTestWorld::id("Player"));
    ASSERT_EQ(model.apps()->rowCount(), 1);

    model.setAppMuted(id, true);
    EXPECT_TRUE(model.apps()->rows()[0].muted);
    model.setAppVolume(id, 0.4); // dragging a muted app's slider unmutes it
    EXPECT_FALSE(model.apps()->rows()[0].muted);
    EXPECT_EQ(model.apps()->rows()[0].level, "40%");
    model.setAppVolume(id, 1.7);
    EXPECT_EQ(router.rules().volume(w.app("Player")), 1.0);
    model.setAppOutput(id, 2);
    EXPECT_EQ(router.rules().setting(w.app("Player")).outputUID, "headphones");
    model.setAppOutput(id, 0);
    EXPECT_FALSE(router.rules().setting(w.app("Player")).outputUID);
    model.setAppOutput(id, 9); // no such entry: nothing happens
    EXPECT_FALSE(router.rules().setting(w.app("Player")).outputUID);
}

TEST(SoundPage, aServerThatDoesNotAnswerIsSaidInPlainWordsAndItsLastRowsStayUntilItIsBack) {
    RouterRig w;
    w.addApp(100, "Player", 1, 10, true);
    auto& router = w.make();
    test::MonitorRig rig;
    Monitor& monitor = rig.build();
    SoundPageModel page;
    page.setMonitor(&monitor);
    page.setRouterObject(&router);
    CompactSoundModel panel;
    panel.setMonitor(&monitor);
    panel.setRouterObject(&router);
    const QString said = "The sound server isn't answering. Sound controls come back when it does.";

    for (bool answering : {false, true, false, true}) {
        w.audio.reachable = answering;
        router.refresh(true);
        EXPECT_EQ(router.serverAnswering(), answering);
        EXPECT_EQ(page.state().value("serverNote").toString(), answering ? QString() : said);
        EXPECT_EQ(page.state().value("stale").toBool(), !answering);
        EXPECT_EQ(panel.serverNote(), answering ? QString() : said);
        // The row the server gave last stays, its controls off, until the server answers again.
        ASSERT_EQ(page.apps()->rowCount(), 1);
        EXPECT_EQ(page.apps()->rows()[0].name, "Player");
        EXPECT_EQ(page.apps()->rows()[0].enabled, answering);
    }
}

TEST(SoundPage, withoutASoundServerEveryViewSaysSoPlainlyAndComesBackWhenOneStarts) {
    // No server at all: the router never reached one and the app model's reading found none.
    RouterRig w;
    w.addApp(100, "Player", 1, 10, true);
    w.audio.reachable = false;
    auto& router = w.make();
    std::optional<SoundSnapshot> sound;
    test::MonitorRig rig;
    rig.make = [&](SampleDetail detail) {
        auto s = test::MonitorRig::defaultSnapshot(detail);
        s.sound = sound;
        return s;
    };
    Monitor& monitor = rig.build();
    monitor.start();
    monitor.viewAppeared(Monitor::compact);
    SoundPageModel page;
    page.setMonitor(&monitor);
    page.setRouterObject(&router);
    CompactSoundModel panel;
    panel.setMonitor(&monitor);
    panel.setRouterObject(&router);
    const QString missing = "No sound server is running. Sound controls appear when one starts.";
    EXPECT_EQ(page.state().value("serverNote").toString(), missing);
    EXPECT_FALSE(page.state().value("hasSound").toBool());
    EXPECT_EQ(page.apps()->rowCount(), 0);
    EXPECT_EQ(panel.serverNote(), missing);
    EXPECT_FALSE(panel.hasSound());

    // One starts: every view comes back by itself.
    w.audio.reachable = true;
    sound = SoundSnapshot{};
    sound->volume = 0.5;
    sound->outputs = {output(1, "Speakers")};
    sound->output = sound->outputs.front();
    rig.advance(2);
    router.refresh(true);
    EXPECT_EQ(page.state().value("serverNote").toString(), QString());
    EXPECT_EQ(panel.serverNote(), QString());
    EXPECT_EQ(page.apps()->rowCount(), 1);

    // The app model's reading finds it gone before the router does: the note says so at once, the output
    // stays as it was last read.
    sound.reset();
    rig.advance(2);
    const QString quiet = "The sound server isn't answering. Sound controls come back when it does.";
    EXPECT_EQ(page.state().value("serverNote").toString(), quiet);
    EXPECT_EQ(panel.serverNote(), quiet);
    EXPECT_TRUE(page.state().value("hasSound").toBool());
    EXPECT_TRUE(page.state().value("stale").toBool());
}

TEST(SoundPage, compactPanelSpeaksOnlyWhenTheSoundChanged) {
    std::optional<SoundSnapshot> sound = SoundSnapshot{};
    sound->volume = 0.5;
    sound->outputs = {output(1, "Speakers")};
    sound->output = sound->outputs.front();
    test::MonitorRig rig;
    rig.make = [&](SampleDetail detail) {
        auto s = test::MonitorRig::defaultSnapshot(detail);
        s.sound = sound;
        return s;
    };
    Monitor& monitor = rig.build();
    monitor.start();
    monitor.viewAppeared(Monitor::compact); // a turn a second
    CompactSoundModel panel;
    QSignalSpy changed(&panel, &CompactSoundModel::changed);
    panel.setMonitor(&monitor);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(panel.figure(), "50%");

    // Turns that bring the same figures leave the panel's bindings alone; each change is told once.
    rig.advance(5);
    EXPECT_EQ(changed.count(), 1);
    sound->volume = 0.25;
    rig.advance(1);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(panel.figure(), "25%");
    sound->isMuted = true;
    rig.advance(1);
    EXPECT_EQ(changed.count(), 3);
    EXPECT_TRUE(panel.muted());
    sound.reset();
    rig.advance(1);
    EXPECT_EQ(changed.count(), 4);
    EXPECT_FALSE(panel.hasSound());
    rig.advance(3);
    EXPECT_EQ(changed.count(), 4);

    // Shown again after a rest, it speaks at once, so what it shows is the sound of now.
    panel.setActive(false);
    sound = SoundSnapshot{};
    sound->volume = 0.75;
    rig.advance(1);
    EXPECT_EQ(changed.count(), 4);
    panel.setActive(true);
    EXPECT_GT(changed.count(), 4);
    EXPECT_EQ(panel.figure(), "75%");
}

TEST(SoundPage, aChosenOutputShowsAtOnceAndThenFollowsTheServersChangeEvents) {
    test::FakeAudioSystem audio;
    audio.outputs = {test::FakeAudioSystem::device(1, "Speakers", "speakers"),
                     test::FakeAudioSystem::device(2, "Headphones", "headphones")};
    audio.defaultOutput = 1;
    audio.slowDefaults = true; // a read right after the write still gives the old default
    test::MonitorRig rig;
    rig.make = [&](SampleDetail detail) {
        auto s = test::MonitorRig::defaultSnapshot(detail);
        s.sound = SoundController::read(audio);
        return s;
    };
    auto services = rig.services();
    services.readSound = [&] { return SoundController::read(audio); };
    services.setOutput = [&](const AudioOutput& o) { SoundController::setOutput(o, audio); };
    Monitor monitor(services);
    monitor.start();
    ASSERT_TRUE(monitor.snapshot() && monitor.snapshot()->sound);
    SoundPageModel model;
    model.setAudioSystem(&audio);
    model.setMonitor(&monitor);
    auto shown = [&] { return model.state().value("outputIndex").toInt(); };
    EXPECT_EQ(shown(), 0);

    // The page's picker: shown at once, not replaced by the stale read.
    model.chooseOutput(1);
    EXPECT_EQ(audio.requestedDefault, 2u);
    EXPECT_EQ(shown(), 1);
    EXPECT_EQ(model.state().value("outputAccessible").toString(), "Output device: Headphones");
    // The server's change event brings its word, whichever way it went.
    audio.defaultOutput = 2;
    monitor.audioDevicesChanged();
    EXPECT_EQ(shown(), 1);
    audio.defaultOutput = 1;
    monitor.audioDevicesChanged();
    EXPECT_EQ(shown(), 0);

    // The panels' picker (through the app model) does the same.
    audio.requestedDefault.reset();
    monitor.setOutput(2);
    EXPECT_EQ(audio.requestedDefault, 2u);
    EXPECT_EQ(shown(), 1);

    model.chooseOutput(5); // gone meanwhile: nothing happens
    monitor.setOutput(9);
    EXPECT_EQ(audio.requestedDefault, 2u);
    EXPECT_EQ(shown(), 1);
}

TEST(SoundPage, inputHalfReadsAtOnceAfterEachListingAndOnADeviceChange) {
    test::FakeAudioSystem audio;
    audio.inputs = {test::FakeAudioSystem::device(5, "Microphone", "microphone"),
                    test::FakeAudioSystem::device(6, "Headset", "headset")};
    audio.inputs[0].channels = {0.42, 0.42};
    audio.defaultInput = 5;
    test::MonitorRig rig;
    Monitor& monitor = rig.build();
    InputHalfModel model;
    model.setAudioSystem(&audio);
    int listings = 0;
    model.setListing([&] {
        ++listings;
        return std::vector<std::string>{"Recorder"};
    });
    model.setMonitor(&monitor);
    EXPECT_EQ(listings, 0); // not on screen
    model.setActive(true);
    EXPECT_EQ(listings, 1);
    EXPECT_EQ(model.state().value("figureValue").toString(), "42");
    EXPECT_EQ(model.state().value("users").toString(), "In use by Recorder");
    rig.advance(2.9);
    EXPECT_EQ(listings, 1);
    rig.advance(0.1);
    EXPECT_EQ(listings, 2);

    // Muting shows "Muted" while the level stays; raising the level of a muted input unmutes it, 0 does not.
    model.setMuted(true);
    EXPECT_EQ(model.state().value("figureValue").toString(), "Muted");
    EXPECT_DOUBLE_EQ(model.state().value("level").toDouble(), 0.42);
    model.setLevel(0);
    EXPECT_TRUE(model.state().value("muted").toBool());
    model.setLevel(0.3);
    EXPECT_FALSE(model.state().value("muted").toBool());
    EXPECT_EQ(model.state().value("figureValue").toString(), "30");

    // A new default input reported by the app model is read at once.
    audio.defaultInput = 6;
    monitor.audioDevicesChanged();
    EXPECT_EQ(listings, 3);
    EXPECT_EQ(model.state().value("inputIndex").toInt(), 1);
    rig.advance(3);
    EXPECT_EQ(listings, 4); // one loop, not two

    model.chooseInput(0);
    EXPECT_EQ(audio.defaultInput, 5u);
    EXPECT_EQ(model.state().value("inputIndex").toInt(), 0);

    model.setActive(false);
    rig.advance(30);
    EXPECT_EQ(listings, 4);
}

TEST(SoundPage, inputHalfDropsAListingOfAnOlderLoop) {
    test::FakeAudioSystem audio;
    audio.inputs = {test::FakeAudioSystem::device(5, "Microphone", "microphone")};
    audio.defaultInput = 5;
    test::MonitorRig rig;
    std::vector<std::function<void()>> held;
    auto services = rig.services();
    services.background = [&](std::function<void()> job) { held.push_back(std::move(job)); };
    Monitor monitor(services);
    InputHalfModel model;
    model.setAudioSystem(&audio);
    std::vector<std::string> next{"Old"};
    model.setListing([&] { return next; });
    model.setMonitor(&monitor);
    model.setActive(true);
    monitor.audioDevicesChanged(); // a second loop starts while the first listing runs
    ASSERT_EQ(held.size(), 2u);
    next = {"New"};
    held[1]();
    next = {"Old"};
    held[0]();
    EXPECT_EQ(model.state().value("users").toString(), "In use by New");
}

TEST(SoundPage, inputHalfWithoutDevices) {
    test::FakeAudioSystem audio;
    test::MonitorRig rig;
    Monitor& monitor = rig.build();
    InputHalfModel model;
    model.setAudioSystem(&audio);
    model.setListing([] { return std::vector<std::string>{}; });
    model.setMonitor(&monitor);
    model.setActive(true);
    EXPECT_EQ(model.state().value("inputIndex").toInt(), -1);
    EXPECT_EQ(model.state().value("figureValue").toString(), "–");
    // No sentence: the level control stays, with no value, its mute button disabled.
    EXPECT_FALSE(model.state().value("showSentence").toBool());
    EXPECT_FALSE(model.state().value("hasLevel").toBool());
    EXPECT_FALSE(model.state().value("canMute").toBool());
    // A default input whose level can't be read shows the sentence instead of the control.
    audio.inputs = {test::FakeAudioSystem::device(5, "Line in", "line")};
    audio.inputs[0].channels.clear();
    audio.inputs[0].muted.reset();
    audio.defaultInput = 5;
    model.read();
    EXPECT_TRUE(model.state().value("showSentence").toBool());
    EXPECT_EQ(model.state().value("sentence").toString(),
              "This microphone’s level can’t be changed from the computer.");
    EXPECT_EQ(model.state().value("users").toString(), "");
}
