/*
 * Checks the alert rules that look at single apps: CPU use, battery drain, memory and disk writes.
 * The tests feed snapshots to a rules object at chosen virtual times and compare the alerts that
 * come back. That object keeps timers, write logs and open episodes between calls, so the order
 * and spacing of the samples are part of each test. Times are offsets from an origin, mostly taken
 * before the first sample. The last test also saves the rules' memory and carries on with it in a
 * second rules object.
 */
#include "AlertRulesHarness.hpp"

#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::test;

namespace {

/// Full samples of `snapshot` every `every` seconds from `from` to `to` after `origin`; all alerts.
std::vector<SystemAlert> samples(RulesHarness& h, WallTime origin, const LiveSnapshot& snapshot, double from, double to,
                                 double every) {
    std::vector<SystemAlert> all;
    // Both ends are included when the step lands on them: 0 to 600 every 60 gives 11 evaluations.
    // With from equal to to there is exactly one.
    for (double t = from; t <= to; t += every) {
        h.at(origin, t);
        auto alerts = h.evaluate(snapshot);
        all.insert(all.end(), alerts.begin(), alerts.end());
    }
    return all;
}

} // namespace

TEST(AlertRulesApps, textsNameTheAppAndItsBundlePath) {
    RulesHarness h;
    auto origin = h.clock.now();
    auto s = fullSample();
    // Being off external power lets heavyOnBattery run, while 50% is high enough to keep the low
    // battery alert out of the expected list.
    s.battery = battery(50, false);
    auto& editor = s.apps[0];
    editor.cpu = 1.5;
    editor.memory = 2'791'728'742; // 2.6 GiB
    editor.diskWriteRate = 50'000'000;
    s.memoryHeavyApps = {editor};
    samples(h, origin, s, 0, 0, 1);
    // The sample at 0 starts the timers. CPU needs 300 s, but samples come every 120 s, so the
    // first one late enough is at 360. One interval of 120 s at 50,000,000 B/s is 6,000,000,000
    // bytes, which gives the 6.0 GB in the text.
    auto alerts = samples(h, origin, s, 120, 600, 120);

    // memoryGrowing and diskWrites at 120 s (in rule order), appCPU at 360 s, heavyOnBattery at 600 s.
    ASSERT_EQ(kindsOf(alerts), (std::vector<AlertKind>{AlertKind::memoryGrowing, AlertKind::diskWrites,
                                                       AlertKind::appCPU, AlertKind::heavyOnBattery}));
    auto expect = [&](AlertKind kind, const char* title, const char* body) {
        auto found = ofKind(alerts, kind);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].key, std::string(rawValue(kind)) + "|" + kEditorID);
        EXPECT_EQ(found[0].title, title);
        EXPECT_EQ(found[0].body, body);
        EXPECT_EQ(found[0].appName, "Editor");
        EXPECT_EQ(found[0].bundlePath, kEditorID);
    };
    expect(AlertKind::appCPU, "Editor is working hard", "Above 80% CPU for 5 minutes. Quit it if you're not using it.");
    expect(AlertKind::heavyOnBattery, "Editor is draining your battery",
           "Above 30% CPU for 10 minutes while on battery.");
    expect(AlertKind::memoryGrowing, "Editor is using 2.6 GB of memory",
           "More than a fifth of this computer\u2019s memory. Quit it if things feel slow.");
    expect(AlertKind::diskWrites, "Editor is writing a lot to disk", "6.0 GB in the last hour.");
}

TEST(AlertRulesApps, toolsAlertWithoutABundlePathAndTheSystemNeverAlerts) {
    RulesHarness h;
    auto origin = h.clock.now();
    auto s = fullSample();
    auto tool = makeApp("ffmpeg", "ffmpeg", AppIdentity::Kind::tool);
    tool.cpu = 3.0;
    // The system entry gets CPU, memory and write figures far beyond the limits, so the single
    // alert expected below shows that it is passed over and that the tool behind it is still
    // judged.
    s.apps = {s.apps[1], tool}; // the system entry first, as busiest
    s.apps[0].cpu = 4.0;
    s.apps[0].memory = 6 * GiB;
    s.apps[0].diskWriteRate = 1e9;
    s.memoryHeavyApps = {s.apps[0]};
    auto alerts = samples(h, origin, s, 0, 600, 60);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].key, "appCPU|ffmpeg");
    EXPECT_EQ(alerts[0].appName, "ffmpeg");
    EXPECT_EQ(alerts[0].bundlePath, std::nullopt);
}

