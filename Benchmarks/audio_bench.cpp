// One pass of the sound router with a rescan, over a fake server of 40 clients and 80 streams, with 10
// routed apps and 6 metered ones.

#include "Support/FakeAudioSystem.hpp"
#include "Support/VirtualScheduler.hpp"
#include "TavrixKit/Audio/AudioRouter.hpp"

#include <benchmark/benchmark.h>

using namespace tavrix;

static void BM_RouterPass(benchmark::State& state) {
    test::FakeAudioSystem audio;
    audio.outputs = {test::FakeAudioSystem::device(1, "Speakers", "speakers"),
                     test::FakeAudioSystem::device(2, "Headphones", "headphones")};
    audio.defaultOutput = 1;
    // Clients 0…15 are apps (0…9 routed and paused, 10…15 playing), 16…39 tools; two streams each.
    for (std::uint32_t c = 0; c < 40; ++c) {
        audio.audioClients.push_back({c, std::int32_t(1000 + c), false});
        for (std::uint32_t s = 0; s < 2; ++s)
            audio.playback.push_back({c * 2 + s, c, 1, c >= 10, {1.0, 1.0}, false, "key" + std::to_string(c)});
    }
    auto lookup = std::make_shared<AudioAppLookup>(
        [](std::int32_t) { return std::optional<std::uint64_t>(1); },
        [](std::int32_t pid) {
            const int c = pid - 1000;
            platform::ProcessOrigin origin{"/usr/bin/p" + std::to_string(c), {}};
            if (c < 16) origin.app = AppIdentity{AppIdentity::Kind::app, "/apps/app" + std::to_string(c) + ".desktop"};
            return std::optional(origin);
        },
        [](const AppIdentity& identity) { return identity.id; });

    test::VirtualScheduler scheduler;
    auto settings = makeMemorySettingsStore();
    AudioRouter::Environment env{audio, scheduler, *settings};
    env.permission = [] { return AudioRouter::Status::granted; };
    env.lookup = lookup;
    AudioRouter router(std::move(env));
    router.pageAppeared();
    for (const auto& app : std::vector<AudioApp>(router.apps()))
        if (app.id < "/apps/app10" && app.id.size() == std::string("/apps/app0.desktop").size())
            router.setVolume(0.5, app);
    router.setNowPlayingWanted(true);
    router.start();
    scheduler.advance(1.0);

    for (auto _ : state) {
        audio.emitStreams(); // the activity watcher's call: a refresh and a now-playing scan, both rescanning
        scheduler.advance(AudioActivityWatcher::kDebounce);
    }
    int routed = 0;
    for (const auto& app : router.apps())
        routed += router.routingState(app.id) == AudioRouter::RoutingState::routed;
    state.counters["routed"] = routed;
    state.counters["meters"] = double(audio.openMeters());
}
BENCHMARK(BM_RouterPass);

BENCHMARK_MAIN();
