// The sound router on the test sound server (scripts/test): two player apps under temporary desktop entries
// and a plain tool playing beside them.

#include "Support/SoundServerTestSupport.hpp"
#include "Support/VirtualScheduler.hpp"
#include "TavrixKit/Audio/AudioRouter.hpp"
#include "TavrixKit/Platform/Linux/LinuxAudioSystem.hpp"
#include "TavrixKit/Readers/MicrophoneReader.hpp"

#include <gtest/gtest.h>

#include <pulse/volume.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>

using namespace tavrix;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

class AppAudioRouterLive : public ::testing::Test {
protected:
    void SetUp() override {
        TAVRIX_REQUIRE_SOUND_SERVER();
        audio_ = std::make_unique<platform::LinuxAudioSystem>();
        sink_ = sinkIds();
        if (std::getenv("TAVRIX_ROUTE_CHILD")) return; // the parent's players and entries
        folder_ = fs::temp_directory_path() / ("tavrix-sound-live-" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "data" / "applications");
        fs::create_directories(folder_ / "bin");
        ::setenv("XDG_DATA_HOME", (folder_ / "data").c_str(), 1);
        for (const char* which : {"a", "b"}) {
            const auto program = folder_ / "bin" / (std::string("player-") + which);
            fs::copy_file(fs::path(TAVRIX_TEST_HELPERS) / "tone_player", program);
            std::ofstream(folder_ / "data" / "applications" / (std::string("player-") + which + ".desktop"))
                << "[Desktop Entry]\nType=Application\nName=Player " << char(std::toupper(*which))
                << "\nExec=" << program.string() << "\n";
        }
        mirror_ = folder_ / "run" / "audio-routes.json";
    }

    void TearDown() override {
        router_.reset();
        players_.clear();
        if (!folder_.empty()) fs::remove_all(folder_);
    }

    test::Subprocess& play(const std::string& which, bool silent = false) {
        // The server files stream memory under the application name: one of its own for each test process, so
        // tests running side by side on the one server never share it.
        std::vector<std::string> args{(folder_ / "bin" / ("player-" + which)).string(), "--name",
                                      "Player " + std::string(1, char(std::toupper(which[0]))) + " " +
                                          std::to_string(::getpid())};
        if (silent) args.push_back("--silent");
        players_.push_back(std::make_unique<test::Subprocess>(args));
        return *players_.back();
    }

    AudioRouter& makeRouter() {
        AudioRouter::Environment env{*audio_, scheduler_, *store_};
        env.ledgerMirror = mirror_;
        router_ = std::make_unique<AudioRouter>(std::move(env));
        return *router_;
    }

    std::map<std::string, std::uint32_t> sinkIds() {
        std::map<std::string, std::uint32_t> ids;
        for (const auto& d : audio_->devices(platform::AudioScope::output))
            if (d.uid) ids[*d.uid] = d.id;
        return ids;
    }

    /// The playback stream of a child process; absent until it plays.
    std::optional<platform::PlaybackStream> streamOf(pid_t pid) {
        for (const auto& c : audio_->clients())
            if (c.pid == pid)
                for (const auto& s : audio_->playbackStreams())
                    if (s.client == c.id) return s;
        return std::nullopt;
    }

    /// The playback stream of a child process that plays, once it is listed: PipeWire may leave a stream out of
    /// its list for a moment while it moves it to another output.
    platform::PlaybackStream listedStream(pid_t pid) {
        std::optional<platform::PlaybackStream> s;
        EXPECT_TRUE(test::eventually([&] { return (s = streamOf(pid)).has_value(); }, 3s)) << pid;
        return s.value_or(platform::PlaybackStream{});
    }

    /// The output of a child's stream once it is `expected`, or the one it still has after 3 s: PipeWire moves a
    /// stream a moment after it says yes.
    std::uint32_t outputOnceMoved(pid_t pid, std::uint32_t expected) {
        std::uint32_t output = 0;
        test::eventually([&] { return (output = listedStream(pid).output) == expected; }, 3s);
        return output;
    }

