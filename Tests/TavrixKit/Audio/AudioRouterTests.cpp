/*
 * Checks the router that gives each app its own volume, mute and output, decides which apps need a
 * route and tells which are playing. RouterWorld joins a router to a fake audio system, a virtual
 * clock, a settings store in memory and a permission that tests can change. Most tests first show
 * the page or ask for now playing, because an idle router lists no apps; they then change a
 * setting, refresh or advance the clock, and read back states, streams and stored values. Growth
 * in the number of meters opened reveals that a route was built anew.
 */
#include "AudioTestWorld.hpp"
#include "Support/VirtualScheduler.hpp"
#include "TavrixKit/Audio/AudioRouter.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

using namespace tavrix;
using test::AudioTestWorld;
using State = AudioRouter::RoutingState;
using Status = AudioRouter::Status;

namespace {

// The router is declared last and so destroyed first, while the scheduler, the store and the audio
// system it refers to still exist. Set unreadable before make(), which passes its value on; status
// can change at any time, because the permission callback reads it on each call.
struct RouterWorld : AudioTestWorld {
    test::VirtualScheduler scheduler;
    std::unique_ptr<SettingsStore> store = makeMemorySettingsStore();
    Status status = Status::granted;
    int permissionReads = 0;
    std::vector<std::string> logs;
    std::optional<std::filesystem::path> unreadable;
    std::unique_ptr<AudioRouter> router;

    AudioRouter& make() {
        AudioRouter::Environment env{audio, scheduler, *store};
        env.permission = [this] {
            ++permissionReads;
            return status;
        };
        // Declines every request at once, without waiting for the scheduler.
        env.requestPermission = [](std::function<void(bool)> done) { done(false); };
        env.lookup = lookup();
        env.unreadableFile = unreadable;
        env.log = [this](const std::string& line) { logs.push_back(line); };
        router = std::make_unique<AudioRouter>(std::move(env));
        return *router;
    }

    // Finds an app by name in the router's own list, so the router must have scanned before. An
    // unknown name fails the test but still returns an empty app, and the test runs on.
    AudioApp app(const std::string& name) const {
        for (const auto& a : router->apps())
            if (a.name == name) return a;
        ADD_FAILURE() << name << " not listed";
        return {};
    }
    State state(const std::string& name) const { return router->routingState(id(name)); }
    // Counts closed meters too, unlike openMeters(), so a route that is taken down and built again
    // shows up as growth.
    std::size_t metersOpened() const { return audio.meters.size(); }
};

} // namespace

TEST(AudioRouter, staysIdleWithoutSettingsTapsOrAView) {
    RouterWorld w;
    w.addApp(100, "A", 1, 10);
    auto& router = w.make();
    router.refresh(true);
    EXPECT_TRUE(router.apps().empty());
    // Even a forced refresh must not read the streams as long as nobody needs the answer.
    EXPECT_EQ(w.audio.streamReads, 0);
}

// A route is needed when the volume is below full, the app is muted or an output was chosen, even
// one that is not connected, and only with permission. A volume of 1.7 counts as full and needs
// none.
TEST(AudioRouter, routesOnlyAppsThatNeedIt) {
    struct Case {
        const char* what;
        std::function<void(AudioRouter&, const AudioApp&)> change;
        Status permission;
        State state;
    } cases[] = {
        {"half volume", [](auto& r, auto& a) { r.setVolume(0.5, a); }, Status::granted, State::routed},
        {"muted", [](auto& r, auto& a) { r.setMuted(true, a); }, Status::granted, State::routed},
        {"a chosen output", [](auto& r, auto& a) { r.setOutput("headphones", a); }, Status::granted, State::routed},
        {"full volume", [](auto& r, auto& a) { r.setVolume(1.7, a); }, Status::granted, State::plain},
        {"no permission", [](auto& r, auto& a) { r.setVolume(0.5, a); }, Status::denied, State::plain},
        {"an unplugged chosen output", [](auto& r, auto& a) { r.setOutput("usb", a); }, Status::granted, State::routed},
    };
    for (const auto& c : cases) {
        RouterWorld w;
        w.status = c.permission;
        // The app is paused, which shows that routing does not wait for it to play.
        w.addApp(100, "A", 1, 10, /*playing*/ false);
        auto& router = w.make();
        router.pageAppeared();
        c.change(router, w.app("A"));
        EXPECT_EQ(w.state("A"), c.state) << c.what;
    }
}

