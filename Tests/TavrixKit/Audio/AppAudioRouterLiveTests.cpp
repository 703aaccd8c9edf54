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
#include <filesystem>
#include <fstream>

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
                << "[Desktop Entry]\nType=Application\nName=Player " << char(std::toupper(*which)) << "\nExec="
                << program.string() << "\n";
        }
        mirror_ = folder_ / "run" / "audio-routes.json";
    }

    void TearDown() override {
        router_.reset();
        players_.clear();
        if (!folder_.empty()) fs::remove_all(folder_);
    }

    test::Child& play(const std::string& which, bool silent = false) {
        // The server files stream memory under the application name: one of its own for each test process, so
        // tests running side by side on the one server never share it.
        std::vector<std::string> args{(folder_ / "bin" / ("player-" + which)).string(), "--name",
                                      "Player " + std::string(1, char(std::toupper(which[0]))) + " " +
                                          std::to_string(::getpid())};
        if (silent) args.push_back("--silent");
        players_.push_back(std::make_unique<test::Child>(args));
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

    /// Lets the router's clock run with real time for `seconds`.
    void run(double seconds) {
        for (double t = 0; t < seconds; t += 0.05) {
            std::this_thread::sleep_for(50ms);
            scheduler_.advance(0.05);
        }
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

    static double gainOf(const platform::PlaybackStream& s) {
        return s.channels.empty() ? -1 : s.channels.front();
    }

    fs::path folder_, mirror_;
    std::unique_ptr<platform::LinuxAudioSystem> audio_;
    test::VirtualScheduler scheduler_;
    std::unique_ptr<SettingsStore> store_ = makeMemorySettingsStore();
    std::unique_ptr<AudioRouter> router_;
    std::vector<std::unique_ptr<test::Child>> players_;
    std::map<std::string, std::uint32_t> sink_;
};

const double thirty = double(pa_sw_volume_from_linear(0.3)) / PA_VOLUME_NORM;

} // namespace

TEST_F(AppAudioRouterLive, routesEachPlayerAloneAndLeavesToolsOut) {
    auto& a = play("a");
    auto& b = play("b");
    test::Child tool({"paplay", "--raw", "/dev/zero"});
    ASSERT_TRUE(test::eventually([&] { return streamOf(a.pid()) && streamOf(b.pid()) && streamOf(tool.pid()); }, 3s));
    auto& router = makeRouter();
    router.pageAppeared();
    ASSERT_TRUE(listed(2));
    EXPECT_EQ(router.apps()[0].name, "Player A");
    EXPECT_EQ(router.apps()[1].name, "Player B");

    router.setVolume(0.3, app("Player A"));
    EXPECT_NEAR(gainOf(*streamOf(a.pid())), thirty, 0.001);
    EXPECT_NEAR(gainOf(*streamOf(b.pid())), 1.0, 0.001);
    EXPECT_NEAR(gainOf(*streamOf(tool.pid())), 1.0, 0.001);

    router.setOutput("headphones", app("Player A"));
    EXPECT_EQ(streamOf(a.pid())->output, sink_["headphones"]);
    EXPECT_EQ(streamOf(b.pid())->output, sink_["speakers"]);

    router.setMuted(true, app("Player A"));
    EXPECT_TRUE(streamOf(a.pid())->muted);
    EXPECT_FALSE(streamOf(b.pid())->muted);

    // B still sounds, A is silent on its sink: the router's meters tell.
    router.setNowPlayingWanted(true);
    router.start();
    ASSERT_TRUE(onlyPlaying("Player B"));
    EXPECT_GT(router.liveLevel({app("Player B").id}), 0.3f);
    EXPECT_EQ(router.liveLevel({app("Player A").id}), 0.0f);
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
    ASSERT_TRUE(test::eventually([&] { return streamOf(a->pid()).has_value(); }, 3s));
    auto& router = makeRouter();
    router.pageAppeared();
    ASSERT_TRUE(listed(1));
    const auto before = *streamOf(a->pid());
    const auto memory = audio_->streamMemory(before.restoreKey);

    router.setVolume(0.3, app("Player A"));
    EXPECT_NEAR(gainOf(*streamOf(a->pid())), thirty, 0.001);
    router.setOutput("headphones", app("Player A"));
    EXPECT_EQ(streamOf(a->pid())->output, sink_["headphones"]);
    router.setOutput(std::nullopt, app("Player A"));
    router.setVolume(1.0, app("Player A"));
    auto after = *streamOf(a->pid());
    EXPECT_EQ(after.channels, before.channels);
    EXPECT_EQ(after.output, sink_["speakers"]);
    auto describe = [](const std::optional<platform::StreamMemory>& m) {
        if (!m) return std::string("none");
        std::string out = m->key + " output=" + m->output.value_or("-") + " muted=" +
                          (m->muted ? std::to_string(*m->muted) : "-") + " channels=";
        for (double c : m->channels)
            out += std::to_string(c) + ",";
        return out;
    };
    EXPECT_EQ(describe(audio_->streamMemory(before.restoreKey)), describe(memory));

    // The player's next stream starts at its own volume, not at the 30 % it had here.
    players_.clear();
    a = &play("a");
    ASSERT_TRUE(test::eventually([&] { return streamOf(a->pid()).has_value(); }, 3s));
    EXPECT_EQ(streamOf(a->pid())->channels, before.channels);
    EXPECT_EQ(streamOf(a->pid())->output, sink_["speakers"]);
}

