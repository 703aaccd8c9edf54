#include "AudioTestWorld.hpp"
#include "TavrixKit/Audio/AppAudioTap.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <unistd.h>

using namespace tavrix;
using test::AudioTestWorld;
using Write = test::FakeAudioSystem::StreamWrite;
using Kind = Write::Kind;

namespace {

const MonoTime t0{};

std::unique_ptr<AppAudioTap> route(AudioTapContext& context, std::vector<std::uint32_t> clients, std::string output,
                                   float gain, std::optional<std::string> source = "speakers") {
    return AppAudioTap::make(std::move(clients), std::move(output), gain, false, std::move(source), context, t0);
}

} // namespace

TEST(AppAudioTap, appliesTheGainAsEachStreamsLinearVolumeAndMutesAtZero) {
    AudioTestWorld world;
    world.addApp(100, "A", 1, 10);
    world.addStream(1, 11, false);
    world.addApp(101, "B", 2, 20);
    AudioTapContext context(world.audio, std::nullopt);
    auto tap = route(context, {1}, "speakers", 0.3f);
    ASSERT_TRUE(tap);
    EXPECT_EQ(world.audio.streamWrites,
              (std::vector<Write>{{Kind::gain, 10, double(0.3f)}, {Kind::gain, 11, double(0.3f)}}));

    struct Case {
        float set;
        float stored;
    } cases[] = {{1.5f, 1.0f}, {-1.0f, 0.0f}, {0.5f, 0.5f}};
    for (const auto& c : cases) {
        tap->setVolume(c.set);
        EXPECT_EQ(tap->volume(), c.stored);
    }
    world.audio.streamWrites.clear();
    tap->setVolume(0);
    EXPECT_TRUE(world.audio.findStream(10)->muted);
    tap->setVolume(0); // unchanged: nothing written
    tap->setVolume(0.7f);
    EXPECT_FALSE(world.audio.findStream(10)->muted);
    EXPECT_EQ(world.audio.streamWrites.size(), 6u); // mute ×2, then gain and unmute ×2
    EXPECT_EQ(world.audio.findStream(20)->channels, (std::vector<double>{0.8, 0.8})); // B untouched

    auto meter = AppAudioTap::make({1}, "speakers", 0.9f, true, std::nullopt, context, t0);
    meter->setVolume(0.9f);
    EXPECT_EQ(meter->volume(), 0.0f);
}

TEST(AppAudioTap, movesStreamsOnlyForAChosenOutput) {
    struct Case {
        std::string output;
        std::optional<std::string> source;
        std::uint32_t sinkAfter;
    } cases[] = {
        {"headphones", "speakers", 2},   // chosen output
        {"speakers", "speakers", 1},     // follows the default
        {"headphones", "headphones", 1}, // follows the default, which is the headphones: never moved
    };
    for (const auto& c : cases) {
        AudioTestWorld world;
        world.addApp(100, "A", 1, 10);
        AudioTapContext context(world.audio, std::nullopt);
        auto tap = route(context, {1}, c.output, 0.5f, c.source);
        EXPECT_EQ(world.audio.findStream(10)->output, c.sinkAfter) << c.output;
    }
}

TEST(AppAudioTap, reportsLevelsBeforeTheGain) {
    AudioTestWorld world;
    world.addApp(100, "A", 1, 10);
    AudioTapContext context(world.audio, std::nullopt);
    auto tap = route(context, {1}, "speakers", 0.5f);
    EXPECT_FALSE(tap->hasHeardSound());
    world.audio.sound(10, 0.05f); // a gain of 0.5 on the server's cubic scale leaves an eighth of the samples
    EXPECT_FLOAT_EQ(tap->latestLevel(), 0.4f);
    EXPECT_FLOAT_EQ(tap->takeRecentPeak(), 0.4f);
    EXPECT_EQ(tap->takeRecentPeak(), 0.0f); // nothing came in between
    EXPECT_TRUE(tap->hasHeardSound());
    world.audio.sound(10, 0.9f);
    EXPECT_EQ(tap->takeRecentPeak(), 1.0f); // capped
    tap->setVolume(0);
    world.audio.sound(10, 0.3f);
    EXPECT_EQ(tap->takeRecentPeak(), 0.0f); // a muted stream tells nothing
    EXPECT_TRUE(tap->isRunning());
    world.setPlaying(10, false);
    context.rescan();
    tap->sync();
    EXPECT_FALSE(tap->isRunning());
}

