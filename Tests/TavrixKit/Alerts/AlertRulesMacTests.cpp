/*
 * Checks the rules about the machine as a whole and about events outside the app lists, from
 * battery and heat to Bluetooth, crashes and the connection. Snapshots go through the harness,
 * while Bluetooth, microphone, crash and online readings enter the same kind of rules object
 * through calls of their own. What a step announces is remembered and decides whether later steps
 * stay silent, so the step tables have to run from top to bottom on one harness. Independent cases
 * each get a fresh harness, so no firing leaks from one into the next.
 */
#include "AlertRulesHarness.hpp"

#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::test;

namespace {

// With battery figures alone no app, disk or heat rule has anything to judge, which lets the tests
// ask for exact alert counts.
LiveSnapshot onBattery(std::int64_t percent, bool externalPower = false) {
    LiveSnapshot s; // a light sample
    s.battery = battery(percent, externalPower);
    return s;
}

BluetoothDevice device(std::string name, std::vector<BluetoothDevice::Battery> batteries) {
    BluetoothDevice d;
    d.name = std::move(name);
    d.batteries = std::move(batteries);
    return d;
}

// Fills the connected list and leaves paired empty; the rules treat the two differently, as a
// later test shows.
BluetoothSnapshot connected(std::vector<BluetoothDevice> devices) {
    BluetoothSnapshot s;
    s.isOn = true;
    s.connected = std::move(devices);
    return s;
}

std::vector<std::string> titles(const std::vector<SystemAlert>& alerts) {
    std::vector<std::string> result;
    for (const auto& a : alerts)
        result.push_back(a.title);
    return result;
}

} // namespace

// There are two levels, 20% and 10%, each told once until it is re-armed. A fall from 31% straight
// to 9% gives one alert for the lower level, not one for each.
TEST(AlertRulesMac, macBatteryTellsEachLevelOncePerDischarge) {
    RulesHarness h;
    struct Step {
        std::int64_t percent;
        bool plugged;
        std::vector<std::string> titles;
    } steps[] = {
        {25, false, {}},
        {21, false, {}},
        {20, false, {"Your battery is at 20%"}},
        {15, false, {}},
        {10, false, {"Your battery is at 10%"}},
        {5, false, {}},
        {25, false, {}}, // climbing back on battery re-arms nothing
        {20, false, {}},
        {8, false, {}},
        {31, false, {}}, // 31 % re-arms both levels
        {9, false, {"Your battery is at 9%"}},
        {30, true, {}}, // plugging in re-arms too
        {19, false, {"Your battery is at 19%"}},
        {2, false, {"Your battery is at 2%"}},
    };
    // The 14 steps span 840 s in all, so the repeated alerts also show that a re-armed level is
    // not held back by an hour of cool-down.
    for (const auto& step : steps) {
        h.clock.advance(60);
        EXPECT_EQ(titles(ofKind(h.evaluate(onBattery(step.percent, step.plugged)), AlertKind::macBattery)), step.titles)
            << step.percent;
    }
    // Both levels have been told by now, yet nothing is in the active set: told battery levels are
    // tracked apart from the open episodes.
    EXPECT_TRUE(h.rules.memory.active.empty());
}

TEST(AlertRulesMac, macBatteryKeyAndBodyWithTimeLeft) {
    RulesHarness h;
    auto s = onBattery(12);
    s.battery->minutesToEmpty = 65;
    auto alerts = h.evaluate(s);
    ASSERT_EQ(alerts.size(), 1u);
    // The key carries the level that was crossed, 20, while the title shows the real charge, 12.
    // The 65 minutes are split into 1 h 5 m; under an hour the text uses minutes alone.
    EXPECT_EQ(alerts[0], (SystemAlert{AlertKind::macBattery, "macBattery|20", "Your battery is at 12%",
                                      "Plug in your computer soon. About 1 h 5 m left.", std::nullopt, std::nullopt}));
    s = onBattery(7);
    s.battery->minutesToEmpty = 9;
    EXPECT_EQ(h.evaluate(s)[0].body, "Plug in your computer soon. About 9 min left.");
    // Both levels were told at 12% and 7%, so a further drop has nothing left to announce.
    EXPECT_EQ(h.evaluate(onBattery(3)).size(), 0u);
    EXPECT_EQ(h.rules.memory.lastFired.count("macBattery|10"), 1u);
}