TEST(AlertRulesApps, timersRestartWhenAnAppLeavesBothListsButNotForLightSamples) {
    RulesHarness h;
    auto origin = h.clock.now();
    auto busy = fullSample();
    busy.apps[0].cpu = 0.9;
    auto without = busy;
    // The result is still a full sample, just without the editor, and that is what resets its
    // timer. A light sample says nothing about which apps are running.
    without.apps.erase(without.apps.begin());
    without.memoryHeavyApps.erase(without.memoryHeavyApps.begin());
    LiveSnapshot light; // no app lists: the per-app rules do not run

    EXPECT_TRUE(samples(h, origin, busy, 0, 200, 100).empty());
    EXPECT_TRUE(samples(h, origin, without, 250, 250, 1).empty());
    // Had the timer run on from 0, the sample at 320 would have fired. Counted from 260, the last
    // sample here is at 240 s and the one at 560 reaches 300 s.
    EXPECT_TRUE(samples(h, origin, busy, 260, 500, 60).empty()); // the timer started again at 260
    EXPECT_EQ(samples(h, origin, busy, 560, 560, 1).size(), 1u);

    // Light samples in between leave the timers alone.
    RulesHarness h2;
    origin = h2.clock.now();
    samples(h2, origin, busy, 0, 0, 1);
    samples(h2, origin, light, 1, 299, 1);
    EXPECT_EQ(samples(h2, origin, busy, 300, 300, 1).size(), 1u);
}

TEST(AlertRulesApps, anAppIdHoldingABarKeepsItsTimer) {
    RulesHarness h;
    auto origin = h.clock.now();
    auto s = fullSample();
    // The id holds the same bar that separates the parts of an alert key. Cutting
    // "appCPU|/opt/apps/a|b.desktop" at its last bar would give the id "b.desktop", which is in no
    // list, and the timer would be dropped as if the app had gone.
    s.apps[0] = makeApp("/opt/apps/a|b.desktop", "A or B");
    s.apps[0].cpu = 0.9;
    s.memoryHeavyApps = {s.apps[1]};
    EXPECT_TRUE(samples(h, origin, s, 0, 240, 60).empty());
    auto alerts = samples(h, origin, s, 300, 300, 1);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].key, "appCPU|/opt/apps/a|b.desktop");
}