TEST(AudioRouter, volumesAreKeptPerOutput) {
    RouterWorld w;
    w.addApp(100, "A", 1, 10);
    auto& router = w.make();
    router.pageAppeared();
    router.setVolume(-0.2, w.app("A"));
    // -0.2 is raised to 0 and stored under the output in use, the speakers.
    EXPECT_EQ(router.setting(w.app("A")).volumes, (std::map<std::string, double>{{"speakers", 0.0}}));
    router.setVolume(0.5, w.app("A"));
    // The 0.5 went into the entry for the speakers; the general volume is left at 1.0.
    EXPECT_EQ(router.setting(w.app("A")).volume, 1.0);
    EXPECT_EQ(w.state("A"), State::routed);

    w.audio.defaultOutput = 2; // the computer now plays through the headphones
    router.refresh(true);
    // There is no entry for the headphones, so the volume is full there and the route is not
    // needed.
    EXPECT_EQ(router.volume(w.app("A")), 1.0);
    EXPECT_EQ(w.state("A"), State::plain); // untouched on the headphones, but still stored
    EXPECT_FALSE(router.setting(w.app("A")).isDefault());

    router.setOutput("usb", w.app("A")); // not connected: follows the default, stays stored
    EXPECT_EQ(router.setting(w.app("A")).outputUID, "usb");
    EXPECT_EQ(router.volume(w.app("A")), 1.0);
}

TEST(AudioRouter, retunesARunningRouteWithoutRebuildingIt) {
    RouterWorld w;
    w.addApp(100, "A", 1, 10);
    auto& router = w.make();
    router.pageAppeared();
    router.setVolume(0.5, w.app("A"));
    const auto meters = w.metersOpened();
    router.setVolume(0.3, w.app("A"));
    router.refresh(true);
    EXPECT_EQ(w.metersOpened(), meters);
    // The stream's own level of 0.8 is multiplied by the app's volume. The f suffix matters
    // because the doubles are compared exactly: 0.3f widened to double is not the same number as
    // 0.3.
    EXPECT_EQ(w.audio.findStream(10)->channels, (std::vector<double>{0.8 * 0.3f, 0.8 * 0.3f}));
    router.setMuted(true, w.app("A"));
    EXPECT_TRUE(w.audio.findStream(10)->muted);
    EXPECT_EQ(w.metersOpened(), meters);

    // Unmuted at full volume with no chosen output: the route goes and the stream is as it was.
    router.setMuted(false, w.app("A"));
    router.setVolume(1.0, w.app("A"));
    EXPECT_EQ(w.state("A"), State::plain);
    // Dropping the route has to bring back the exact old level, not one worked out by dividing.
    EXPECT_EQ(w.audio.findStream(10)->channels, (std::vector<double>{0.8, 0.8}));
    EXPECT_FALSE(w.audio.findStream(10)->muted);
}