// While plugged in, a dip to 95% does not re-arm the alert but a fall to 89% does, so hovering
// near full stays quiet. A sample off external power re-arms it even at 99%. A reading of 101%
// counts as the same full charge and adds nothing.
TEST(AlertRulesMac, chargedComesOncePerChargeAndNotBelowFull) {
    RulesHarness h;
    struct Step {
        std::int64_t percent;
        bool plugged;
        bool fires;
    } steps[] = {
        {95, true, false},  {99, true, false},  {100, true, true},  {100, true, false},
        {95, true, false},  {100, true, false}, {89, true, false},  {100, true, true},
        {99, false, false}, {100, true, true},  {101, true, false},
    };
    for (const auto& step : steps) {
        h.clock.advance(60);
        auto alerts = ofKind(h.evaluate(onBattery(step.percent, step.plugged)), AlertKind::charged);
        ASSERT_EQ(alerts.size(), step.fires ? 1u : 0u) << step.percent << (step.plugged ? " plugged" : "");
        if (step.fires) {
            EXPECT_EQ(alerts[0],
                      (SystemAlert{AlertKind::charged, "charged", "Your computer is fully charged",
                                   "You can unplug it to help the battery last longer.", std::nullopt, std::nullopt}));
        }
    }
}

TEST(AlertRulesMac, aBatterylessSampleLeavesTheBatteryStateAlone) {
    RulesHarness h;
    ASSERT_EQ(h.evaluate(onBattery(100, true)).size(), 1u);
    // A sample without battery figures must not pass for a change of power source. Read as
    // unplugged it would re-arm the charged alert, and read as plugged in it would re-arm the low
    // battery levels in the second half.
    h.evaluate(LiveSnapshot{});
    EXPECT_TRUE(h.evaluate(onBattery(100, true)).empty());
    ASSERT_EQ(h.evaluate(onBattery(15)).size(), 1u);
    h.evaluate(LiveSnapshot{});
    EXPECT_TRUE(h.evaluate(onBattery(15)).empty());
}

TEST(AlertRulesMac, zeroCoolDownKindsHoldBackOnlyAFiringInTheFuture) {
    struct Case {
        const char* name;
        std::string key;
        std::function<std::vector<SystemAlert>(RulesHarness&)> run;
    } cases[] = {
        {"charged", "charged", [](RulesHarness& h) { return h.evaluate(onBattery(100, true)); }},
        {"macBattery", "macBattery|20", [](RulesHarness& h) { return h.evaluate(onBattery(20)); }},
        {"bluetoothBattery", "bluetoothBattery|Mouse|10",
         [](RulesHarness& h) {
             return h.rules.evaluate(connected({device("Mouse", {{"Battery", 5}})}), h.clock.now());
         }},
        {"offline", "offline",
         [](RulesHarness& h) {
             // The first call starts the outage and the second, 15 s later, is the earliest that
             // can alert.
             h.rules.evaluateOnline(false, h.clock.now());
             h.clock.advance(15);
             return h.rules.evaluateOnline(false, h.clock.now());
         }},
    };
    for (const auto& c : cases) {
        for (double offset : {+1.0, -1.0}) {
            RulesHarness h;
            // The firing is placed 20 s ahead or 20 s back. Ahead, as after a clock set back, it
            // blocks the alert; back, it does not, since these kinds have no cool-down. The
            // distance has to exceed the 15 s that the offline case lets pass, or its firing would
            // no longer lie in the future when the alert is due.
            h.rules.memory.lastFired[c.key] = h.clock.now() + std::chrono::seconds(static_cast<int>(20 * offset));
            auto alerts = c.run(h);
            EXPECT_EQ(alerts.size(), offset > 0 ? 0u : 1u) << c.name << " " << offset;
        }
    }
}