// The limit is a fifth of the memory, but at least 2 GiB. A fifth of 8 GiB is 1.6 GiB, so the
// floor applies; a fifth of 16 GiB is 3,435,973,836.8 bytes, and 3,435,973,836 already fires. In
// the first four rows the installed size is chosen so that using it instead of the sample's total
// would turn one of each pair wrong.
TEST(AlertRulesApps, memoryLimitComesFromTheSampleOrElseTheInstalledMemory) {
    struct Case {
        const char* name;
        std::optional<std::uint64_t> sampleTotal;
        std::uint64_t installed;
        std::uint64_t memory;
        bool fires;
    } cases[] = {
        {"8 GiB: 2 GiB exactly", 8 * GiB, 64 * GiB, 2 * GiB, true},
        {"8 GiB: just below", 8 * GiB, 64 * GiB, 2 * GiB - 1, false},
        {"16 GiB: a fifth", 16 * GiB, 1 * GiB, 3'435'973'836, true},
        {"16 GiB: just below", 16 * GiB, 1 * GiB, 3'435'973'835, false},
        {"no figures: installed 16 GiB", std::nullopt, 16 * GiB, 3'435'973'835, false},
        {"no figures: installed 16 GiB, a fifth", std::nullopt, 16 * GiB, 3'435'973'836, true},
        {"no figures, unknown installed: the floor", std::nullopt, 0, 2 * GiB, true},
    };
    for (const auto& c : cases) {
        VirtualClock clock;
        AlertRules rules(everyKind(), nullptr, c.installed);
        auto s = fullSample();
        s.memory.reset();
        if (c.sampleTotal) {
            s.memory = MemorySnapshot{};
            s.memory->total = *c.sampleTotal;
        }
        // The editor's copy in memoryHeavyApps stays at 100 MB, so the firing cases depend on the
        // entry in apps being the one that counts.
        s.apps[0].memory = c.memory;
        rules.evaluate(s, {}, clock.now());
        clock.advance(120);
        auto alerts = ofKind(rules.evaluate(s, {}, clock.now()), AlertKind::memoryGrowing);
        EXPECT_EQ(alerts.size(), c.fires ? 1u : 0u) << c.name;
    }
}

TEST(AlertRulesApps, diskWritesSumTheLastHourWithCappedIntervals) {
    struct Case {
        const char* name;
        double rate;       // bytes per second
        double every;      // seconds between full samples
        int firesAtSample; // the counted sample (after the first) that fires; 0 = never within two hours
        const char* body;
    } cases[] = {
        // 21 × 120 s × 2,000,000 B/s = 5,040,000,000 bytes.
        {"every 120 s", 2'000'000, 120, 21, "5.0 GB in the last hour."},
        // Only 120 s of each 200 s count: 19 samples fit the hour (0 to 3,600 s back), 19 × 264,000,000 ≥ 5e9.
        {"every 200 s, capped", 2'200'000, 200, 19, "5.0 GB in the last hour."},
        // 19 × 240,000,000 = 4,560,000,000 is all the hour ever holds.
        {"every 200 s, never", 2'000'000, 200, 0, ""},
    };
    for (const auto& c : cases) {
        RulesHarness h;
        auto origin = h.clock.now();
        auto s = fullSample();
        s.apps[0].diskWriteRate = c.rate;
        s.memoryHeavyApps = {s.apps[1]};
        int fired = 0;
        std::string body;
        // The sample at index 0 has no interval before it and counts nothing, so the index equals
        // the number of counted samples and 0 can stand for not fired. At 200 s a step, 40 steps
        // reach 8,000 s, long enough for the hour's window to fill and start dropping old entries.
        for (int i = 0; i <= 40 && !fired; ++i) {
            h.at(origin, i * c.every);
            auto alerts = ofKind(h.evaluate(s), AlertKind::diskWrites);
            if (!alerts.empty()) {
                fired = i;
                body = alerts[0].body;
            }
        }
        EXPECT_EQ(fired, c.firesAtSample) << c.name;
        if (c.firesAtSample) {
            EXPECT_EQ(body, c.body) << c.name;
        }
    }
}

TEST(AlertRulesApps, diskWritesSkipTheFirstSampleAndABackwardClock) {
    RulesHarness h;
    auto origin = h.clock.now();
    auto s = fullSample();
    s.apps[0].diskWriteRate = 1e12;
    EXPECT_TRUE(samples(h, origin, s, 0, 0, 1).empty()); // first full sample: nothing counted
    h.at(origin, -500);                                  // clock set back
    EXPECT_TRUE(ofKind(h.evaluate(s), AlertKind::diskWrites).empty());
    // The sample at -500 counted nothing but became the new reference point, so this one counts 1
    // s at 1e12 B/s, far over the limit. Measured from the old reference at 0, the interval would
    // still be negative.
    h.at(origin, -499);
    EXPECT_EQ(ofKind(h.evaluate(s), AlertKind::diskWrites).size(), 1u);
}

TEST(AlertRulesApps, anAbsentAppKeepsItsWriteLogWithinTheHour) {
    RulesHarness h;
    auto origin = h.clock.now();
    auto writing = fullSample();
    writing.apps[0].diskWriteRate = 2'000'000;
    auto away = fullSample();
    away.apps.erase(away.apps.begin());
    away.memoryHeavyApps = away.apps;

    EXPECT_TRUE(samples(h, origin, writing, 0, 2400, 120).empty()); // 20 counted: 4.8 GB
    EXPECT_TRUE(samples(h, origin, away, 2520, 3000, 120).empty());
    // The oldest counted entry, from 120 s, is 3,000 s old and still inside the hour. 4.8 GB plus
    // 240 MB is 5.04 GB, which crosses the limit only if the absence did not clear the log.
    auto alerts = samples(h, origin, writing, 3120, 3120, 1); // + 240 MB
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].kind, AlertKind::diskWrites);
}

TEST(AlertRulesApps, anAppInBothListsIsEvaluatedOnceAndAppsComeInListOrder) {
    RulesHarness h;
    auto origin = h.clock.now();
    auto s = fullSample();
    auto second = makeApp("/usr/share/applications/second.desktop", "Second");
    auto heavy = makeApp("/usr/share/applications/heavy.desktop", "Heavy");
    // The figures have to be set before the lists are filled below, because push_back and the
    // assignment store copies.
    for (auto* app : {&s.apps[0], &second, &heavy}) {
        app->cpu = 0.95;
        app->memory = 3 * GiB;
    }
    s.apps.push_back(second);
    // The reversed order shows that apps is walked first and that this list then adds just those
    // not yet seen. Heavy is in this list alone, yet it gets a CPU alert as well.
    s.memoryHeavyApps = {heavy, second, s.apps[0]};
    auto keysAt = [&](double t) {
        std::vector<std::string> keys;
        for (const auto& a : samples(h, origin, s, t, t, 1))
            keys.push_back(a.key);
        return keys;
    };
    EXPECT_TRUE(keysAt(0).empty());
    const std::string ids[] = {kEditorID, "/usr/share/applications/second.desktop",
                               "/usr/share/applications/heavy.desktop"};
    EXPECT_EQ(keysAt(120), (std::vector<std::string>{"memoryGrowing|" + ids[0], "memoryGrowing|" + ids[1],
                                                     "memoryGrowing|" + ids[2]}));
    EXPECT_EQ(keysAt(300), (std::vector<std::string>{"appCPU|" + ids[0], "appCPU|" + ids[1], "appCPU|" + ids[2]}));
}

TEST(AlertRulesApps, anOpenEpisodeOfAnAppGoneForADayCloses) {
    RulesHarness h;
    auto origin = h.clock.now();
    auto s = fullSample();
    s.apps[0].cpu = 1.5;
    samples(h, origin, s, 0, 300, 60);
    const std::string key = "appCPU|" + kEditorID;
    ASSERT_TRUE(h.rules.memory.active.contains(key));
    h.rules.memory.active.insert("diskFull"); // not about an app: stays

    LiveSnapshot without = fullSample();
    without.apps.erase(without.apps.begin());
    without.memoryHeavyApps = without.apps;
    samples(h, origin, without, 360, 360, 1); // gone from here on
    // Seen again before the day is out: the countdown starts afresh.
    samples(h, origin, without, 360 + 86'000, 360 + 86'000, 1);
    samples(h, origin, s, 360 + 86'100, 360 + 86'100, 1);
    samples(h, origin, without, 360 + 86'200, 360 + 86'200, 1);
    EXPECT_TRUE(h.rules.memory.active.contains(key));

    // The countdown survives a restart: a new rules value with the stored memory.
    h.rules.memory.save(*h.settings);
    AlertRules restarted{everyKind(), h.settings.get(), 8 * GiB};
    restarted.memory = AlertRules::Memory::load(*h.settings);
    EXPECT_EQ(restarted.memory, h.rules.memory);
    // The day runs from the last sample that held the app, at 360 + 86,100, and not from the first
    // one without it. At 86,399 s the episode is still open, and one second later it closes.
    h.at(origin, 360 + 86'100 + 86'399);
    restarted.evaluate(without, h.context, h.clock.now());
    EXPECT_TRUE(restarted.memory.active.contains(key));
    h.at(origin, 360 + 86'100 + 86'400);
    restarted.evaluate(without, h.context, h.clock.now());
    EXPECT_EQ(restarted.memory.active, std::set<std::string>{"diskFull"});
    EXPECT_TRUE(restarted.memory.lastSeen.empty());
}
