/*
 * Drives the engine with scripted readings and a hand-moved clock, so that rates, cached readings
 * and app rows have exact expected values. A fixture test sets `state`, advances the clock and
 * samples again; the engine remembers earlier counters, so the order of those steps decides the
 * result. The fake sources also count their reads in `state.reads`, which shows when a cached
 * value was used instead of a new reading. The rule tests call the engine's static functions on
 * hand-built rows, and the last two tests go through its thread instead of sampling directly.
 */
#include "TavrixKit/Live/MonitorEngine.hpp"

#include "Support/FakeEngineSources.hpp"
#include "Support/VirtualClock.hpp"

#include <gtest/gtest.h>

#include <future>
#include <map>
#include <thread>
#include <utility>

using namespace tavrix;
using test::FakeEngineSources;
using test::VirtualClock;

namespace {

AppIdentity app(const std::string& id) {
    return {AppIdentity::Kind::app, id};
}

ProcessSample process(std::int32_t pid, std::string name, AppIdentity identity, double cpu, std::uint64_t memory = 0) {
    ProcessSample p;
    p.pid = pid;
    p.name = std::move(name);
    p.path = "/opt/" + p.name;
    p.cpu = cpu;
    p.memory = memory;
    // Sets the flag that goes with the cpu and memory figures given here.
    p.hasUsage = true;
    p.app = std::move(identity);
    return p;
}

struct EngineFixture : ::testing::Test {
    // `state` and `clock` must be declared before `engine`, which is built from them and follows
    // later changes to both; members are destroyed in reverse order, so the engine goes first.
    FakeEngineSources::State state;
    VirtualClock clock;
    // The naming function returns the id itself, so an app row is called "/ed" in these tests
    // whatever its processes are called.
    MonitorEngine engine{std::make_unique<FakeEngineSources>(state), clock,
                         [](const AppIdentity& identity) { return identity.id; }};

    LiveSnapshot full(int top = 20) { return engine.sampleNow(SampleDetail::full, top, false); }
    LiveSnapshot light() { return engine.sampleNow(SampleDetail::light, 20, false); }
};

} // namespace

TEST_F(EngineFixture, ratesAreZeroOnFirstSampleThenFollowTheCounters) {
    state.disk.bytesRead = 1000;
    state.network = NetworkSnapshot{500, 100};
    auto first = light();
    EXPECT_EQ(first.diskReadPerSecond, 0);
    EXPECT_EQ(first.networkInPerSecond, 0);
    EXPECT_EQ(first.networkInTotal, 500u);

    clock.advance(2);
    state.disk.bytesRead = 3000;
    state.network = NetworkSnapshot{1500, 300};
    auto second = light();
    // Each rate is the counter's difference over two seconds: (3000 - 1000) / 2 = 1000, and for
    // the network (1500 - 500) / 2 = 500 in and (300 - 100) / 2 = 100 out.
    EXPECT_DOUBLE_EQ(second.diskReadPerSecond, 1000);
    EXPECT_DOUBLE_EQ(second.networkInPerSecond, 500);
    EXPECT_DOUBLE_EQ(second.networkOutPerSecond, 100);
    EXPECT_EQ(second.diskReadTotal, 3000u);
}

TEST_F(EngineFixture, fallingCountersAndStillClocksGiveZeroRates) {
    state.disk.bytesWritten = 5000;
    state.network = NetworkSnapshot{5000, 5000};
    // The result is dropped; the call only stores the first counters to compare with.
    light();
    // Same instant: no rate, but the counters are replaced.
    state.disk.bytesWritten = 9000;
    EXPECT_EQ(light().diskWritePerSecond, 0);
    clock.advance(1);
    // A disk went away and an interface was reset: counters fell.
    state.disk.bytesWritten = 100;
    state.network = NetworkSnapshot{10, 10};
    auto s = light();
    EXPECT_EQ(s.diskWritePerSecond, 0);
    EXPECT_EQ(s.networkInPerSecond, 0);
    clock.advance(1);
    state.disk.bytesWritten = 1100;
    // The fallen value 100 became the new baseline, so (1100 - 100) / 1 s gives 1000. Comparing
    // with the old 9000 would have kept the rate at zero.
    EXPECT_DOUBLE_EQ(light().diskWritePerSecond, 1000);
}

