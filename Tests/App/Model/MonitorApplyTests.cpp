/*
 * Feeds hand-made snapshots to a Monitor and checks what it publishes, graphs, records and passes
 * to its services, along with the pure helpers for strain, the sound symbol, watts and graph
 * scales. Most tests build a MonitorRig, call apply in time order and read the published snapshot
 * or the histories. Order matters because the monitor keeps state between samples: carried-over
 * figures, logs per app and volume changes made by the user. Tests that need to watch a service
 * replace it before they construct their own Monitor.
 */
#include "MonitorRig.hpp"
#include "SoundSymbol.hpp"
#include "Strain.hpp"

#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::app;
using tavrix::test::MonitorRig;

namespace {

// Offsets from a fixed start keep ages exact: at(65.5) is 65.5 s after at(0) whatever the real
// clock says.
WallTime at(double seconds) {
    return wallTimeFromSeconds1970(1'800'000'000.0 + seconds);
}

// The id doubles as the shown name. The GPU share is set afterwards because the constructor call
// has no place for it.
AppUsage row(const std::string& id, double cpu, std::optional<double> gpu = std::nullopt, std::uint64_t memory = 0) {
    AppUsage r(AppIdentity{AppIdentity::Kind::app, id}, id, std::nullopt, cpu, memory, 1);
    r.gpu = gpu;
    return r;
}

} // namespace

// Memory pressure is tested first, then serious or critical heat, then a busy CPU. Each case that
// should win is paired with weaker causes where possible, so a changed order shows up as the wrong
// metric.
TEST(Strain, detectTakesMemoryThenCPUOrHeat) {
    struct Case {
        const char* name;
        MemoryPressure pressure;
        std::uint64_t total;
        double load;
        ThermalState thermal;
        std::optional<double> celsius;
        bool fahrenheit;
        std::optional<Strain> expected;
    };
    // Percentages and degrees are rounded to whole numbers: 88.4°C shows as 88°C, and in
    // Fahrenheit 88.4 × 1.8 + 32 = 191.12 shows as 191°F. Heat without a reading falls back to the
    // word "Hot" as its value.
    const std::vector<Case> cases{
        {"memory wins over heat and CPU", MemoryPressure::warning, 200, 1.0, ThermalState::critical, 99, false,
         Strain{"Memory 50%", Metric::memory, "50%"}},
        {"memory share halves away from zero",
         MemoryPressure::critical,
         1000,
         0,
         ThermalState::nominal,
         {},
         false,
         Strain{"Memory 11%", Metric::memory, "11%"}}, // used 105 of 1000 → 10.5 → 11
        {"memory total of 0 counts as 1",
         MemoryPressure::critical,
         0,
         0,
         ThermalState::nominal,
         {},
         false,
         Strain{"Memory 10500%", Metric::memory, "10500%"}},
        {"serious heat beats a busy CPU", MemoryPressure::normal, 200, 0.95, ThermalState::serious, 88.4, false,
         Strain{"Hot", Metric::temperature, "88°C"}},
        {"fair at exactly 0.9",
         MemoryPressure::unknown,
         200,
         0.9,
         ThermalState::fair,
         {},
         false,
         Strain{"CPU 90%", Metric::cpu, "90%"}},
        {"calm", MemoryPressure::normal, 200, 0.5, ThermalState::nominal, {}, false, std::nullopt},
        {"critical without a temperature",
         MemoryPressure::normal,
         200,
         0,
         ThermalState::critical,
         {},
         false,
         Strain{"Hot", Metric::temperature, "Hot"}},
        {"critical in Fahrenheit", MemoryPressure::normal, 200, 0, ThermalState::critical, 88.4, true,
         Strain{"Hot", Metric::temperature, "191°F"}},
    };
    for (const auto& c : cases) {
        LiveSnapshot s;
        s.memory = MemorySnapshot{};
        s.memory->total = c.total;
        // The cases give only a total, and used memory follows from it: a total of 200 means 100
        // used, or 50%; any other total means 105 used. With a total of 0 counted as 1 that gives
        // 10500%.
        s.memory->app = c.total == 200 ? 100 : 105;
        s.memory->pressure = c.pressure;
        s.cpu = CPUSnapshot{};
        s.cpu->user = c.load * 0.75;
        // System load is the remainder rather than load * 0.25, so that user and system add back
        // to the load exactly. The 0.9 case sits on the threshold, where a rounding error could
        // tip it.
        s.cpu->system = c.load - s.cpu->user;
        s.cpuTemperature = c.celsius;
        DisplayUnits units;
        units.fahrenheit = c.fahrenheit;
        EXPECT_EQ(Strain::detect(s, c.thermal, units), c.expected) << c.name;
    }
}

TEST(SoundSymbol, followsMuteAndVolume) {
    EXPECT_EQ(soundSymbol(nullptr), "speaker.wave.2.fill");
    // Mute wins over a volume of 0.8, and a volume of 0 looks the same as mute. The neighbours
    // 0.33 and 0.34 pin the step from one wave to two. An unknown volume shows three waves, while
    // no sound snapshot at all shows two.
    const std::vector<std::pair<std::pair<bool, std::optional<double>>, const char*>> cases{
        {{true, 0.8}, "speaker.slash.fill"},    {{false, std::nullopt}, "speaker.wave.3.fill"},
        {{false, 0.0}, "speaker.slash.fill"},   {{false, 0.33}, "speaker.wave.1.fill"},
        {{false, 0.34}, "speaker.wave.2.fill"}, {{false, 0.67}, "speaker.wave.3.fill"},
    };
    for (const auto& [state, symbol] : cases) {
        SoundSnapshot sound;
        sound.isMuted = state.first;
        sound.volume = state.second;
        EXPECT_EQ(soundSymbol(&sound), symbol);
    }
}

TEST(MonitorApply, lightSampleCarriesTheFullOnesAppsAndGraphsOnlyItsOwnFigures) {
    MonitorRig rig;
    auto& monitor = rig.build();
    LiveSnapshot light;
    light.date = at(0);
    light.cpu = CPUSnapshot{};
    light.appCount = 3;
    // No full sample has come yet, so there are no apps to carry over and the list stays empty.
    monitor.apply(light);
    EXPECT_TRUE(monitor.snapshot()->apps.empty());
    // Metrics with no reading in the sample, such as memory and temperature here, get no series at
    // all. Upload is kept apart from this map.
    EXPECT_EQ(monitor.history().size(), 3u); // cpu, disk, network
    EXPECT_EQ(monitor.uploadHistory().size(), 1u);

    LiveSnapshot full = MonitorRig::defaultSnapshot(SampleDetail::full);
    full.date = at(5);
    full.processCount = 9;
    full.appCount = 7;
    full.cpuTemperature = 50;
    full.sound = SoundSnapshot{};
    monitor.apply(full);
    light.date = at(10);
    monitor.apply(light);
    // The light sample lacks apps, process count, temperature and sound, so those come from the
    // full one 5 s earlier. It has its own app count, so 3 replaces 7.
    const auto& published = *monitor.snapshot();
    ASSERT_EQ(published.apps.size(), 1u);
    EXPECT_EQ(published.processCount, 9);
    EXPECT_EQ(published.appCount, 3);
    EXPECT_EQ(published.cpuTemperature, 50);
    EXPECT_TRUE(published.sound);
    // The carried 50° is shown but not graphed again; the single point is the one measured by the
    // full sample.
    EXPECT_EQ(monitor.history().at(Metric::temperature).size(), 1u);
}

TEST(MonitorApply, powerAndTemperatureGraphValues) {
    struct Case {
        std::optional<std::int64_t> percent;
        std::optional<double> systemWatts;
        std::optional<double> celsius;
        std::optional<double> power;
        std::optional<double> temperature;
    };
    // Graph values run from 0 to 1. The cases fit a full scale of 110°C, where 55 gives 0.5 and
    // 121 is cut to 1.0, and one of 60 W, where 30 gives 0.5 and 90 is cut to 1.0. A battery
    // percentage plots as its own share.
    const std::vector<Case> cases{
        {100, std::nullopt, 121, 1.0, 1.0},
        {std::nullopt, 90, 55, 1.0, 0.5},
        {std::nullopt, 30, std::nullopt, 0.5, std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        MonitorRig rig;
        auto& monitor = rig.build();
        LiveSnapshot s;
        s.date = at(0);
        if (c.percent) {
            s.battery = BatterySnapshot{};
            s.battery->percent = *c.percent;
        }
        s.systemWatts = c.systemWatts;
        s.cpuTemperature = c.celsius;
        monitor.apply(s);
        auto history = monitor.history();
        auto value = [&](Metric::Kind m) -> std::optional<double> {
            // A metric without readings must be absent from the map, not present with a zero, so
            // absence is turned into nullopt before at() is called.
            if (!history.contains(m)) return std::nullopt;
            return history.at(m).back().value;
        };
        EXPECT_EQ(value(Metric::power), c.power);
        EXPECT_EQ(value(Metric::temperature), c.temperature);
    }
}

TEST(MonitorApply, graphTopClimbsTheLadder) {
    // The top has a floor of 0.1 MiB, so an idle graph still has a scale. A peak that equals a
    // step keeps it, and one byte above 1 MiB moves up to 2 MiB.
    const std::vector<std::pair<double, double>> cases{
        {0, 104857.6}, {1048576, 1048576}, {1048577, 2 * 1048576.0}, {6000 * 1048576.0, 10000 * 1048576.0}};
    for (const auto& [peak, top] : cases)
        EXPECT_DOUBLE_EQ(Monitor::niceTop(peak), top) << peak;

    MonitorRig rig;
    auto& monitor = rig.build();
    LiveSnapshot s;
    s.date = at(0);
    s.networkInPerSecond = 100;
    s.networkOutPerSecond = 2 * 1048576.0;
    monitor.apply(s);
    // The scale covers both directions: upload at 2 MiB/s outweighs the download's 100 bytes/s, so
    // the upload point is 2 / 2 = 1.0. CPU has no such top.
    EXPECT_DOUBLE_EQ(*monitor.graphTop(Metric::network), 2 * 1048576.0);
    EXPECT_DOUBLE_EQ(monitor.uploadHistory().back().value, 1.0);
    EXPECT_FALSE(monitor.graphTop(Metric::cpu));
}

TEST(MonitorApply, seriesKeepPointsExactly65SecondsOld) {
    Monitor::Series series;
    Monitor::record(1, at(0), series);
    // At 65 s the first point is exactly 65 s old and stays. At 65.5 s it is too old and goes,
    // which leaves points 2 and 3.
    Monitor::record(2, at(65), series);
    EXPECT_EQ(series.size(), 2u);
    Monitor::record(3, at(65.5), series);
    EXPECT_EQ(series.size(), 2u);
    Monitor::record(4, at(10), series); // the clock went back: later points go
    ASSERT_EQ(series.size(), 1u);
    EXPECT_EQ(series[0].value, 4);
}

TEST(MonitorApply, wattsFollowCPUAndTwiceTheGPU) {
    // Each row weighs its CPU plus twice its GPU: a is 0.5 and b is 0.5 + 2 × 0.25 = 1.0. Of 30 W,
    // a gets 0.5 / 1.5, or 10 W, and b gets 20 W.
    auto rows = Monitor::withWatts({row("a", 0.5), row("b", 0.5, 0.25)}, 30.0);
    EXPECT_DOUBLE_EQ(*rows[0].watts, 10);
    EXPECT_DOUBLE_EQ(*rows[1].watts, 20);
    // With a total weight of zero there is nothing to divide by, so watts stay unset, as they do
    // when the power draw is unknown.
    EXPECT_FALSE(Monitor::withWatts({row("a", 0)}, 30.0)[0].watts);
    EXPECT_FALSE(Monitor::withWatts({row("a", 1)}, std::nullopt)[0].watts);

    LiveSnapshot s;
    s.battery = BatterySnapshot{};
    s.battery->watts = -12; // charging
    s.battery->onExternalPower = true;
    s.systemWatts = 20;
    // On external power the battery's flow is not the machine's use, so the system's 20 W counts.
    // On battery the size of its flow counts instead, 12 W, even though a system figure is
    // present.
    EXPECT_EQ(Monitor::powerDraw(s), 20.0);
    s.battery->onExternalPower = false;
    EXPECT_EQ(Monitor::powerDraw(s), 12.0);
}

TEST(MonitorApply, systemRowShowsOnlyWithAnIssue) {
    AppUsage system(AppIdentity{AppIdentity::Kind::system, "system"}, "Linux System", std::nullopt, 0.1, 0, 1);
    std::vector<AppUsage> rows{row("a", 0.1), system};
    // Without an issue the system row is filtered out and only the app remains. With one, it
    // returns renamed and flagged.
    EXPECT_EQ(Monitor::present(rows, std::nullopt).size(), 1u);
    SystemActivity issue("kworker", 0.9);
    auto shown = Monitor::present(rows, issue);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].name, "Linux · " + issue.description);
    EXPECT_EQ(shown[1].flag, "Unusual");
}