    /// The child's stream plays at a volume the server has set up (PipeWire may list a new stream at no volume
    /// for a moment).
    bool playsAtItsVolume(pid_t pid) {
        auto s = streamOf(pid);
        // (A new stream is listed a moment before it has an output and its volume.)
        return s && s->output != std::numeric_limits<std::uint32_t>::max() &&
               std::any_of(s->channels.begin(), s->channels.end(), [](double c) { return c > 0; });
    }

    /// Lets the router's clock run with real time for `seconds`.
    void run(double seconds) {
        for (double t = 0; t < seconds; t += 0.05) {
            std::this_thread::sleep_for(50ms);
            scheduler_.advance(0.05);
        }
    }

    /// Runs the router's clock with real time until `condition` holds, at most `limit` s.
    template <class Condition> bool runUntil(Condition condition, double limit) {
        for (double t = 0; t < limit; t += 0.1) {
            if (condition()) return true;
            run(0.1);
        }
        return condition();
    }

    /// Runs the router's clock with real time until only `name` is listed as playing, at most `limit` s (the
    /// meters take a moment to connect on a busy machine).
    bool onlyPlaying(const std::string& name, double limit = 6) {
        for (double t = 0; t < limit; t += 0.1) {
            if (router_->playing().size() == 1 && router_->playing()[0].name == name) return true;
            run(0.1);
        }
        return false;
    }

    AudioApp app(const std::string& name) {
        for (const auto& a : router_->apps())
            if (a.name == name) return a;
        ADD_FAILURE() << name << " is not listed";
        return {};
    }

    bool listed(std::size_t count) {
        return test::eventually(
            [&] {
                router_->refresh(true);
                return router_->apps().size() == count;
            },
            5s);
    }

    /// The first channel's volume, or -1 when there is no such stream (any more).
    static double gainOf(const std::optional<platform::PlaybackStream>& s) {
        return !s || s->channels.empty() ? -1 : s->channels.front();
    }

    fs::path folder_, mirror_;
    std::unique_ptr<platform::LinuxAudioSystem> audio_;
    test::VirtualScheduler scheduler_;
    std::unique_ptr<SettingsStore> store_ = makeMemorySettingsStore();
    std::unique_ptr<AudioRouter> router_;
    std::vector<std::unique_ptr<test::Subprocess>> players_;
    std::map<std::string, std::uint32_t> sink_;
};

const double thirty = 0.3; // of a stream at full volume

/// Points the players this test starts at another server, for the life of the object.
struct UseServer {
    explicit UseServer(const std::string& address) {
        if (const char* old = std::getenv("PULSE_SERVER")) before = old;
        ::setenv("PULSE_SERVER", address.c_str(), 1);
    }
    ~UseServer() { ::setenv("PULSE_SERVER", before.c_str(), 1); }
    std::string before;
};

} // namespace