TEST_F(AppAudioRouterLive, anOrderlyQuitStoresTheLastChangeAndPutsEveryStreamBack) {
    auto& a = play("a");
    ASSERT_TRUE(test::eventually([&] { return streamOf(a.pid()).has_value(); }, 3s));
    auto& router = makeRouter();
    router.pageAppeared();
    ASSERT_TRUE(listed(1));
    const auto before = *streamOf(a.pid());
    router.setOutput("headphones", app("Player A"));
    router.setVolume(0.3, app("Player A"));
    router.shutdown(); // well within 0.4 s of the change
    EXPECT_EQ(store_->value("appAudioSettings")->at(app("Player A").id).at("outputUID"), "headphones");
    EXPECT_EQ(streamOf(a.pid())->channels, before.channels);
    EXPECT_EQ(streamOf(a.pid())->output, sink_["speakers"]);
}

TEST_F(AppAudioRouterLive, afterAKillTheNextStartPutsThePlayerBackFirst) {
    auto& a = play("a");
    ASSERT_TRUE(test::eventually([&] { return streamOf(a.pid()).has_value(); }, 3s));
    const auto before = *streamOf(a.pid());
    {
        // A run of the router in a child process, killed while it routes A.
        test::Child run({"/proc/self/exe", "--gtest_filter=AppAudioRouterLive.childRoutesUntilKilled"},
                        {"TAVRIX_ROUTE_CHILD=" + mirror_.string(), "XDG_DATA_HOME=" + (folder_ / "data").string()});
        ASSERT_TRUE(test::eventually([&] { return std::abs(gainOf(*streamOf(a.pid())) - thirty) < 0.001; }, 10s));
        ::kill(run.pid(), SIGKILL);
    }
    EXPECT_TRUE(fs::exists(mirror_));
    EXPECT_EQ(streamOf(a.pid())->output, sink_["headphones"]);

    auto& router = makeRouter();
    router.start();
    EXPECT_EQ(streamOf(a.pid())->channels, before.channels);
    EXPECT_EQ(streamOf(a.pid())->output, sink_["speakers"]);
    EXPECT_FALSE(fs::exists(mirror_));
}

TEST_F(AppAudioRouterLive, killsAndAStalledServerLeaveNoStreamChangedForGood) {
    // A server of this test's own, since it is stopped for a while.
    test::PrivateSoundServer server(folder_ / "server");
    struct UseServer {
        explicit UseServer(const std::string& address) {
            if (const char* old = std::getenv("PULSE_SERVER")) before = old;
            ::setenv("PULSE_SERVER", address.c_str(), 1);
        }
        ~UseServer() { ::setenv("PULSE_SERVER", before.c_str(), 1); }
        std::string before;
    } useServer(server.address());
    platform::AudioServerTiming quick{200ms, 100ms, 200ms};
    audio_ = std::make_unique<platform::LinuxAudioSystem>(server.address(), quick);
    ASSERT_TRUE(test::eventually([&] { return audio_->isReachable(); }, 5s));
    sink_ = sinkIds();

    auto& a1 = play("a");
    ASSERT_TRUE(test::eventually([&] { return streamOf(a1.pid()).has_value(); }, 3s));
    const auto before = *streamOf(a1.pid());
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
        test::Child run({"/proc/self/exe", "--gtest_filter=AppAudioRouterLive.childRoutesUntilKilled"},
                        {"TAVRIX_ROUTE_CHILD=" + mirror_.string(), "XDG_DATA_HOME=" + (folder_ / "data").string()});
        ASSERT_TRUE(test::eventually([&] { return std::abs(gainOf(*streamOf(a1.pid())) - thirty) < 0.001; }, 10s));
        ::kill(run.pid(), SIGKILL);
    }
    // Started while no router runs: the server gives it what the killed run made it remember.
    auto& a2 = play("a");
    ASSERT_TRUE(test::eventually([&] { return streamOf(a2.pid()).has_value(); }, 3s));
    ASSERT_NEAR(gainOf(*streamOf(a2.pid())), thirty, 0.001);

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
        5s)) << describe(a1.pid()) << " / " << describe(a2.pid()) << " / before " << gainOf(before);
    EXPECT_FALSE(fs::exists(mirror_));

    // Routed again, then an orderly quit: both go back, and the player's next stream starts as it was.
    router.pageAppeared();
    ASSERT_TRUE(listed(1));
    router.setOutput("headphones", app("Player A"));
    router.setVolume(0.3, app("Player A"));
    EXPECT_NEAR(gainOf(*streamOf(a2.pid())), thirty, 0.001);
    router.shutdown();
    EXPECT_TRUE(atOriginal(a1.pid()));
    EXPECT_TRUE(atOriginal(a2.pid()));
    players_.clear();
    auto& a3 = play("a");
    ASSERT_TRUE(test::eventually([&] { return streamOf(a3.pid()).has_value(); }, 3s));
    EXPECT_TRUE(atOriginal(a3.pid()));

    router_.reset();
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