TEST(MonitorApply, memoryGrowthNoteAndChange) {
    struct Case {
        const char* name;
        double lowestAge;    // seconds before now of the lowest reading
        std::uint64_t above; // current memory above the lowest
        bool engineNote;
        std::optional<std::string> note;
    };
    // Minutes are counted from the lowest reading and rounded down, but never below one: 150 s
    // gives 2 and 40 s gives 1. A rise of 499,999,999 bytes is too little for a note.
    const std::vector<Case> cases{
        {"two minutes", 150, 600'000'000, false, "growing for 2 min"},
        {"at least one minute", 40, 600'000'000, false, "growing for 1 min"},
        {"not enough growth", 150, 499'999'999, false, std::nullopt},
        {"the engine's note wins", 150, 600'000'000, true, "mostly helper"},
    };
    for (const auto& c : cases) {
        MonitorRig rig;
        auto& monitor = rig.build();
        // Oldest point 400 s ago at 1 GB, the lowest at 0.5 GB `lowestAge` ago, now the lowest + `above`.
        auto snapshotAt = [&](double secondsAgo, std::uint64_t memory) {
            LiveSnapshot s;
            s.date = rig.clock.now() - std::chrono::duration_cast<WallTime::duration>(Seconds(secondsAgo));
            auto r = row("/apps/editor.desktop", 0.1, std::nullopt, memory);
            if (c.engineNote) r.note = "mostly helper";
            s.apps.push_back(r);
            return s;
        };
        monitor.apply(snapshotAt(400, 1'000'000'000));
        monitor.apply(snapshotAt(c.lowestAge, 500'000'000));
        monitor.apply(snapshotAt(0, 500'000'000 + c.above));
        const auto& app = monitor.snapshot()->apps.at(0);
        EXPECT_EQ(app.note, c.note) << c.name;
        // The change is measured from the oldest point, not the lowest: 1.1 GB now against 1 GB
        // gives +100 MB. In the third case the result is -1, hence the signed cast.
        EXPECT_EQ(app.memoryChange, static_cast<std::int64_t>(500'000'000 + c.above) - 1'000'000'000) << c.name;
    }
}

TEST(MonitorApply, youngMemoryLogSetsNoChangeAndAveragesFollowTheLogs) {
    MonitorRig rig;
    auto& monitor = rig.build();
    // The first pass logs a reading 299 s old, the second one for now. That history is too short
    // for a memory change, whereas the 400 s in the test above was enough.
    for (double ago : {299.0, 0.0}) {
        LiveSnapshot s;
        s.date = rig.clock.now() - std::chrono::duration_cast<WallTime::duration>(Seconds(ago));
        auto r = row("x", ago > 0 ? 0.2 : 0.4, ago > 0 ? std::optional<double>(0.5) : std::nullopt, 500);
        r.children.push_back(row("x/child", 0.1));
        s.apps.push_back(r);
        monitor.apply(s);
    }
    const auto& app = monitor.snapshot()->apps.at(0);
    EXPECT_FALSE(app.memoryChange);
    EXPECT_DOUBLE_EQ(*app.cpuAverage, 0.4); // the 299 s old point left the 60 s window
    EXPECT_DOUBLE_EQ(*app.gpuAverage, 0.5); // kept until a new GPU point arrives
    EXPECT_DOUBLE_EQ(*app.memoryShare, 0.5);
    EXPECT_DOUBLE_EQ(*app.children.at(0).cpuAverage, 0.1);
}

TEST(MonitorApply, historyGetsClampedAppSecondsAndNothingWhenOff) {
    MonitorRig rig;
    auto& monitor = rig.build();
    auto full = [&](double t) {
        auto s = MonitorRig::defaultSnapshot(SampleDetail::full);
        s.date = at(t);
        return s;
    };
    monitor.apply(full(0));
    monitor.apply(full(5));
    monitor.apply(full(500));
    auto light = MonitorRig::defaultSnapshot(SampleDetail::light);
    light.date = at(505);
    monitor.apply(light);
    ASSERT_EQ(rig.recorded.size(), 4u);
    // App seconds are the gap since the previous full sample. The first has none, the second has
    // 5, and the third's gap of 495 s is cut to 120. A light sample gets none.
    EXPECT_EQ(rig.recorded[0].second, std::nullopt);
    EXPECT_EQ(rig.recorded[1].second, 5.0);
    EXPECT_EQ(rig.recorded[2].second, 120.0);
    EXPECT_EQ(rig.recorded[3].second, std::nullopt);
    EXPECT_TRUE(rig.recorded[3].first.apps.empty()); // recorded as sampled

    rig.settings->set("keepHistory", false);
    monitor.apply(full(510));
    EXPECT_EQ(rig.recorded.size(), 4u);
    rig.settings->set("keepHistory", "no"); // not a Boolean: record
    monitor.apply(full(515));
    EXPECT_EQ(rig.recorded.size(), 5u);
}

TEST(MonitorApply, volumeAndMuteUpdateTheSymbol) {
    MonitorRig rig;
    // Values no real call would leave behind, so the checks can tell whether a setter ran at all.
    double volumeSet = -1;
    std::optional<bool> mutedSet;
    auto services = rig.services();
    services.setVolume = [&](double v) { volumeSet = v; };
    services.setMuted = [&](bool m) { mutedSet = m; };
    Monitor monitor(services);
    LiveSnapshot s;
    s.date = at(0);
    s.sound = SoundSnapshot{};
    s.sound->volume = 0.5;
    s.sound->isMuted = true;
    monitor.apply(s);
    EXPECT_EQ(monitor.soundSymbol(), "speaker.slash.fill");
    // Setting the volume to 0 leaves mute alone, while any setting above 0 is expected to unmute,
    // as 0.3 does below. The published snapshot changes at once, without a new sample.
    monitor.setVolume(0);
    EXPECT_EQ(mutedSet, std::nullopt);
    EXPECT_TRUE(monitor.snapshot()->sound->isMuted);
    monitor.setVolume(0.3);
    EXPECT_EQ(volumeSet, 0.3);
    EXPECT_EQ(mutedSet, false);
    EXPECT_EQ(monitor.soundSymbol(), "speaker.wave.1.fill");
}

TEST(MonitorApply, aReadingTakenBeforeTheUsersChangeDoesNotPutTheOldVolumeBack) {
    MonitorRig rig;
    Monitor monitor(rig.services());
    LiveSnapshot s;
    s.date = at(0);
    s.sound = SoundSnapshot{};
    s.sound->volume = 0.9;
    monitor.apply(s);
    monitor.setVolume(0.4);
    monitor.setMuted(true);
    s.date = at(1); // read from the server before the change reached it
    // The late sample still says 0.9 and carries no mute from the user, yet both of the user's
    // changes must survive it.
    monitor.apply(s);
    EXPECT_EQ(monitor.snapshot()->sound->volume, 0.4);
    EXPECT_TRUE(monitor.snapshot()->sound->isMuted);
}

TEST(MonitorApply, bluetoothRefreshDropsSilentSignalsAndOlderReadings) {
    MonitorRig rig;
    BluetoothDevice device;
    device.name = "Keyboard";
    // A reading of 127 must come out as no signal strength, while the mouse's -40 passes through
    // unchanged.
    device.rssi = 127;
    BluetoothDevice near = device;
    near.name = "Mouse";
    near.rssi = -40;
    rig.bluetoothReading = BluetoothSnapshot{true, {device, near}, {}, false};
    std::vector<std::function<void()>> jobs;
    auto services = rig.services();
    // Jobs are collected instead of run, so the test decides which refresh finishes first.
    services.background = [&](std::function<void()> job) { jobs.push_back(std::move(job)); };
    Monitor monitor(services);
    monitor.refreshBluetooth(); // started first
    monitor.refreshBluetooth(); // started second
    jobs[1]();
    ASSERT_TRUE(monitor.bluetooth());
    EXPECT_FALSE(monitor.bluetooth()->connected[0].rssi);
    EXPECT_EQ(monitor.bluetooth()->connected[1].rssi, -40);
    EXPECT_EQ(rig.recordedBluetooth.size(), 1u);
    // With the list emptied, a late result that was wrongly accepted would show zero devices
    // instead of two.
    rig.bluetoothReading->connected.clear();
    jobs[0](); // finished later but started earlier: not shown
    EXPECT_EQ(monitor.bluetooth()->connected.size(), 2u);
    EXPECT_EQ(rig.recordedBluetooth.size(), 1u);
}

TEST(MonitorApply, insightsClampTheDays) {
    MonitorRig rig;
    int asked = 0;
    auto services = rig.services();
    services.report = [&](int days, WallTime, std::function<void(InsightsReport)> done) {
        asked = days;
        done(InsightsReport{});
    };
    Monitor monitor(services);
    bool got = false;
    monitor.insights(2'000'000'000, [&](std::optional<InsightsReport> r) { got = r.has_value(); });
    // Days are held between 1 and 30 before the report service sees them.
    EXPECT_EQ(asked, 30);
    EXPECT_TRUE(got);
    monitor.insights(-4, [](auto) {});
    EXPECT_EQ(asked, 1);
    services.report = nullptr;
    Monitor without(services);
    // The callback must still run without a report service, with nullopt. got was true until now,
    // so a callback that never came would fail the check.
    without.insights(7, [&](std::optional<InsightsReport> r) { got = r.has_value(); });
    EXPECT_FALSE(got);
}