TEST_F(AppAudioRouterLive, routesEachPlayerAloneAndListsAToolByItsOwnName) {
    auto& a = play("a");
    auto& b = play("b");
    const std::string toolName = "Tone " + std::to_string(::getpid());
    test::Subprocess tool({"paplay", "--raw", "--client-name=" + toolName, "/dev/zero"});
    ASSERT_TRUE(test::eventually(
        [&] { return playsAtItsVolume(a.pid()) && playsAtItsVolume(b.pid()) && playsAtItsVolume(tool.pid()); }, 20s));
    auto& router = makeRouter();
    router.pageAppeared();
    ASSERT_TRUE(listed(3));
    EXPECT_EQ(router.apps()[0].name, "Player A");
    EXPECT_EQ(router.apps()[1].name, "Player B");
    EXPECT_EQ(router.apps()[2].name, toolName); // no desktop entry: the name the client states
    EXPECT_FALSE(router.apps()[2].bundlePath);

    router.setVolume(0.3, app("Player A"));
    EXPECT_NEAR(gainOf(streamOf(a.pid())), thirty, 0.001);
    EXPECT_NEAR(gainOf(streamOf(b.pid())), 1.0, 0.001);
    EXPECT_NEAR(gainOf(streamOf(tool.pid())), 1.0, 0.001);

    router.setOutput("headphones", app("Player A"));
    EXPECT_EQ(outputOnceMoved(a.pid(), sink_["headphones"]), sink_["headphones"]);
    EXPECT_EQ(listedStream(b.pid()).output, sink_["speakers"]);

    router.setMuted(true, app("Player A"));
    EXPECT_TRUE(listedStream(a.pid()).muted);
    EXPECT_FALSE(listedStream(b.pid()).muted);

    // B sounds and A plays muted; the tool plays silence: the router's meters tell.
    router.setNowPlayingWanted(true);
    router.start();
    auto names = [&] {
        std::vector<std::string> out;
        for (const auto& p : router.playing())
            out.push_back(p.name);
        return out;
    };
    run(1.5);
    ASSERT_TRUE(test::eventually(
        [&] {
            run(0.1);
            return names() == std::vector<std::string>{"Player A", "Player B"};
        },
        6s));
    EXPECT_GT(router.liveLevel({app("Player B").id}), 0.3f);
    EXPECT_EQ(router.liveLevel({app("Player A").id}), 0.0f);
}

TEST_F(AppAudioRouterLive, theSliderIsAGainOverEachStreamsOwnVolume) {
    auto& a = play("a");
    auto& b = play("b");
    ASSERT_TRUE(test::eventually([&] { return streamOf(a.pid()) && streamOf(b.pid()); }, 3s));
    // As set in the system mixer: A quiet, B at full volume leaning left. The server remembers that for the
    // players' names, which the other tests of this process share: it is put back at the end.
    std::vector<std::pair<std::string, std::optional<platform::StreamMemory>>> remembered;
    for (pid_t pid : {a.pid(), b.pid()}) {
        const auto key = listedStream(pid).restoreKey;
        remembered.emplace_back(key, audio_->streamMemory(key));
    }
    struct Forget {
        platform::AudioSystem& audio;
        decltype(remembered)& memories;
        ~Forget() {
            for (const auto& [key, memory] : memories)
                memory ? audio.setStreamMemory(*memory) : audio.forgetStreamMemory(key);
        }
    } forget{*audio_, remembered};
    ASSERT_TRUE(audio_->setStreamChannels(listedStream(a.pid()).id, {0.12, 0.12}));
    ASSERT_TRUE(audio_->setStreamChannels(listedStream(b.pid()).id, {1.0, 0.6}));
    const auto beforeA = listedStream(a.pid()), beforeB = listedStream(b.pid());
    auto& router = makeRouter();
    router.pageAppeared();
    ASSERT_TRUE(listed(2));
    EXPECT_EQ(router.volume(app("Player A")), 1.0); // the slider starts at 100 % whatever the stream's volume

    auto scaled = [](const platform::PlaybackStream& s, const platform::PlaybackStream& before, double gain) {
        if (s.channels.size() != before.channels.size()) return false;
        for (std::size_t c = 0; c < s.channels.size(); ++c)
            if (std::abs(s.channels[c] - before.channels[c] * gain) > 0.002) return false;
        return true;
    };
    for (double gain : {0.5, 1.0, 0.25}) {
        for (const char* name : {"Player A", "Player B"})
            router.setVolume(gain, app(name));
        EXPECT_TRUE(scaled(listedStream(a.pid()), beforeA, gain)) << gain;
        EXPECT_TRUE(scaled(listedStream(b.pid()), beforeB, gain)) << gain;
    }

    // An output alone keeps the volume; "Default output" brings the stream back, also while the app keeps a
    // volume of its own there.
    for (double onSpeakers : {1.0, 0.5}) {
        router.setVolume(onSpeakers, app("Player B"));
        router.setOutput("headphones", app("Player B"));
        EXPECT_EQ(listedStream(b.pid()).output, sink_["headphones"]);
        EXPECT_TRUE(scaled(listedStream(b.pid()), beforeB, 1.0)); // the headphones' own volume: untouched
        router.setOutput(std::nullopt, app("Player B"));
        EXPECT_EQ(listedStream(b.pid()).output, sink_["speakers"]) << onSpeakers;
        EXPECT_TRUE(scaled(listedStream(b.pid()), beforeB, onSpeakers));
    }

    // A muted app that plays stays in now playing.
    router.setMuted(true, app("Player A"));
    router.setNowPlayingWanted(true);
    router.start();
    run(1.5);
    const auto& playing = router.playing();
    EXPECT_TRUE(std::any_of(playing.begin(), playing.end(), [](const AudioApp& p) { return p.name == "Player A"; }));

    router.shutdown();
    EXPECT_TRUE(scaled(listedStream(a.pid()), beforeA, 1.0));
    EXPECT_FALSE(listedStream(a.pid()).muted);
    EXPECT_TRUE(scaled(listedStream(b.pid()), beforeB, 1.0));
}