TEST(AppAudioTap, keepsMeasuringAStreamWhateverMovesItOrEndsItsMeter) {
    // The server ends a stream's meters when the stream moves (the fake does as PulseAudio does).
    AudioTestWorld world;
    world.addApp(100, "A", 1, 10);
    AudioTapContext context(world.audio, std::nullopt);
    auto tap = route(context, {1}, "headphones", 1.0f); // moved by the route as it starts
    ASSERT_EQ(world.audio.findStream(10)->output, 2u);
    world.audio.sound(10, 0.5f);
    EXPECT_EQ(tap->latestLevel(), 0.5f);
    EXPECT_TRUE(tap->hasHeardSound());

    world.audio.moveStream(10, 1); // moved by someone else
    EXPECT_EQ(tap->latestLevel(), 0.0f);
    context.rescan();
    tap->sync(); // moved back to the chosen output, and measured there
    EXPECT_EQ(world.audio.findStream(10)->output, 2u);
    world.audio.sound(10, 0.3f);
    EXPECT_EQ(tap->latestLevel(), 0.3f);

    for (auto token : world.audio.metersOn(10)) // ended for another reason (the connection dropped)
        world.audio.meters[token].levels.ended = true;
    EXPECT_EQ(tap->latestLevel(), 0.0f);
    tap->sync();
    world.audio.sound(10, 0.2f);
    EXPECT_EQ(tap->latestLevel(), 0.2f);
    EXPECT_EQ(world.audio.metersOn(10).size(), 1u);
    tap->stop();
    EXPECT_EQ(world.audio.openMeters(), 0u);
}

TEST(AppAudioTap, estimatesTheLevelBeforeTheGainOnlyWhereItsMeterCanTell) {
    const float step16 = 1.0f / 32768, step24 = 1.0f / 8388608;
    struct Case {
        float measured, gain, floor;
        std::optional<float> level;
    } cases[] = {
        {0.05f, 0.5f, step16, 0.4f},                         // an eighth of the samples at half the gain
        {0.9f, 0.5f, step16, 1.0f},                          // capped at full scale
        {0.0f, 0.5f, step16, 0.0f},                          // silence
        {step16, 0.1f, step16, step16 * 1000},               // one step at 10 %: about 3 % of full scale
        {2 * step16, 0.05f, step16, 2 * step16 / 0.000125f}, // at 5 % one step is a quarter of full scale
        {step16, 0.04f, step16, std::nullopt},               // at 4 % one step would read as half the scale
        {step16, 0.03f, step16, std::nullopt},               // at 3 % one step would read as more than full scale
        {0.0f, 0.03f, step16, std::nullopt},                 // and silence cannot be told either
        {step24, 0.03f, step24, step24 / 0.000027f},         // a 24-bit output tells it
        {0.2f, 0.0f, step16, std::nullopt},                  // muted: nothing is known
    };
    for (const auto& c : cases) {
        auto level = AppAudioTap::levelBeforeGain(c.measured, c.gain, c.floor);
        ASSERT_EQ(level.has_value(), c.level.has_value()) << c.measured << " at " << c.gain;
        if (level) {
            EXPECT_NEAR(*level, *c.level, *c.level * 1e-4) << c.measured << " at " << c.gain;
        }
    }

    // A route at 3 % on a 16-bit output: bars stay down, the app counts as sounding and is never protected.
    AudioTestWorld world;
    world.addApp(100, "A", 1, 10);
    AudioTapContext context(world.audio, std::nullopt);
    auto tap = route(context, {1}, "speakers", 0.03f);
    EXPECT_FALSE(tap->levelKnown());
    EXPECT_TRUE(tap->hasHeardSound());
    world.audio.sound(10, step16);
    EXPECT_EQ(tap->latestLevel(), 0.0f);
    tap->setVolume(0.5f);
    EXPECT_TRUE(tap->levelKnown());
}