// Two conditions have to hold together: at least 14 days of uptime, and either 4 GiB of swap in
// use or a pressure of warning or critical. Figures that are absent or unknown never count as a
// shortage.
TEST(AlertRulesMac, restartNeedsTwoWeeksAndShortMemoryAndRepeatsDaily) {
    constexpr double twoWeeks = 1'209'600;
    struct Case {
        const char* name;
        std::optional<double> uptime;
        bool hasMemory;
        MemoryPressure pressure;
        std::uint64_t swap;
        bool fires;
    } cases[] = {
        {"3.9 GiB of swap", twoWeeks + 1, true, MemoryPressure::normal, 4 * GiB - 100 * (1 << 20), false},
        {"4 GiB of swap", twoWeeks + 1, true, MemoryPressure::normal, 4 * GiB, true},
        {"pressure warning", twoWeeks, true, MemoryPressure::warning, 0, true},
        {"pressure critical", twoWeeks, true, MemoryPressure::critical, 0, true},
        {"pressure unknown", twoWeeks, true, MemoryPressure::unknown, 0, false},
        {"a second short of two weeks", twoWeeks - 1, true, MemoryPressure::critical, 8 * GiB, false},
        {"no uptime", std::nullopt, true, MemoryPressure::critical, 8 * GiB, false},
        {"no memory figures", twoWeeks * 2, false, MemoryPressure::critical, 8 * GiB, false},
    };
    for (const auto& c : cases) {
        RulesHarness h;
        h.context.uptime = c.uptime;
        LiveSnapshot s;
        if (c.hasMemory) {
            s.memory = MemorySnapshot{};
            s.memory->pressure = c.pressure;
            s.memory->swapUsed = c.swap;
        }
        auto alerts = h.evaluate(s);
        // The whole result can be counted here although some cases are under memory pressure,
        // because that rule needs 30 s before it alerts. The later evaluations filter by kind, as
        // it is due by then.
        ASSERT_EQ(alerts.size(), c.fires ? 1u : 0u) << c.name;
        // Leaving here also protects the dereference of c.uptime further down: the case without an
        // uptime never fires.
        if (!c.fires) continue;
        EXPECT_EQ(alerts[0], (SystemAlert{AlertKind::restart, "restart", "Time for a restart",
                                          "Your computer has been on for 14 days and is short on memory. A restart "
                                          "clears it.",
                                          std::nullopt, std::nullopt}))
            << c.name;
        auto origin = h.clock.now();
        h.at(origin, 86'399);
        EXPECT_TRUE(ofKind(h.evaluate(s), AlertKind::restart).empty()) << c.name;
        h.at(origin, 86'400);
        // The day is added by hand, since the virtual clock does not drive the uptime. The text
        // counts whole days, so 14 days and 1 s reads as 14 and becomes 15 here.
        h.context.uptime = *c.uptime + 86'400;
        auto again = ofKind(h.evaluate(s), AlertKind::restart);
        ASSERT_EQ(again.size(), 1u) << c.name;
        EXPECT_NE(again[0].body.find(" 15 days "), std::string::npos);
    }
}

TEST(AlertRulesMac, textsOfTheMachineWideRules) {
    RulesHarness h;
    // The unit is read from the settings when the text is made: 97°C is 206.6°F, shown as 207.
    h.settings->set("temperatureUnit", "fahrenheit");
    auto origin = h.clock.now();
    auto s = fullSample();
    // The system entry leads both lists; the editor is the busiest app and the heaviest memory user.
    std::swap(s.apps[0], s.apps[1]);
    std::swap(s.memoryHeavyApps[0], s.memoryHeavyApps[1]);
    // After the swap the editor is at index 1. Memory is shown in units of 1024, so these bytes
    // read as 3.1 GB, while disk space is decimal and 12,345,678,901 bytes read as 12.3 GB.
    s.memoryHeavyApps[1].memory = 3'328'599'654; // 3.1 GiB
    s.memory->pressure = MemoryPressure::critical;
    s.diskCapacity = 1'000'000'000'000;
    s.diskAvailable = 12'345'678'901;
    s.cpuTemperature = 97;
    h.context.thermalState = ThermalState::critical;
    auto first = h.evaluate(s); // the disk rule has no sustain time
    ASSERT_EQ(kindsOf(first), std::vector<AlertKind>{AlertKind::diskFull});
    EXPECT_EQ(first[0].body, "Only 12.3 GB left. Your computer slows down when it runs out of space.");
    // At 60 s the heat and throttling rules reach their sustain time exactly, and memory pressure
    // is past its 30 s. The disk alert does not come again because its episode is open.
    h.at(origin, 60);
    auto alerts = h.evaluate(s);
    ASSERT_EQ(kindsOf(alerts),
              (std::vector<AlertKind>{AlertKind::throttling, AlertKind::memoryPressure, AlertKind::hotMac}));
    const auto editorPath = std::optional<std::string>(kEditorID);
    EXPECT_EQ(alerts[0], (SystemAlert{AlertKind::throttling, "throttling", "Your computer is slowing down to cool off",
                                      "Linux is limiting speed because it's hot. Editor is the busiest app.", "Editor",
                                      editorPath}));
    EXPECT_EQ(alerts[1], (SystemAlert{AlertKind::memoryPressure, "memoryPressure", "Your computer is low on memory",
                                      "Editor is using the most (3.1 GB). Quitting apps will speed things up.",
                                      "Editor", editorPath}));
    EXPECT_EQ(alerts[2], (SystemAlert{AlertKind::hotMac, "hotMac", "Your computer is running hot",
                                      "The CPU is at 207°F. Editor is the busiest app.", "Editor", editorPath}));

    // Negative free space counts as none.
    RulesHarness d;
    LiveSnapshot disk;
    disk.diskCapacity = 1'000'000'000'000;
    disk.diskAvailable = -5;
    EXPECT_EQ(d.evaluate(disk), (std::vector<SystemAlert>{{AlertKind::diskFull, "diskFull", "Your disk is almost full",
                                                           "Only 0.0 GB left. Your computer slows down when it runs "
                                                           "out of space.",
                                                           std::nullopt, std::nullopt}}));
}

TEST(AlertRulesMac, withoutAnAppTheTextsSayLess) {
    RulesHarness h;
    auto origin = h.clock.now();
    LiveSnapshot s; // no app lists at all
    s.memory = MemorySnapshot{};
    s.memory->pressure = MemoryPressure::warning;
    s.cpuTemperature = 100;
    s.gpu = GPUSnapshot{};
    s.gpu->device = 1.0;
    h.context.thermalState = ThermalState::serious;
    h.evaluate(s);
    // 300 s is what the GPU rule needs, the longest of the four. With no sample in between, the
    // other three come due in the same evaluation, so one result holds all the texts.
    h.at(origin, 300);
    auto alerts = h.evaluate(s);
    ASSERT_EQ(kindsOf(alerts), (std::vector<AlertKind>{AlertKind::throttling, AlertKind::gpuBusy,
                                                       AlertKind::memoryPressure, AlertKind::hotMac}));
    EXPECT_EQ(alerts[0].body, "Linux is limiting speed because it's hot.");
    EXPECT_EQ(alerts[1].title, "The GPU is busy");
    EXPECT_EQ(alerts[1].body, "Above 90% for 5 minutes.");
    EXPECT_EQ(alerts[2].body, "Quitting apps you're not using will speed things up.");
    EXPECT_EQ(alerts[3].body, "The CPU is at 100°C.");
    for (const auto& a : alerts) {
        EXPECT_EQ(a.appName, std::nullopt);
        EXPECT_EQ(a.bundlePath, std::nullopt);
    }
}

// The alert depends on the load of the whole device, and the figures per app just pick the name.
// The system entry is passed over even at 0.9, an app at zero is not named, and of two equal apps
// the earlier in the list wins.
TEST(AlertRulesMac, gpuAlertNamesTheAppWithTheMostGPU) {
    struct Case {
        const char* name;
        std::vector<std::optional<double>> gpu; // editor, system, second, third
        std::optional<std::string> named;
    } cases[] = {
        {"highest wins", {0.2, 0.9, 0.5, 0.1}, "Second"},
        {"first of equals", {0.5, 0.9, 0.5, 0.1}, "Editor"},
        {"system and zero never", {0.0, 0.9, std::nullopt, 0.0}, std::nullopt},
        {"absent is not zero", {std::nullopt, std::nullopt, std::nullopt, 0.01}, "Third"},
    };
    for (const auto& c : cases) {
        RulesHarness h;
        auto origin = h.clock.now();
        auto s = fullSample();
        s.apps.push_back(makeApp("/usr/share/applications/second.desktop", "Second"));
        s.apps.push_back(makeApp("/usr/share/applications/third.desktop", "Third"));
        // The row is indexed by position in s.apps, so each case needs four figures in the order
        // editor, system, second, third.
        for (std::size_t i = 0; i < s.apps.size(); ++i)
            s.apps[i].gpu = c.gpu[i];
        s.gpu = GPUSnapshot{};
        s.gpu->device = 0.95;
        h.evaluate(s);
        h.at(origin, 300);
        auto alerts = ofKind(h.evaluate(s), AlertKind::gpuBusy);
        ASSERT_EQ(alerts.size(), 1u) << c.name;
        EXPECT_EQ(alerts[0].appName, c.named) << c.name;
        if (c.named) {
            EXPECT_EQ(alerts[0].title, *c.named + " is keeping the GPU busy") << c.name;
        }
    }
}

TEST(AlertRulesMac, aSnapshotListsItsAlertsInRuleOrder) {
    RulesHarness h;
    auto origin = h.clock.now();
    auto s = fullSample();
    s.apps[0].cpu = 0.95;
    s.apps[0].memory = 3 * GiB;
    s.apps[0].diskWriteRate = 1e8;
    // Copied after the editor's figures are set, so that both lists agree on them.
    s.memoryHeavyApps = {s.apps[0]};
    s.battery = battery(50, false);
    s.memory->pressure = MemoryPressure::warning;
    s.gpu = GPUSnapshot{};
    s.gpu->device = 0.95;
    s.cpuTemperature = 99;
    h.context.thermalState = ThermalState::critical;
    // This sample starts the timers. It leaves out disk and uptime and keeps the battery at 50%,
    // because those rules have no sustain time and would alert at once.
    EXPECT_TRUE(h.evaluate(s).empty());

    // 600 s is the longest sustain time, that of heavyOnBattery, so the timed rules are due
    // together. For disk writes 120 s of the gap count: 120 × 100,000,000 is 12 GB, well over the
    // limit.
    h.at(origin, 600);
    s.battery = battery(15, false);
    s.diskCapacity = 100;
    s.diskAvailable = 5;
    h.context.uptime = 30 * 86'400;
    EXPECT_EQ(kindsOf(h.evaluate(s)),
              (std::vector<AlertKind>{AlertKind::appCPU, AlertKind::heavyOnBattery, AlertKind::memoryGrowing,
                                      AlertKind::diskWrites, AlertKind::macBattery, AlertKind::throttling,
                                      AlertKind::restart, AlertKind::gpuBusy, AlertKind::memoryPressure,
                                      AlertKind::diskFull, AlertKind::hotMac}));
}

TEST(AlertRulesMac, skippedFiguresKeepTheirTimers) {
    RulesHarness h;
    auto origin = h.clock.now();
    LiveSnapshot busy;
    busy.gpu = GPUSnapshot{};
    busy.gpu->device = 0.95;
    busy.cpuTemperature = 99;
    h.evaluate(busy);
    // Had the missing figures been taken as a cool, idle machine, both timers would have restarted
    // and the sample at 300 would give nothing.
    h.at(origin, 200);
    h.evaluate(LiveSnapshot{}); // a light sample without GPU or temperature figures
    h.at(origin, 300);
    EXPECT_EQ(kindsOf(h.evaluate(busy)), (std::vector<AlertKind>{AlertKind::gpuBusy, AlertKind::hotMac}));

    // A disk with no capacity is skipped.
    LiveSnapshot noDisk;
    noDisk.diskCapacity = 0;
    noDisk.diskAvailable = 0;
    EXPECT_TRUE(h.evaluate(noDisk).empty());
}

TEST(AlertRulesMac, bluetoothTellsTheLowestBatteryOncePerLevel) {
    RulesHarness h;
    auto buds = [](std::int64_t left, std::int64_t right) {
        // The case stays at 80%, so one of the two buds is always the lowest battery and decides
        // the level.
        return device("Buds", {{"Case", 80}, {"Left", left}, {"Right", right}});
    };
    auto alerts = h.rules.evaluate(connected({buds(15, 12)}), h.clock.now());
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0],
              (SystemAlert{AlertKind::bluetoothBattery, "bluetoothBattery|Buds|20", "Buds is almost out of battery",
                           "12% left (Right). Charge it soon.", std::nullopt, std::nullopt}));

    struct Step {
        std::vector<BluetoothDevice> devices;
        std::vector<std::string> keys;
    } steps[] = {
        {{buds(14, 11)}, {}},
        {{buds(12, 10)}, {"bluetoothBattery|Buds|10"}},
        {{buds(9, 9)}, {}},
        {{buds(25, 25)}, {}}, // 21 to 30: nothing changes
        {{buds(9, 9)}, {}},
        {{device("Mouse", {{"Battery", 12}}), device("Keyboard", {}), buds(31, 40)}, {"bluetoothBattery|Mouse|20"}},
        {{buds(20, 20)}, {"bluetoothBattery|Buds|20"}}, // 31 % re-armed it
        {{device("Mouse", {{"Battery", 10}}), device("Pen", {{"Left", 4}, {"Right", 4}})},
         {"bluetoothBattery|Mouse|10", "bluetoothBattery|Pen|10"}},
    };
    // Levels work as for the computer's own battery, but per device name. Buds alerts at the 20
    // level again 420 s after its first alert, so no hour of cool-down applies. A device without
    // batteries is passed over, and Pen at 4% goes straight to the 10 level with one alert.
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        h.clock.advance(60);
        std::vector<std::string> keys;
        for (const auto& a : h.rules.evaluate(connected(steps[i].devices), h.clock.now()))
            keys.push_back(a.key);
        EXPECT_EQ(keys, steps[i].keys) << "step " << i;
    }

    // One battery: no label. The first of equal lowest batteries is named.
    RulesHarness fresh;
    // New rules are needed because the ones above have already told these levels for Mouse and Pen
    // and would stay silent.
    auto one = fresh.rules.evaluate(
        connected({device("Mouse", {{"Battery", 12}}), device("Pen", {{"Left", 4}, {"Right", 4}})}), fresh.clock.now());
    ASSERT_EQ(one.size(), 2u);
    EXPECT_EQ(one[0].body, "12% left. Charge it soon.");
    EXPECT_EQ(one[1].body, "4% left (Left). Charge it soon.");
}