TEST_F(AppAudioRouterLive, aSilentPlayerLeavesPlayingAndMetersAreNoMicrophoneUsers) {
    auto& a = play("a");
    auto& b = play("b", /*silent*/ true);
    ASSERT_TRUE(test::eventually([&] { return streamOf(a.pid()) && streamOf(b.pid()); }, 3s));
    auto& router = makeRouter();
    router.pageAppeared();
    ASSERT_TRUE(listed(2));
    router.setNowPlayingWanted(true);
    router.start();
    scheduler_.runDue();
    EXPECT_EQ(router.playing().size(), 2u); // both count as playing for their first second
    run(1.1);
    ASSERT_TRUE(onlyPlaying("Player A"));
    // The router's meters record in this process; other tests may record on the shared server meanwhile.
    const auto recording = MicrophoneReader::pidsUsingInput(*audio_);
    EXPECT_EQ(std::count(recording.begin(), recording.end(), static_cast<std::int32_t>(::getpid())), 0);
    EXPECT_FALSE(AudioApps::isUsingInput(app("Player A"), *audio_));
}

TEST_F(AppAudioRouterLive, backToDefaultRestoresVolumeOutputAndTheServersMemory) {
    auto* a = &play("a");
    ASSERT_TRUE(test::eventually([&] { return playsAtItsVolume(a->pid()); }, 20s));
    auto& router = makeRouter();
    router.pageAppeared();
    ASSERT_TRUE(listed(1));
    const auto before = listedStream(a->pid());
    const auto memory = audio_->streamMemory(before.restoreKey);

    router.setVolume(0.3, app("Player A"));
    EXPECT_NEAR(gainOf(streamOf(a->pid())), thirty, 0.001);
    router.setOutput("headphones", app("Player A"));
    EXPECT_EQ(outputOnceMoved(a->pid(), sink_["headphones"]), sink_["headphones"]);
    router.setOutput(std::nullopt, app("Player A"));
    router.setVolume(1.0, app("Player A"));
    EXPECT_EQ(outputOnceMoved(a->pid(), sink_["speakers"]), sink_["speakers"]);
    auto after = listedStream(a->pid());
    EXPECT_EQ(after.channels, before.channels);
    auto describe = [](const std::optional<platform::StreamMemory>& m) {
        if (!m) return std::string("none");
        std::string out = m->key + " output=" + m->output.value_or("-") +
                          " muted=" + (m->muted ? std::to_string(*m->muted) : "-") + " channels=";
        for (double c : m->channels)
            out += std::to_string(c) + ",";
        return out;
    };
    EXPECT_EQ(describe(audio_->streamMemory(before.restoreKey)), describe(memory));

    // The player's next stream starts at its own volume, not at the 30 % it had here.
    players_.clear();
    a = &play("a");
    ASSERT_TRUE(test::eventually([&] { return playsAtItsVolume(a->pid()); }, 20s));
    EXPECT_EQ(listedStream(a->pid()).channels, before.channels);
    EXPECT_EQ(listedStream(a->pid()).output, sink_["speakers"]);
}