TEST_F(EngineFixture, aWallClockSetBackChangesNoRate) {
    state.processes = {process(7, "fetch", {AppIdentity::Kind::tool, "fetch"}, 0.1)};
    state.networkUsage = std::unordered_map<std::int32_t, ProcessTraffic>{{7, {1000, 100}}};
    state.disk.bytesRead = 1000;
    state.network = NetworkSnapshot{1000, 1000};
    full();

    for (double step : {-3600.0, +3600.0}) {
        clock.advance(2);
        // The wall clock is moved after the advance, so the monotonic clock has gone on by two
        // seconds while the date jumps an hour back, then an hour forward.
        clock.setWall(secondsSince1970(clock.now()) + step);
        state.disk.bytesRead += 2000;
        state.network->bytesIn += 4000;
        auto s = full();
        EXPECT_DOUBLE_EQ(s.diskReadPerSecond, 1000) << step;
        EXPECT_DOUBLE_EQ(s.networkInPerSecond, 2000) << step;
        ASSERT_EQ(s.networkApps.size(), 1u);
        // The per-process figures are the bytes since the last reading, not running counters: the
        // same 1000 bytes arrive at each sample, and over 2 s give 500.
        EXPECT_DOUBLE_EQ(s.networkApps[0].networkInRate, 500) << step;
        EXPECT_EQ(s.date, clock.now()); // the snapshot still carries the wall date
    }
}

TEST_F(EngineFixture, unreadableNetworkKeepsThePreviousReading) {
    state.network = NetworkSnapshot{1000, 0};
    light();
    clock.advance(1);
    state.network.reset();
    auto missing = light();
    EXPECT_EQ(missing.networkInPerSecond, 0);
    // A failed reading is reported as zero and not as the last known total, yet the engine keeps
    // that total for the next rate.
    EXPECT_EQ(missing.networkInTotal, 0u);
    clock.advance(1);
    state.network = NetworkSnapshot{3000, 0};
    // (3000 - 1000) / 2 s = 1000; dividing by the last second alone would give 2000.
    EXPECT_DOUBLE_EQ(light().networkInPerSecond, 1000); // over the two seconds since the last good reading
}