TEST(AlertRulesMac, bluetoothIgnoresPairedDevicesAndRecordsNothingWhileOff) {
    RulesHarness h;
    BluetoothSnapshot s;
    s.paired = {device("Mouse", {{"Battery", 5}})};
    EXPECT_TRUE(h.rules.evaluate(s, h.clock.now()).empty());

    h.rules.enabled.erase(AlertKind::bluetoothBattery);
    EXPECT_TRUE(h.rules.evaluate(connected({device("Mouse", {{"Battery", 5}})}), h.clock.now()).empty());
    // A level passed while the kind is off is not marked as told, which is why the same 5% alerts
    // as soon as the kind is on again.
    EXPECT_TRUE(h.rules.memory.lastFired.empty());
    h.rules.enabled.insert(AlertKind::bluetoothBattery);
    EXPECT_EQ(h.rules.evaluate(connected({device("Mouse", {{"Battery", 5}})}), h.clock.now()).size(), 1u);

    // A paired, disconnected device keeps its announced level.
    s.paired = {device("Mouse", {{"Battery", 50}})};
    // Had the 50% of the paired entry been counted, it would have re-armed the device and the next
    // 5% would alert again.
    h.rules.evaluate(s, h.clock.now());
    EXPECT_TRUE(h.rules.evaluate(connected({device("Mouse", {{"Battery", 5}})}), h.clock.now()).empty());
}