TEST(AppAudioTap, takesInLaterStreamsAndLetsGoOfEndedOnes) {
    AudioTestWorld world;
    world.addApp(100, "A", 1, 10);
    AudioTapContext context(world.audio, std::nullopt);
    auto tap = route(context, {1}, "headphones", 0.4f);
    world.addStream(1, 12, true);
    std::erase_if(world.audio.playback, [](auto& s) { return s.id == 10; });
    context.rescan();
    tap->sync();
    EXPECT_EQ(world.audio.findStream(12)->output, 2u);
    EXPECT_EQ(world.audio.findStream(12)->channels, (std::vector<double>{0.8 * 0.4f, 0.8 * 0.4f}));
    EXPECT_EQ(world.audio.metersOn(10).size(), 0u);
    EXPECT_EQ(world.audio.metersOn(12).size(), 1u);
}

TEST(AppAudioTap, stopPutsStreamsAndTheServersMemoryBack) {
    AudioTestWorld world;
    world.addApp(100, "A", 1, 10);
    world.audio.findStream(10)->muted = true;
    const std::string key = "sink-input-by-application-name:A";
    const platform::StreamMemory memory{key, "speakers", {0.8, 0.8}, true};
    world.audio.memories[key] = memory;
    AudioTapContext context(world.audio, std::nullopt);
    auto tap = route(context, {1}, "headphones", 0.1f);
    world.audio.memories[key] = {key, "headphones", {0.1, 0.1}, false}; // the server remembered our route
    EXPECT_EQ(world.audio.findStream(10)->output, 2u);

    tap->stop();
    tap->stop();
    auto* s = world.audio.findStream(10);
    EXPECT_EQ(s->channels, (std::vector<double>{0.8, 0.8}));
    EXPECT_TRUE(s->muted);
    EXPECT_EQ(s->output, 1u);
    EXPECT_EQ(world.audio.memories[key], memory);
    EXPECT_EQ(world.audio.openMeters(), 0u);
}

TEST(AppAudioTap, aServerStartedAgainNeverMakesARoutedStreamAnOriginal) {
    // The server comes back with the same indices (PipeWire numbers its objects alike at each start): the
    // player's new stream starts at what the server remembered, which may be the route's values or, when it
    // went before filing them, nothing; neither is taken as the player's own.
    AudioTestWorld world;
    world.addApp(100, "A", 1, 10);
    world.audio.findStream(10)->channels = {0.4, 0.2};
    const std::string key = "sink-input-by-application-name:A";
    const platform::StreamMemory memory{key, std::nullopt, {0.4, 0.2}, false};
    world.audio.memories[key] = memory;
    AudioTapContext context(world.audio, std::nullopt);
    auto tap = route(context, {1}, "headphones", 0.5f);
    const std::vector<double> routed{0.4 * 0.5f, 0.2 * 0.5f};
    ASSERT_EQ(world.audio.findStream(10)->channels, routed);
    world.audio.memories[key] = {key, "headphones", routed, false}; // the server remembered the route

    for (int restart = 0; restart < 2; ++restart) {
        ++world.audio.instance;
        if (restart == 0) {
            // Back before the player: the group's memory is put back at once, and the group still known.
            auto stream = *world.audio.findStream(10);
            std::erase_if(world.audio.playback, [](auto& s) { return s.id == 10; });
            ASSERT_TRUE(context.rescan());
            context.ledger().retryPending();
            tap->sync();
            EXPECT_EQ(world.audio.memories[key], memory);
            EXPECT_FALSE(context.ledger().hasPending());
            world.audio.playback.push_back(stream);
        }
        world.audio.findStream(10)->channels = restart == 0 ? std::vector<double>{1.0, 1.0} : routed;
        world.audio.findStream(10)->output = restart == 0 ? 1 : 2;
        ASSERT_TRUE(context.rescan());
        context.ledger().retryPending();
        tap->sync();
        EXPECT_EQ(world.audio.findStream(10)->channels, routed) << restart; // its own volume, at the gain
        EXPECT_EQ(world.audio.findStream(10)->output, 2u);
        EXPECT_EQ(world.audio.metersOn(10).size(), 1u);
    }
    tap->stop();
    EXPECT_EQ(world.audio.findStream(10)->channels, (std::vector<double>{0.4, 0.2}));
    EXPECT_EQ(world.audio.findStream(10)->output, 1u);
    EXPECT_EQ(world.audio.memories[key], memory);
}