TEST_F(EngineFixture, lightSamplesCarryTheCachedFieldsOfTheLastFullSample) {
    state.disk = {0, 0, 500'000, 200'000, 10, "Root"};
    // The volume's free space, 190000, differs from the disk's 200000, so the check on
    // `diskAvailable` below tells which reading it came from.
    state.volumes = {VolumeInfo{"Root", "/", 500'000, 190'000, true}};
    state.temperatures = TemperatureSnapshot{};
    state.wifi = WiFiLink{-60, 433, "Wi-Fi 5"};
    state.wired = WiredPort{"enp3s0", "192.168.1.20", 1000};
    state.processes = {process(1, "a", app("/a"), 0.1)};
    state.smc = SMCSnapshot{{1200}, 8.5, std::nullopt, std::nullopt};
    state.gpuSnapshot = GPUSnapshot{};
    state.sound = SoundSnapshot{};

    auto before = light();
    // With no full sample yet there is nothing cached, and a light sample does not fetch these
    // fields itself.
    EXPECT_FALSE(before.diskAvailable || before.diskCapacity || before.diskName || before.wifi || before.wired ||
                 before.cpuTemperature);
    EXPECT_TRUE(before.volumes.empty());

    full();
    auto after = light();
    EXPECT_EQ(after.diskAvailable, 200'000);
    EXPECT_EQ(after.diskCapacity, 500'000);
    EXPECT_EQ(after.diskPurgeable, 10);
    EXPECT_EQ(after.diskName, "Root");
    EXPECT_EQ(after.volumes.size(), 1u);
    EXPECT_EQ(after.wifi, state.wifi);
    EXPECT_EQ(after.wired, state.wired);
    // ...but nothing that only a full sample reads.
    EXPECT_TRUE(after.apps.empty() && after.memoryHeavyApps.empty() && after.networkApps.empty() &&
                after.fanRPM.empty());
    EXPECT_EQ(after.appCount, 0);
    EXPECT_EQ(after.processCount, 0);
    EXPECT_FALSE(after.gpu || after.battery || after.sound || after.systemWatts || after.systemActivity);
    // Three samples were taken, but only the full one read these sources.
    EXPECT_EQ(state.reads["processes"], 1);
    EXPECT_EQ(state.reads["temperatures"], 1);
    EXPECT_EQ(state.reads["smc"], 1);
}

TEST_F(EngineFixture, slowReadingsKeepTheirIntervalsOnTheMonotonicClock) {
    full();
    EXPECT_EQ(state.reads["temperatures"], 1);
    EXPECT_EQ(state.reads["wifi"], 1);
    EXPECT_EQ(state.reads["diskWithFreeSpace"], 1);

    // Temperatures and Wi-Fi are due again at exactly 5 s: 4.9 s is too early, and the further 0.1
    // s triggers the read.
    clock.advance(4.9);
    full();
    EXPECT_EQ(state.reads["temperatures"], 1);
    clock.advance(0.1);
    full();
    EXPECT_EQ(state.reads["temperatures"], 2);
    EXPECT_EQ(state.reads["wifi"], 2);
    EXPECT_EQ(state.reads["diskWithFreeSpace"], 1);

    // The wall clock set back by a day freezes nothing.
    clock.setWall(secondsSince1970(clock.now()) - 86400);
    clock.advance(5);
    full();
    EXPECT_EQ(state.reads["temperatures"], 3);
    clock.advance(50);
    full();
    // Now 4.9 + 0.1 + 5 + 50 = 60 s have passed since the first disk reading with free space,
    // which makes it due again.
    EXPECT_EQ(state.reads["diskWithFreeSpace"], 2);
    EXPECT_EQ(state.reads["volumes"], 2);
}

TEST_F(EngineFixture, appRowsListsAndChildren) {
    state.processes = {
        process(1, "Editor", app("/ed"), 0.30, 100), process(2, "Helper", app("/ed"), 0.20, 50),
        process(3, "Helper", app("/ed"), 0.15, 50),  process(4, "tool", {AppIdentity::Kind::tool, "tool"}, 0.05, 900),
        process(5, "Solo", app("/solo"), 0.01, 10),
    };
    // A limit of zero empties only the `apps` list; the counts and the memory list still cover
    // every process.
    auto s = full(0);
    EXPECT_TRUE(s.apps.empty());
    EXPECT_EQ(s.appCount, 3);
    EXPECT_EQ(s.processCount, 5);
    ASSERT_EQ(s.memoryHeavyApps.size(), 3u);
    // Memory decides the order here: "tool" has 900, "/ed" 100 + 50 + 50 = 200 and "/solo" 10.
    EXPECT_EQ(s.memoryHeavyApps[0].name, "tool");
    EXPECT_EQ(s.memoryHeavyApps[1].name, "/ed");

    auto apps = full(20).apps;
    ASSERT_EQ(apps.size(), 3u);
    const AppUsage& editor = apps[0];
    EXPECT_EQ(editor.bundlePath, "/ed");
    EXPECT_EQ(editor.processCount, 3);
    ASSERT_EQ(editor.children.size(), 2u);
    // Processes of one app that share a name merge into one child. The two helpers add up to 0.20
    // + 0.15 = 0.35 and so come before Editor with 0.30.
    EXPECT_EQ(editor.children[0].name, "Helper × 2");
    EXPECT_EQ(editor.children[0].id(), "/ed|Helper");
    EXPECT_EQ(editor.children[0].identity.kind, AppIdentity::Kind::tool);
    EXPECT_DOUBLE_EQ(editor.children[0].cpu, 0.35);
    EXPECT_EQ(editor.children[0].processCount, 2);
    EXPECT_EQ(editor.children[1].name, "Editor");
    EXPECT_FALSE(editor.note); // the busiest child carries under 60 % of the app
    EXPECT_FALSE(editor.gpu);  // no process has a GPU entry
    EXPECT_EQ(apps[1].name, "tool");
    EXPECT_FALSE(apps[1].bundlePath);
    EXPECT_EQ(apps[2].name, "/solo");
    // An app with a single process gets no children, as the child would only repeat the row.
    EXPECT_TRUE(apps[2].children.empty());
}

TEST(MonitorEngineRules, notes) {
    // A note needs a child with at least 60 % of the app: 0.30 of 0.5 is exactly that, 0.29 is 58
    // %. The third child carries all of its app, but 0.19 is too little use for a note.
    struct Case {
        double app;
        double child;
        const char* childName;
        const char* note;
    } cases[] = {
        {0.5, 0.30, "Renderer", "mostly Renderer"},
        {0.5, 0.29, "Renderer", nullptr},
        {0.19, 0.19, "Renderer", nullptr},
        {0.5, 0.5, "Browser Helper", nullptr}, // begins with the app's name
    };
    for (const auto& c : cases) {
        AppUsage row({AppIdentity::Kind::app, "/b"}, "Browser", "/b", c.app, 0, 2);
        row.children.push_back(AppUsage({AppIdentity::Kind::tool, "/b|x"}, c.childName, std::nullopt, c.child, 0, 1));
        auto n = MonitorEngine::note(row);
        if (c.note)
            EXPECT_EQ(n, c.note);
        else
            EXPECT_FALSE(n) << c.app << " " << c.child;
    }
}

TEST(MonitorEngineRules, networkAppsOrderFilterAndCap) {
    std::vector<AppUsage> rows;
    for (int i = 0; i < 20; ++i) {
        AppUsage r({AppIdentity::Kind::tool, std::to_string(i)}, std::to_string(i), std::nullopt, 0, 0, 1);
        r.networkInRate = i; // row 0 moved nothing now...
        rows.push_back(r);
    }
    rows[0].networkInTotal = 5; // ...but has a total, so it stays, after the rows with traffic
    AppUsage idle({AppIdentity::Kind::tool, "idle"}, "idle", std::nullopt, 0, 0, 1);
    rows.push_back(idle);
    auto out = MonitorEngine::networkApps(rows);
    // The 21 rows are cut to 15, highest rate first, which leaves 19 down to 5.
    ASSERT_EQ(out.size(), 15u);
    EXPECT_EQ(out[0].name, "19");
    EXPECT_EQ(out[14].name, "5");
    // Only rows 0, 1 and 2 remain, so the cap no longer hides row 0, which stays on its total
    // alone.
    rows.resize(3);
    out = MonitorEngine::networkApps(rows);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out.back().name, "0");
}

TEST_F(EngineFixture, perProcessNetworkRatesUseAtLeastHalfASecond) {
    state.processes = {process(7, "fetch", {AppIdentity::Kind::tool, "fetch"}, 0.1)};
    // Process 99 has traffic but is not in the process table, so it adds no row.
    state.networkUsage = std::unordered_map<std::int32_t, ProcessTraffic>{{7, {1000, 100}}, {99, {5, 5}}};
    auto first = full();
    ASSERT_EQ(first.networkApps.size(), 1u);
    EXPECT_EQ(first.networkApps[0].networkInRate, 0); // no rate on the first reading
    EXPECT_EQ(first.networkApps[0].networkInTotal, 1000u);

    clock.advance(0.2);
    auto second = full();
    ASSERT_EQ(second.networkApps.size(), 1u);
    // Dividing by the real 0.2 s would give 5000; the floor of half a second keeps quick
    // successive samples from showing inflated rates.
    EXPECT_DOUBLE_EQ(second.networkApps[0].networkInRate, 2000); // 1000 bytes over 0.5 s
    // The engine adds up each reading itself: 1000 + 1000.
    EXPECT_EQ(second.networkApps[0].networkInTotal, 2000u);
}

TEST_F(EngineFixture, goneAppsLoseTheirNameAndNetworkTotal) {
    // Counts the calls of the naming function per id, which shows whether a name came from the
    // engine's cache.
    std::map<std::string, int> named;
    MonitorEngine counting{std::make_unique<FakeEngineSources>(state), clock, [&](const AppIdentity& identity) {
                               ++named[identity.id];
                               return identity.id;
                           }};
    const AppIdentity fetch{AppIdentity::Kind::tool, "fetch"};
    state.processes = {process(7, "fetch", fetch, 0.1), process(8, "stay", app("/stay"), 0.1)};
    state.networkUsage = std::unordered_map<std::int32_t, ProcessTraffic>{{7, {1000, 0}}};
    counting.sampleNow(SampleDetail::full, 20, false);
    counting.sampleNow(SampleDetail::full, 20, false);
    EXPECT_EQ(named["fetch"], 1); // named once while it runs

    // A full sample that lists other processes but not "fetch" is what makes the engine drop its
    // name and total.
    state.processes = {process(8, "stay", app("/stay"), 0.1)};
    state.networkUsage->clear();
    counting.sampleNow(SampleDetail::full, 20, false);
    counting.sampleNow(SampleDetail::light, 20, false); // a light sample sees no processes and forgets nothing
    // An empty table stands for a failed read. If it counted as every app having quit, "/stay"
    // would be named a second time below.
    auto saved = std::exchange(state.processes, {});
    counting.sampleNow(SampleDetail::full, 20, false); // nor does a process table that could not be read
    state.processes = saved;
    counting.sampleNow(SampleDetail::full, 20, false);
    EXPECT_EQ(named["/stay"], 1);

    // It comes back: named again, and its network total starts afresh.
    state.processes = {process(9, "fetch", fetch, 0.1), process(8, "stay", app("/stay"), 0.1)};
    state.networkUsage = std::unordered_map<std::int32_t, ProcessTraffic>{{9, {10, 0}}};
    clock.advance(1);
    auto s = counting.sampleNow(SampleDetail::full, 20, false);
    EXPECT_EQ(named["fetch"], 2);
    ASSERT_EQ(s.networkApps.size(), 1u);
    // The first two samples gave "fetch" 1000 bytes each, so a total that had survived would now
    // be 2010.
    EXPECT_EQ(s.networkApps[0].networkInTotal, 10u);
}

TEST_F(EngineFixture, sampleRunsOnTheEngineThread) {
    // `state` is filled before the request is queued and left alone until the future is ready, as
    // the engine's thread reads it meanwhile.
    state.cpu = CPUSnapshot{};
    state.cpu->user = 0.25;
    auto future = engine.sample(SampleDetail::light, 8, false);
    auto s = future.get();
    ASSERT_TRUE(s.cpu);
    EXPECT_EQ(s.cpu->user, 0.25);
}

TEST_F(EngineFixture, sampleHandsTheSnapshotToTheCallbackOnTheEngineThread) {
    state.processes = {process(1, "a", app("/a"), 0.1)};
    // The promise carries both the snapshot and the callback's thread id back to the test; waiting
    // on it also keeps the captured locals alive until the callback has used them.
    std::promise<std::pair<LiveSnapshot, std::thread::id>> delivered;
    engine.sample(SampleDetail::full, 8, false, [&](LiveSnapshot s) {
        delivered.set_value({std::move(s), std::this_thread::get_id()});
    });
    auto [s, thread] = delivered.get_future().get();
    EXPECT_NE(thread, std::this_thread::get_id());
    EXPECT_EQ(s.appCount, 1);
    EXPECT_EQ(state.reads["processes"], 1);
    // Callbacks and futures share the one queue: they run in the order they were asked for.
    std::vector<int> order;
    // `order` has no lock: both callbacks write it on the engine's thread, and the test reads it
    // only after this promise is fulfilled.
    std::promise<void> second;
    engine.sample(SampleDetail::light, 0, false, [&](LiveSnapshot) { order.push_back(1); });
    // The push has to come before set_value, which releases the waiting test; the other way round
    // the test could read `order` during the write.
    engine.sample(SampleDetail::light, 0, false, [&](LiveSnapshot) { order.push_back(2), second.set_value(); });
    second.get_future().get();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}