TEST(AlertRulesMac, microphoneAlertsWhenAnAppStartsListeningAtMostEveryTenMinutes) {
    RulesHarness h;
    auto origin = h.clock.now();
    struct Step {
        double at;
        std::vector<std::string> apps;
        std::vector<std::string> titles;
    } steps[] = {
        {0, {}, {}},
        {10, {"Zoom", "Chat"}, {"Chat is using the microphone", "Zoom is using the microphone"}},
        {20, {"Chat", "Zoom"}, {}},
        {30, {"Zoom"}, {}},
        {40, {"Zoom", "Chat"}, {}}, // back within 10 minutes
        {50, {"Zoom"}, {}},
        {610, {"Zoom", "Chat"}, {"Chat is using the microphone"}},
        {620, {"Chat", "Chat"}, {}},
    };
    // An alert needs an app that was not in the previous set and has not alerted for 600 s. Chat
    // alerts at 10, comes back at 40 and is held, then comes back at 610, exactly 600 s after its
    // alert, and is told. New apps are listed by name, not in the order given, and a doubled name
    // counts once.
    for (const auto& step : steps) {
        h.at(origin, step.at);
        EXPECT_EQ(titles(h.rules.evaluateMicrophoneApps(step.apps, h.clock.now())), step.titles) << step.at;
    }

    h.at(origin, 700);
    auto alerts = h.rules.evaluateMicrophoneApps({"Recorder"}, h.clock.now());
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], (SystemAlert{AlertKind::microphone, "microphone|Recorder", "Recorder is using the microphone",
                                      "It started listening just now.", "Recorder", std::nullopt}));

    // While the kind is off the set is still remembered: an app already listening is not announced later.
    h.rules.enabled.erase(AlertKind::microphone);
    EXPECT_TRUE(h.rules.evaluateMicrophoneApps({"Recorder", "Notes"}, h.clock.now()).empty());
    h.rules.enabled.insert(AlertKind::microphone);
    // This is 1,300 s after Recorder's alert, and Notes never had one, so the silence comes from
    // the remembered set and not from the ten minutes.
    h.at(origin, 2000);
    EXPECT_TRUE(h.rules.evaluateMicrophoneApps({"Recorder", "Notes"}, h.clock.now()).empty());
}