TEST(AppAudioTap, stopMovesAMovedStreamBackEvenWhileItIsStillListedWhereItStarted) {
    // A server may say yes to a move and link the stream a moment later (PipeWire does): until then it lists
    // the stream where it was. Putting it back must still ask for the move, or the late one wins.
    AudioTestWorld world;
    world.addApp(100, "A", 1, 10);
    AudioTapContext context(world.audio, std::nullopt);
    auto tap = route(context, {1}, "headphones", 0.5f);
    ASSERT_EQ(world.audio.findStream(10)->output, 2u);
    world.audio.findStream(10)->output = 1; // the move to the headphones has not landed yet
    world.audio.streamWrites.clear();
    tap->stop();
    const auto& writes = world.audio.streamWrites;
    EXPECT_NE(std::find(writes.begin(), writes.end(), Write{Kind::move, 10, 1.0}), writes.end());
}

TEST(AppAudioTap, aMemoryThatWasNotThereIsForgottenAgain) {
    AudioTestWorld world;
    world.addApp(100, "A", 1, 10);
    AudioTapContext context(world.audio, std::nullopt);
    auto tap = route(context, {1}, "speakers", 0.5f);
    world.audio.memories["sink-input-by-application-name:A"] = {"sink-input-by-application-name:A", {}, {0.5}, {}};
    tap.reset(); // releasing stops
    EXPECT_TRUE(world.audio.memories.empty());
}

TEST(AppAudioTap, aNewRouteTakesTheStreamsOverSoTheOldStopUndoesNothing) {
    AudioTestWorld world;
    world.addApp(100, "A", 1, 10);
    AudioTapContext context(world.audio, std::nullopt);
    auto old = route(context, {1}, "speakers", 0.5f);
    auto fresh = route(context, {1}, "headphones", 0.3f);
    old->stop();
    EXPECT_EQ(world.audio.findStream(10)->output, 2u);
    EXPECT_EQ(world.audio.findStream(10)->channels, (std::vector<double>{0.8 * 0.3f, 0.8 * 0.3f}));
    fresh->stop();
    EXPECT_EQ(world.audio.findStream(10)->output, 1u);
    EXPECT_EQ(world.audio.findStream(10)->channels, (std::vector<double>{0.8, 0.8})); // the first original
}

TEST(AppAudioTap, neverTouchesAStreamIndexTheServerGaveToAnotherClient) {
    AudioTestWorld world;
    world.addApp(100, "A", 1, 10);
    AudioTapContext context(world.audio, std::nullopt);
    auto tap = route(context, {1}, "speakers", 0.5f);
    world.audio.findStream(10)->client = 9; // the index now names another client's stream
    world.audio.streamWrites.clear();
    tap->setVolume(0.2f);
    tap->stop();
    EXPECT_TRUE(world.audio.streamWrites.empty());
}