// Each step compares the meters opened so far with the first count, when A and B had one route
// each. Growth means a route was built, and no growth that it was left alone.
TEST(AudioRouter, rebuildsRoutesWhenObjectsTargetOrDefaultChange) {
    RouterWorld w;
    w.addApp(100, "A", 1, 10);
    w.addApp(101, "B", 2, 20);
    auto& router = w.make();
    router.pageAppeared();
    router.setVolume(0.5, w.app("A"));
    router.setOutput("headphones", w.app("B"));
    auto meters = w.metersOpened();
    router.refresh(true);
    EXPECT_EQ(w.metersOpened(), meters); // nothing changed: nothing rebuilt

    w.audio.defaultOutput = 2;
    router.refresh(true);
    // B still plays to the headphones, but the default output it is taken from has changed, so its
    // route is built again. A has no volume stored for the headphones and loses its route without
    // opening a meter.
    EXPECT_EQ(w.metersOpened(), meters + 1); // B: new source; A is untouched on the new default
    EXPECT_EQ(w.state("A"), State::plain);
    router.setVolume(0.5, w.app("A")); // A's volume on the new default
    EXPECT_EQ(w.metersOpened(), meters + 2);
    EXPECT_EQ(w.state("A"), State::routed);

    w.audio.audioClients.push_back({3, 100, false}); // A opens another connection
    w.addStream(3, 30, true);
    router.refresh(true);
    // A's route is built again for both of its streams, 10 and 30. That takes two meters, which
    // brings the growth from 2 to 4.
    EXPECT_EQ(w.metersOpened(), meters + 4);
    EXPECT_EQ(w.audio.findStream(30)->channels, (std::vector<double>{0.8 * 0.5f, 0.8 * 0.5f}));
}

// A playing app whose route gives no sound for more than 8 seconds is taken off it, in case the
// route itself is what silences it. Silence proves nothing when the app is muted, its volume is 0
// or too low for the meter, or there is no meter, so those cases stay routed.
TEST(AudioRouter, protectsAnAppWhoseRouteStaysSilentWhilePlaying) {
    struct Case {
        const char* what;
        double volume;
        bool muted;
        // The level its stream is given; a negative value means that no meter can be opened.
        float sound;
        State after;
    } cases[] = {
        {"silent", 0.5, false, 0, State::protected_},
        {"sounding", 0.5, false, 0.2f, State::routed},
        {"muted", 0.5, true, 0, State::routed},
        {"at volume 0", 0.0, false, 0, State::routed},
        {"at 3 %, below what its meter can tell", 0.03, false, 0, State::routed},
        {"without a meter", 0.5, false, -1, State::routed},
    };
    for (const auto& c : cases) {
        RouterWorld w;
        // Has to be set before the volume below creates the route, since the meter is opened with
        // it.
        w.audio.failMeters = c.sound < 0;
        w.addApp(100, "A", 1, 10);
        auto& router = w.make();
        router.pageAppeared();
        router.setVolume(c.volume, w.app("A"));
        if (c.muted) router.setMuted(true, w.app("A"));
        // Turns the -1 of the case without a meter into plain silence.
        w.audio.sound(10, std::max(c.sound, 0.0f));
        w.scheduler.advance(8.0);
        router.refresh(true);
        // At exactly 8 seconds the app is still routed; half a second later it may be protected.
        EXPECT_EQ(w.state("A"), State::routed) << c.what << " at 8 s";
        w.scheduler.advance(0.5);
        router.refresh(true);
        EXPECT_EQ(w.state("A"), c.after) << c.what;
    }
}

TEST(AudioRouter, aProtectedAppIsRoutedAgainOnceItStopsOrItsSettingChanges) {
    RouterWorld w;
    w.addApp(100, "A", 1, 10);
    auto& router = w.make();
    router.pageAppeared();
    router.setVolume(0.5, w.app("A"));
    // Nothing has set a level for the stream, so 9 seconds of silence pass the limit of 8.
    w.scheduler.advance(9.0);
    router.refresh(true);
    ASSERT_EQ(w.state("A"), State::protected_);
    EXPECT_EQ(w.audio.findStream(10)->channels, (std::vector<double>{0.8, 0.8})); // plays as if never routed

    // A changed setting earns a new attempt, and the silence is timed afresh: it takes another 9
    // seconds until the app is protected again.
    router.setVolume(0.4, w.app("A"));
    EXPECT_EQ(w.state("A"), State::routed);
    w.scheduler.advance(9.0);
    router.refresh(true);
    ASSERT_EQ(w.state("A"), State::protected_);
    // Once the app stops, silence is what one expects of it, so the protection ends and the stored
    // volume applies again.
    w.setPlaying(10, false);
    router.refresh(true);
    EXPECT_EQ(w.state("A"), State::routed);
}