TEST(AlertRulesMac, crashesAlertOncePerAppAndHour) {
    RulesHarness h;
    auto origin = h.clock.now();
    // Sets the clock before evaluating, so the calls have to come with rising times for the hour
    // to be measured as meant.
    auto crashes = [&](double at, std::vector<std::string> names) {
        h.at(origin, at);
        std::vector<CrashReport> reports;
        for (auto& n : names)
            reports.push_back({n, std::nullopt});
        return titles(h.rules.evaluateCrashes(reports, h.clock.now()));
    };
    // Two reports of one app in the same batch give a single alert, and the names keep the order
    // of the reports.
    EXPECT_EQ(crashes(0, {"Editor", "Editor", "Player"}),
              (std::vector<std::string>{"Editor quit unexpectedly", "Player quit unexpectedly"}));
    EXPECT_TRUE(crashes(3599, {"Editor"}).empty());
    EXPECT_EQ(crashes(3600, {"Editor"}).size(), 1u);

    auto alerts = h.rules.evaluateCrashes({{"Viewer", "org.example.Viewer"}}, h.clock.now());
    ASSERT_EQ(alerts.size(), 1u);
    // The app's name appears in the key and title alone; appName and bundlePath stay empty even
    // though this report has its second field filled.
    EXPECT_EQ(alerts[0],
              (SystemAlert{AlertKind::appCrashed, "appCrashed|Viewer", "Viewer quit unexpectedly",
                           "Linux saved a crash report. Reopen it to carry on.", std::nullopt, std::nullopt}));

    h.rules.enabled.erase(AlertKind::appCrashed);
    EXPECT_TRUE(crashes(9000, {"Other"}).empty());
    // With the kind off no firing time is stored, so the hour of cool-down does not start for an
    // alert nobody saw.
    EXPECT_FALSE(h.rules.memory.lastFired.contains("appCrashed|Other"));
}