TEST_F(AppAudioRouterLive, aRouteToAnotherOutputHoldsWhilePlayingWhateverMovesTheStream) {
    auto& a = play("a");
    ASSERT_TRUE(test::eventually([&] { return playsAtItsVolume(a.pid()); }, 20s));
    auto& router = makeRouter();
    router.pageAppeared();
    ASSERT_TRUE(listed(1));
    const auto id = app("Player A").id;
    router.setOutput("headphones", app("Player A"));
    router.setVolume(0.72, app("Player A"));
    router.start();
    auto onHeadphones = [&] {
        auto s = streamOf(a.pid());
        return s && s->output == sink_["headphones"];
    };
    ASSERT_TRUE(runUntil(onHeadphones, 5));
    // Held well beyond the time after which a route that hears nothing is given up.
    const double hold = 2.5 * AudioRouter::kSilenceBeforeProtection;
    for (double t = 0; t < hold; t += 1) {
        run(1);
        ASSERT_EQ(router.routingState(id), AudioRouter::RoutingState::routed) << "after " << t + 1 << " s";
        ASSERT_TRUE(runUntil(onHeadphones, 3)) << "after " << t + 1 << " s";
    }
    EXPECT_TRUE(runUntil([&] { return router.liveLevel({id}) > 0.1f; }, 3)) << router.liveLevel({id});

    // Moved by the system mixer: the route takes it back and keeps hearing it.
    ASSERT_TRUE(audio_->moveStream(listedStream(a.pid()).id, sink_["speakers"]));
    EXPECT_TRUE(runUntil(onHeadphones, 5));
    for (double t = 0; t < hold; t += 1) {
        run(1);
        ASSERT_EQ(router.routingState(id), AudioRouter::RoutingState::routed) << "after the move and " << t + 1 << " s";
    }
    EXPECT_TRUE(onHeadphones());
    EXPECT_TRUE(runUntil([&] { return router.liveLevel({id}) > 0.1f; }, 3)) << router.liveLevel({id});
    router.shutdown();
    EXPECT_EQ(outputOnceMoved(a.pid(), sink_["speakers"]), sink_["speakers"]);
}

TEST_F(AppAudioRouterLive, aPlayerThatEndedWhileRoutedStartsAgainAsItWasOnceTavrixQuits) {
    // The player as the system mixer left it, quiet, which the server remembers for its next stream; then
    // routed to the headphones at 72 %, and quit there.
    auto* a = &play("a");
    ASSERT_TRUE(test::eventually([&] { return playsAtItsVolume(a->pid()); }, 20s));
    ASSERT_TRUE(audio_->setStreamChannels(listedStream(a->pid()).id, {0.12, 0.12}));
    auto& router = makeRouter();
    router.pageAppeared();
    ASSERT_TRUE(listed(1));
    router.setOutput("headphones", app("Player A"));
    router.setVolume(0.72, app("Player A"));
    // PipeWire moves a stream, and sets its volume, a moment after it says yes.
    ASSERT_TRUE(test::eventually(
        [&] {
            auto s = streamOf(a->pid());
            return s && s->output == sink_["headphones"] && std::abs(gainOf(*s) - 0.12 * 0.72) < 0.002;
        },
        20s))
        << gainOf(streamOf(a->pid())) << " on " << streamOf(a->pid()).value_or(platform::PlaybackStream{}).output;
    players_.clear();
    ASSERT_TRUE(test::eventually(
        [&] {
            router.refresh(true);
            return router.apps().empty();
        },
        20s));
    router.shutdown();
    router_.reset();

    a = &play("a");
    ASSERT_TRUE(test::eventually([&] { return playsAtItsVolume(a->pid()); }, 20s));
    // The server gives a new stream what it remembers a moment after the stream appears.
    auto atOriginal = [&] {
        auto s = streamOf(a->pid());
        return s && s->output == sink_["speakers"] && std::abs(gainOf(*s) - 0.12) < 0.002;
    };
    test::eventually([&] { return !atOriginal(); }, 1s);
    EXPECT_TRUE(atOriginal()) << gainOf(streamOf(a->pid())) << " on "
                              << streamOf(a->pid()).value_or(platform::PlaybackStream{}).output;
}