TEST(AudioRouter, anAppThatQuitsLosesItsRouteButKeepsItsSetting) {
    RouterWorld w;
    w.addApp(100, "A", 1, 10);
    auto& router = w.make();
    router.pageAppeared();
    router.setVolume(0.5, w.app("A"));
    w.removeApp(100);
    router.refresh(true);
    EXPECT_EQ(router.routingState(w.id("A")), State::plain);
    EXPECT_EQ(w.audio.openMeters(), 0u);
    // Saving is delayed, so the clock has to move on before the store can be read.
    w.scheduler.advance(1.0);
    EXPECT_TRUE(w.store->value("appAudioSettings")->contains(w.id("A")));
}

TEST(AudioRouter, savesOnceAfterARunOfChanges) {
    RouterWorld w;
    w.addApp(100, "A", 1, 10);
    auto& router = w.make();
    int writes = 0;
    auto subscription = w.store->observe("appAudioSettings", [&](auto&) { ++writes; });
    router.pageAppeared();
    router.setVolume(0.5, w.app("A"));
    w.scheduler.advance(0.3);
    router.setVolume(0.6, w.app("A"));
    // This is 0.69 s after the first change but only 0.39 s after the second. Each change restarts
    // the wait, so nothing is written yet; 0.02 s later, at 0.41 s after the last change, the
    // single write has happened.
    w.scheduler.advance(0.39);
    EXPECT_EQ(writes, 0);
    w.scheduler.advance(0.02);
    EXPECT_EQ(writes, 1);
    // The volume is filed under the output it was set on, and with no output chosen there is no
    // outputUID in the stored form.
    EXPECT_EQ(
        *w.store->value("appAudioSettings"),
        nlohmann::json::parse(R"({")" + w.id("A") + R"(":{"volume":1.0,"volumes":{"speakers":0.6},"muted":false}})"));

    router.setVolume(0.9995, w.app("A")); // counts as full: the app disappears from the stored form
    w.scheduler.advance(0.5);
    // The key stays in the store with an empty object once the last app is back to its defaults.
    EXPECT_EQ(*w.store->value("appAudioSettings"), nlohmann::json::object());
}

TEST(AudioRouter, anOrderlyExitStoresAPendingChangeAndPutsStreamsBack) {
    RouterWorld w;
    w.addApp(100, "A", 1, 10);
    auto& router = w.make();
    router.pageAppeared();
    router.setOutput("headphones", w.app("A"));
    router.setVolume(0.3, w.app("A"));
    EXPECT_EQ(w.audio.findStream(10)->output, 2u);
    // The clock has not moved since the changes, so the save is still pending; shutdown has to
    // write it itself and move the stream back from output 2 to output 1.
    router.shutdown();
    EXPECT_EQ(w.store->value("appAudioSettings")->at(w.id("A")).at("outputUID"), "headphones");
    EXPECT_EQ(w.audio.findStream(10)->output, 1u);
    EXPECT_EQ(w.audio.findStream(10)->channels, (std::vector<double>{0.8, 0.8}));
}