// "Back online" is owed only after "You're offline" was shown, and it is then delivered even if
// the kind has been switched off meanwhile, as at 110 and 210. The outage from 130 to 140 is under
// 15 s and the one from 220 to 250 falls while the kind is off, so neither owes anything.
TEST(AlertRulesMac, offlineAfterFifteenSecondsAndBackOnlineAsOwed) {
    RulesHarness h;
    auto origin = h.clock.now();
    struct Step {
        double at;
        bool online;
        std::vector<std::string> titles;
        // Being last with a default lets most rows leave it out.
        std::function<void(AlertRules&)> before = {};
    } steps[] = {
        {0, false, {}},
        {14, false, {}},
        {15, false, {"You're offline"}},
        {100, false, {}},
        {110, true, {"Back online"}, [](AlertRules& r) { r.enabled.erase(AlertKind::offline); }},
        {120, true, {}},
        {130, false, {}, [](AlertRules& r) { r.enabled.insert(AlertKind::offline); }},
        {140, true, {}}, // the outage was too short: nothing owed
        {150, false, {}},
        {165, false, {"You're offline"}},
        {200, false, {}, [](AlertRules& r) { r.enabled.clear(); }},
        {210, true, {"Back online"}},
        {220, false, {}},
        {240, false, {}}, // off: no alert, so nothing is owed
        {250, true, {}},
    };
    for (const auto& step : steps) {
        // An empty std::function throws when called, so rows without a hook have to be skipped.
        // The hook runs before the evaluation so that the step already sees the changed set of
        // kinds.
        if (step.before) step.before(h.rules);
        h.at(origin, step.at);
        auto alerts = h.rules.evaluateOnline(step.online, h.clock.now());
        EXPECT_EQ(titles(alerts), step.titles) << step.at;
        for (const auto& a : alerts) {
            EXPECT_EQ(a.kind, AlertKind::offline);
            // Both messages share one kind and one key, so the title is what tells them apart.
            EXPECT_EQ(a.key, "offline");
            EXPECT_EQ(a.body, a.title == "Back online" ? "Your internet connection is back."
                                                       : "Your computer lost its internet connection.");
        }
    }
}