TEST_F(AppAudioRouterLive, anOrderlyQuitStoresTheLastChangeAndPutsEveryStreamBack) {
    auto& a = play("a");
    ASSERT_TRUE(test::eventually([&] { return playsAtItsVolume(a.pid()); }, 20s));
    auto& router = makeRouter();
    router.pageAppeared();
    ASSERT_TRUE(listed(1));
    const auto before = listedStream(a.pid());
    router.setOutput("headphones", app("Player A"));
    router.setVolume(0.3, app("Player A"));
    router.shutdown(); // well within 0.4 s of the change
    EXPECT_EQ(store_->value("appAudioSettings")->at(app("Player A").id).at("outputUID"), "headphones");
    EXPECT_EQ(listedStream(a.pid()).channels, before.channels);
    EXPECT_EQ(outputOnceMoved(a.pid(), sink_["speakers"]), sink_["speakers"]);
}

TEST_F(AppAudioRouterLive, afterAKillTheNextStartPutsThePlayerBackFirst) {
    auto& a = play("a");
    ASSERT_TRUE(test::eventually([&] { return playsAtItsVolume(a.pid()); }, 20s));
    const auto before = listedStream(a.pid());
    {
        // A run of the router in a child process, killed while it routes A.
        test::Subprocess run(
            {"/proc/self/exe", "--gtest_filter=AppAudioRouterLive.childRoutesUntilKilled"},
            {"TAVRIX_ROUTE_CHILD=" + mirror_.string(), "XDG_DATA_HOME=" + (folder_ / "data").string()});
        ASSERT_TRUE(test::eventually([&] { return std::abs(gainOf(streamOf(a.pid())) - thirty) < 0.001; }, 30s));
        ::kill(run.pid(), SIGKILL);
    }
    EXPECT_TRUE(fs::exists(mirror_));
    EXPECT_EQ(listedStream(a.pid()).output, sink_["headphones"]);

    auto& router = makeRouter();
    router.start();
    EXPECT_EQ(listedStream(a.pid()).channels, before.channels);
    EXPECT_EQ(outputOnceMoved(a.pid(), sink_["speakers"]), sink_["speakers"]);
    EXPECT_FALSE(fs::exists(mirror_));
}