TEST(AppAudioTap, afterAKillTheNextStartPutsBackWhatTheMirrorLists) {
    const auto folder = std::filesystem::temp_directory_path() / ("tavrix-ledger-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    const auto mirror = folder / "Tavrix" / "audio-routes.json";
    AudioTestWorld world;
    world.addApp(100, "A", 1, 10);
    std::string leftover;
    {
        AudioTapContext context(world.audio, mirror);
        auto tap = route(context, {1}, "headphones", 0.2f);
        std::ifstream in(mirror);
        std::getline(in, leftover);
    }
    // As if killed while routing: the stream stays changed and the mirror stays behind.
    world.audio.findStream(10)->output = 2;
    world.audio.findStream(10)->channels = {0.2, 0.2};
    std::ofstream(mirror) << leftover;

    AudioTapContext next(world.audio, mirror);
    auto other = route(next, {2}, "speakers", 0.5f); // any route first puts the leftovers back
    EXPECT_EQ(world.audio.findStream(10)->output, 1u);
    EXPECT_EQ(world.audio.findStream(10)->channels, (std::vector<double>{0.8, 0.8}));
    EXPECT_FALSE(std::filesystem::exists(mirror));
    std::filesystem::remove_all(folder);
}

TEST(AppAudioTap, whatCannotBePutBackWaitsForTheServerAndLaterStreamsOfTheGroupGoBackToWhereItStarted) {
    const auto folder = std::filesystem::temp_directory_path() / ("tavrix-ledger-wait-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    const auto mirror = folder / "Tavrix" / "audio-routes.json";
    const std::string key = "sink-input-by-application-name:A";
    AudioTestWorld world;
    world.addApp(100, "A", 1, 10);
    const platform::StreamMemory remembered{key, "speakers", {0.8, 0.8}, false};
    world.audio.memories[key] = remembered;
    auto original = [&](std::uint32_t stream) {
        const auto* s = world.audio.findStream(stream);
        return s && s->output == 1u && s->channels == std::vector<double>{0.8, 0.8} && !s->muted;
    };
    {
        AudioTapContext context(world.audio, mirror);
        auto tap = route(context, {1}, "headphones", 0.2f);
        // The server now remembers the routed values for the group and gives them to its next stream.
        world.audio.memories[key] = {key, "headphones", {0.2, 0.2}, false};
        world.addStream(1, 11, true, 2, key);
        world.audio.findStream(11)->channels = {0.2, 0.2};
        context.rescan();
        tap->sync();
        // A stream of the group that starts with no route to take it in.
        world.audio.audioClients.push_back({3, 300, false});
        world.addStream(3, 30, true, 2, key);
        world.audio.findStream(30)->channels = {0.2, 0.2};

        world.audio.reachable = false;
        tap->stop();
        EXPECT_TRUE(context.ledger().hasPending());
        EXPECT_TRUE(std::filesystem::exists(mirror)); // as after a crash: the next run has it
        world.audio.reachable = true;
        context.ledger().retryPending();
        for (std::uint32_t stream : {10u, 11u, 30u})
            EXPECT_TRUE(original(stream)) << stream;
        EXPECT_EQ(world.audio.memories[key], remembered);
        EXPECT_FALSE(context.ledger().hasPending());
        EXPECT_FALSE(std::filesystem::exists(mirror));
    }
    std::filesystem::remove_all(folder);
}

TEST(AppAudioTap, failsWithoutAServerOrAnUnknownOutput) {
    AudioTestWorld world;
    AudioTapContext context(world.audio, std::nullopt);
    AppAudioTap::Failure failure{};
    EXPECT_FALSE(AppAudioTap::make({1}, "nowhere", 1, false, {}, context, t0, &failure));
    EXPECT_EQ(failure.step, AppAudioTap::Failure::Step::aggregate);
    world.audio.reachable = false;
    AudioTapContext offline(world.audio, std::nullopt);
    EXPECT_FALSE(AppAudioTap::make({1}, "speakers", 1, false, {}, offline, t0, &failure));
    EXPECT_EQ(failure.step, AppAudioTap::Failure::Step::tap);
}