TEST(AudioRouter, keepsAStoredValueItCannotReadBesideTheSettings) {
    const auto folder = std::filesystem::temp_directory_path() / ("tavrix-router-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    // A missing field is readable and falls back to its default, as in the first row. A field of
    // the wrong type or a list in place of the object is not, and the whole value is then put
    // aside in a file.
    struct Case {
        const char* stored;
        std::size_t settings;
        bool kept;
    } cases[] = {
        {R"({"a":{}})", 1, false},
        {R"({"a":{"volume":"loud"}})", 0, true},
        {R"([1])", 0, true},
    };
    for (const auto& c : cases) {
        RouterWorld w;
        w.unreadable = folder / "appAudioSettings.unreadable.json";
        // The file from the case before must go, or it would pass for one written by this case.
        std::filesystem::remove(*w.unreadable);
        w.store->set("appAudioSettings", nlohmann::json::parse(c.stored));
        // Creating the router is enough: it reads the stored settings then, without a page or a
        // refresh.
        w.make();
        EXPECT_EQ(w.logs.size(), c.kept ? 1u : 0u) << c.stored;
        EXPECT_EQ(std::filesystem::exists(*w.unreadable), c.kept) << c.stored;
        if (c.kept) {
            // Only the owner may read or write the file.
            EXPECT_EQ(std::filesystem::status(*w.unreadable).permissions(), std::filesystem::perms(0600));
            std::ifstream in(*w.unreadable);
            // The value is kept unchanged under its own key, so the file shows which setting it
            // came from.
            EXPECT_EQ(nlohmann::json::parse(in),
                      (nlohmann::json{{"appAudioSettings", nlohmann::json::parse(c.stored)}}));
        }
    }
    std::filesystem::remove_all(folder);
}

TEST(AudioRouter, nowPlayingMetersAtMostSixAppsAndListsThoseMakingSound) {
    RouterWorld w;
    // Seven playing apps, A to G, compete for six meters. G comes last and gets none, and Quiet is
    // no candidate because it is paused.
    for (int i = 0; i < 7; ++i)
        w.addApp(100 + i, std::string(1, char('A' + i)), std::uint32_t(1 + i), std::uint32_t(10 + i));
    w.addApp(200, "Quiet", 50, 500, false);
    auto& router = w.make();
    router.setNowPlayingWanted(true);
    EXPECT_EQ(router.playing().size(), 6u); // new candidates count as playing for their first second
    EXPECT_FALSE(router.isMetered(w.id("G")));
    EXPECT_FALSE(router.isMetered(w.id("Quiet")));

    EXPECT_EQ(w.audio.openMeters(), 6u);
    router.setNowPlayingWanted(false);
    EXPECT_TRUE(router.playing().empty());
    EXPECT_EQ(w.audio.openMeters(), 0u);
    // The virtual clock has not moved, so all six are again within their first second and count as
    // playing before any sound is measured.
    router.setNowPlayingWanted(true);
    EXPECT_EQ(w.audio.openMeters(), 6u);
    EXPECT_EQ(router.playing().size(), 6u);
}

TEST(AudioRouter, aCandidateLeavesPlayingAboutASecondAfterItFallsSilent) {
    RouterWorld w;
    w.addApp(100, "A", 1, 10);
    w.addApp(101, "B", 2, 20);
    w.addApp(102, "Call", 3, 30);
    // Call records from an input through its client 3. That keeps it in the list although its
    // output stays silent.
    w.audio.streams = {{102, true, false, false, 3}};
    auto& router = w.make();
    router.setNowPlayingWanted(true);
    router.start();
    w.scheduler.runDue();
    // Six steps of half a second make 3 s, well past the first second in which a new candidate
    // counts as playing without proof.
    for (int i = 0; i < 6; ++i) {
        w.audio.sound(10, 0.2f);    // A keeps sounding
        w.audio.sound(20, 0.0004f); // B is below the threshold
        w.scheduler.advance(0.5);
    }
    std::vector<std::string> names;
    for (const auto& a : router.playing())
        names.push_back(a.name);
    EXPECT_EQ(names, (std::vector<std::string>{"A", "Call"}));
    // The level of several apps is that of the loudest, and of none it is 0.
    EXPECT_EQ(router.liveLevel({w.id("A"), w.id("B")}), 0.2f);
    EXPECT_EQ(router.liveLevel({}), 0.0f);
}

// Without permission no meter can be opened, so silence cannot be told from sound and a candidate
// is kept. Switching off and on again after 5 s makes sure that this does not rest on the first
// second.
TEST(AudioRouter, withoutPermissionEveryCandidateCountsAsPlaying) {
    RouterWorld w;
    w.status = Status::denied;
    w.addApp(100, "A", 1, 10);
    auto& router = w.make();
    router.setNowPlayingWanted(true);
    w.scheduler.advance(5.0);
    router.setNowPlayingWanted(false);
    router.setNowPlayingWanted(true);
    EXPECT_EQ(router.playing().size(), 1u);
    EXPECT_EQ(w.audio.openMeters(), 0u);
}

// The pause before the next pass is 0.5 s with a candidate, else 2 s with a view open, else 30 s.
// When both apply the shorter one wins.
TEST(AudioRouter, pacesTheLoopByWhatIsGoingOn) {
    struct Case {
        const char* what;
        bool visible;
        bool candidate;
        double pause;
    } cases[] = {
        {"nothing", false, false, 30},
        {"a sound view", true, false, 2},
        {"a candidate", false, true, 0.5},
        {"both", true, true, 0.5},
    };
    for (const auto& c : cases) {
        RouterWorld w;
        w.addApp(100, "A", 1, 10, c.candidate);
        auto& router = w.make();
        if (c.visible) router.pageAppeared();
        if (c.candidate) router.setNowPlayingWanted(true);
        router.start();
        // Runs pass 0 without moving the clock, so the pause is measured from here: just before it
        // ends there must be no second pass, and just after it there must be one.
        w.scheduler.runDue();
        EXPECT_EQ(router.passNumber(), 1) << c.what;
        w.scheduler.advance(c.pause - 0.01);
        EXPECT_EQ(router.passNumber(), 1) << c.what;
        w.scheduler.advance(0.02);
        EXPECT_EQ(router.passNumber(), 2) << c.what;
    }
}

TEST(AudioRouter, aFirstCandidateRestartsALoopThatSleepsLong) {
    RouterWorld w;
    w.addApp(100, "A", 1, 10, false);
    auto& router = w.make();
    router.setNowPlayingWanted(true);
    router.start();
    w.scheduler.advance(1.0); // pass 0 ran; the next comes in 30 s
    ASSERT_EQ(router.passNumber(), 1);
    w.setPlaying(10, true);
    w.audio.emitStreams(); // the watcher's call rescans and finds a candidate
    // Long enough for the watcher's 0.05 s wait to end and the new loop's first pass to run.
    w.scheduler.advance(0.06);
    EXPECT_EQ(router.passNumber(), 1); // a new loop, whose pass 0 has run
    w.scheduler.advance(0.5);
    // This tells the new loop from the old one, which would have slept on for about 29 s and left
    // the number at 1.
    EXPECT_EQ(router.passNumber(), 2);
}

TEST(AudioRouter, permissionChecksRefreshOnlyWhenTheyShould) {
    RouterWorld w;
    w.addApp(100, "A", 1, 10);
    auto& router = w.make();
    router.pageAppeared();
    // The page has already caused reads, so later checks compare with this count and not with
    // zero.
    const int reads = w.audio.streamReads;
    router.checkPermission();
    // The status is the same as before, so asking for it must not set off another scan.
    EXPECT_EQ(w.audio.streamReads, reads);
    router.requestPermission(); // declined, still refreshes
    EXPECT_GT(w.audio.streamReads, reads);
    w.status = Status::denied;
    router.setVolume(0.5, w.app("A"));
    EXPECT_EQ(w.state("A"), State::routed); // the status is only read when asked
    // Now the status has changed, so this check refreshes by itself and the route is taken down
    // without a call to refresh().
    router.checkPermission();
    EXPECT_EQ(router.permission(), Status::denied);
    EXPECT_EQ(w.state("A"), State::plain);
}