TEST_F(AppAudioRouterLive, killsAndAStalledServerLeaveNoStreamChangedForGood) {
    // A server of this test's own, since it is stopped for a while.
    test::PrivateSoundServer server(folder_ / "server");
    UseServer useServer(server.address());
    // Short waits, so the stalled start below gives up soon, but not so short that a loaded machine's slow
    // answer counts as a hung server.
    platform::AudioServerTiming quick{1000ms, 400ms, 200ms};
    audio_ = std::make_unique<platform::LinuxAudioSystem>(server.address(), quick);
    ASSERT_TRUE(test::eventually([&] { return audio_->isReachable(); }, 20s));
    sink_ = sinkIds();

    auto& a1 = play("a");
    ASSERT_TRUE(test::eventually([&] { return playsAtItsVolume(a1.pid()); }, 20s));
    const auto before = listedStream(a1.pid());
    auto describe = [&](pid_t pid) {
        auto s = streamOf(pid);
        if (!s) return std::string("none");
        return std::to_string(gainOf(*s)) + (s->muted ? " muted" : "") + " on " + std::to_string(s->output);
    };
    auto atOriginal = [&](pid_t pid) {
        auto s = streamOf(pid);
        return s && s->channels == before.channels && !s->muted && s->output == sink_["speakers"];
    };
    {
        test::Subprocess run(
            {"/proc/self/exe", "--gtest_filter=AppAudioRouterLive.childRoutesUntilKilled"},
            {"TAVRIX_ROUTE_CHILD=" + mirror_.string(), "XDG_DATA_HOME=" + (folder_ / "data").string()});
        ASSERT_TRUE(test::eventually([&] { return std::abs(gainOf(streamOf(a1.pid())) - thirty) < 0.001; }, 30s));
        ::kill(run.pid(), SIGKILL);
    }
    // Started while no router runs: the server gives it what the killed run made it remember.
    auto& a2 = play("a");
    ASSERT_TRUE(test::eventually([&] { return playsAtItsVolume(a2.pid()); }, 20s));
    ASSERT_TRUE(test::eventually([&] { return std::abs(gainOf(streamOf(a2.pid())) - thirty) < 0.001; }, 20s))
        << describe(a2.pid());

    // The next start finds the server hung; nothing it lists is dropped.
    server.stall();
    auto& router = makeRouter();
    router.start();
    std::this_thread::sleep_for(300ms);
    server.resume();
    EXPECT_TRUE(test::eventually(
        [&] {
            router.refresh(true); // as the device watcher asks when the server is back
            return atOriginal(a1.pid()) && atOriginal(a2.pid());
        },
        20s))
        << describe(a1.pid()) << " / " << describe(a2.pid()) << " / before " << gainOf(before);
    EXPECT_FALSE(fs::exists(mirror_));

    // Routed again, then an orderly quit: both go back, and the player's next stream starts as it was.
    router.pageAppeared();
    ASSERT_TRUE(listed(1));
    router.setOutput("headphones", app("Player A"));
    router.setVolume(0.3, app("Player A"));
    EXPECT_TRUE(test::eventually([&] { return std::abs(gainOf(streamOf(a2.pid())) - thirty) < 0.001; }, 20s))
        << describe(a2.pid());
    router.shutdown();
    EXPECT_TRUE(atOriginal(a1.pid()));
    EXPECT_TRUE(atOriginal(a2.pid()));
    players_.clear();
    auto& a3 = play("a");
    ASSERT_TRUE(test::eventually([&] { return playsAtItsVolume(a3.pid()); }, 20s));
    EXPECT_TRUE(test::eventually([&] { return atOriginal(a3.pid()); }, 20s)) << describe(a3.pid());

    router_.reset();
    players_.clear();
}

TEST_F(AppAudioRouterLive, aServerRestartDuringARouteLeavesNothingChangedForGood) {
    // A server of this test's own, since it is ended and started again.
    test::PrivateSoundServer server(folder_ / "server");
    UseServer useServer(server.address());
    platform::AudioServerTiming quick{1000ms, 400ms, 200ms};
    audio_ = std::make_unique<platform::LinuxAudioSystem>(server.address(), quick);
    auto serverBack = [&] {
        return test::eventually(
            [&] {
                sink_ = sinkIds();
                return sink_.contains("speakers") && sink_.contains("headphones") &&
                       audio_->defaultDevice(platform::AudioScope::output) == sink_["speakers"];
            },
            30s);
    };
    ASSERT_TRUE(serverBack());

    // The player as the system mixer left it, quieter and leaning left; the server remembers that for its next
    // stream.
    const std::vector<double> own{0.4, 0.2};
    auto* a = &play("a");
    ASSERT_TRUE(test::eventually([&] { return playsAtItsVolume(a->pid()); }, 20s));
    ASSERT_TRUE(audio_->setStreamChannels(listedStream(a->pid()).id, own));
    const auto key = listedStream(a->pid()).restoreKey;
    auto near = [](const std::vector<double>& channels, const std::vector<double>& expected) {
        if (channels.size() != expected.size()) return false;
        for (std::size_t c = 0; c < channels.size(); ++c)
            if (std::abs(channels[c] - expected[c]) > 0.002) return false;
        return true;
    };
    ASSERT_TRUE(test::eventually(
        [&] {
            auto m = audio_->streamMemory(key);
            return m && near(m->channels, own);
        },
        20s));
    auto describe = [&](pid_t pid) {
        auto s = streamOf(pid);
        if (!s) return std::string("none");
        std::string out;
        for (double c : s->channels)
            out += std::to_string(c) + " ";
        return out + (s->muted ? "muted " : "") + "on " + std::to_string(s->output);
    };
    auto at = [&](pid_t pid, const std::vector<double>& channels, const std::string& output) {
        auto s = streamOf(pid);
        return s && near(s->channels, channels) && !s->muted && s->output == sink_[output];
    };
    const std::vector<double> routed{own[0] * 0.72, own[1] * 0.72};

    auto& router = makeRouter();
    router.pageAppeared();
    ASSERT_TRUE(listed(1));
    router.setOutput("headphones", app("Player A"));
    router.setVolume(0.72, app("Player A"));
    router.start();
    ASSERT_TRUE(runUntil([&] { return at(a->pid(), routed, "headphones"); }, 20)) << describe(a->pid());

    for (int restart = 1; restart <= 5; ++restart) {
        // The server goes with its players; the player starts again once it is back and is routed anew from
        // its own volume, not from the one the route gave the server to remember.
        server.restart();
        ASSERT_TRUE(serverBack()) << restart;
        players_.clear();
        a = &play("a");
        EXPECT_TRUE(runUntil([&] { return at(a->pid(), routed, "headphones"); }, 30))
            << "restart " << restart << ": " << describe(a->pid());
    }

    // An orderly quit: the stream, the server's memory and so the player's next stream are as they were, also
    // once the server has started again from what it stored.
    router.shutdown();
    EXPECT_TRUE(test::eventually([&] { return at(a->pid(), own, "speakers"); }, 5s)) << describe(a->pid());
    router_.reset();
    players_.clear();
    if (test::testingPipeWire()) {
        // WirePlumber files what it remembers a moment after a change, in its state file.
        const auto file = folder_ / "server" / "home" / "state" / "wireplumber" / "restore-stream";
        std::string group = "Output/Audio:application.name:Player\\sA\\s" + std::to_string(::getpid()) + ":";
        auto stored = [&](const std::string& what) {
            std::ifstream in(file);
            for (std::string line; std::getline(in, line);)
                if (line.starts_with(group + what + "=")) return line.substr(group.size() + what.size() + 1);
            return std::string();
        };
        auto ownFiled = [&] {
            // Volumes are filed on the server's cubic scale.
            double left = 0, right = 0;
            return std::sscanf(stored("channelVolumes").c_str(), "%lf;%lf", &left, &right) == 2 &&
                   std::abs(std::cbrt(left) - own[0]) < 0.002 && std::abs(std::cbrt(right) - own[1]) < 0.002 &&
                   stored("target").empty();
        };
        EXPECT_TRUE(test::eventually(ownFiled, 10s))
            << "channelVolumes=" << stored("channelVolumes") << " target=" << stored("target");
    }
    server.restart();
    ASSERT_TRUE(serverBack());
    a = &play("a");
    ASSERT_TRUE(test::eventually([&] { return playsAtItsVolume(a->pid()); }, 20s));
    // The server gives a new stream what it remembers a moment after the stream appears.
    test::eventually([&] { return at(a->pid(), own, "speakers"); }, 3s);
    EXPECT_TRUE(at(a->pid(), own, "speakers")) << describe(a->pid());
    players_.clear();
}

// Run only as the child of the tests above.
TEST_F(AppAudioRouterLive, childRoutesUntilKilled) {
    const char* mirror = std::getenv("TAVRIX_ROUTE_CHILD");
    if (!mirror) GTEST_SKIP() << "runs as another test's child";
    mirror_ = mirror;
    auto& router = makeRouter();
    router.pageAppeared();
    ASSERT_TRUE(listed(1));
    router.setOutput("headphones", app("Player A"));
    router.setVolume(0.3, app("Player A"));
    for (;;)
        std::this_thread::sleep_for(1s);
}
