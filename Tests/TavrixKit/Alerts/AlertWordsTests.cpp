// Every alert text against the table of words that name the platform (docs/architecture/words.md).

#include "AlertRulesHarness.hpp"

#include <gtest/gtest.h>

#include <map>
#include <regex>

using namespace tavrix;
using namespace tavrix::test;

namespace {

/// The table's rows that alert texts use, applied to a text as it is first written.
std::string linuxWords(std::string text) {
    static const std::pair<std::string_view, std::string_view> kTable[] = {
        {"your Mac", "your computer"},
        {"Your Mac", "Your computer"},
        {"this Mac", "this computer"},
        {"macOS System", "Linux System"},
        {"macOS", "Linux"},
    };
    for (const auto& [design, shown] : kTable)
        for (std::size_t at = text.find(design); at != std::string::npos; at = text.find(design, at + shown.size()))
            text.replace(at, design.size(), shown);
    return text;
}

/// Fires every kind once: eleven minutes of one heavy app on a hot, throttled, full, low machine on battery,
/// then a full charge, a Bluetooth device running low, the microphone, a crash, and the connection dropping.
std::vector<SystemAlert> everyAlert() {
    RulesHarness h;
    h.context.thermalState = ThermalState::serious;
    h.context.uptime = 15 * 86'400.0;
    LiveSnapshot s = fullSample();
    AppUsage& editor = s.apps[0];
    editor.cpu = 0.9;
    editor.memory = 3 * GiB;
    editor.diskWriteRate = 100'000'000;
    editor.gpu = 0.5;
    s.memoryHeavyApps = s.apps;
    s.memory->pressure = MemoryPressure::warning;
    s.diskAvailable = 1'000'000'000;
    s.diskCapacity = 100'000'000'000;
    s.cpuTemperature = 99;
    s.gpu = GPUSnapshot{};
    s.gpu->device = 0.95;
    s.battery = battery(15, false);
    s.battery->minutesToEmpty = 65;

    std::vector<SystemAlert> all;
    auto add = [&](std::vector<SystemAlert> alerts) { all.insert(all.end(), alerts.begin(), alerts.end()); };
    for (int minute = 0; minute <= 11; ++minute) {
        add(h.evaluate(s));
        h.clock.advance(60);
    }
    s.battery = battery(100, true);
    add(h.evaluate(s));

    BluetoothDevice buds;
    buds.name = "Buds";
    buds.batteries = {{"Left", 5}, {"Right", 50}};
    BluetoothSnapshot bluetooth;
    bluetooth.connected = {buds};
    add(h.rules.evaluate(bluetooth, h.clock.now()));
    add(h.rules.evaluateMicrophoneApps({"Recorder"}, h.clock.now()));
    add(h.rules.evaluateCrashes({CrashReport{"Editor", std::nullopt}}, h.clock.now()));
    add(h.rules.evaluateOnline(false, h.clock.now()));
    h.clock.advance(20);
    add(h.rules.evaluateOnline(false, h.clock.now()));
    add(h.rules.evaluateOnline(true, h.clock.now()));
    return all;
}

} // namespace

TEST(AlertWords, noAlertTextNamesTheMacPlatform) {
    const std::regex platformWord(R"(\b(Mac|Macs|MacBook|MacBooks|macOS|Apple silicon)\b|⌘|⌥)");
    auto alerts = everyAlert();
    std::set<AlertKind> kinds;
    for (const auto& alert : alerts) {
        kinds.insert(alert.kind);
        EXPECT_FALSE(std::regex_search(alert.title, platformWord)) << alert.title;
        EXPECT_FALSE(std::regex_search(alert.body, platformWord)) << alert.body;
    }
    EXPECT_EQ(kinds, everyKind()); // the scan saw every kind's texts
}

TEST(AlertWords, textsThatNamedThePlatformSayTheLinuxTruthByTheTable) {
    // Each text as first written, and whether the table changes it.
    const std::map<std::string, bool> written{
        {"Your Mac is low on memory", true},
        {"Only 1.0 GB left. Your Mac slows down when it runs out of space.", true},
        {"Your Mac is running hot", true},
        {"Your Mac is fully charged", true},
        {"Plug in your Mac soon. About 1 h 5 m left.", true},
        {"Your Mac is slowing down to cool off", true},
        {"macOS is limiting speed because it's hot. Editor is the busiest app.", true},
        {"Your Mac has been on for 15 days and is short on memory. A restart clears it.", true},
        {"macOS saved a crash report. Reopen it to carry on.", true},
        {"Your Mac lost its internet connection.", true},
        {"More than a fifth of this Mac\u2019s memory. Quit it if things feel slow.", true},
        {"Editor is working hard", false},
        {"Your disk is almost full", false},
    };
    std::set<std::string> texts;
    for (const auto& alert : everyAlert())
        texts.insert(alert.title), texts.insert(alert.body);
    for (const auto& [design, changes] : written) {
        const std::string shown = linuxWords(design);
        EXPECT_EQ(shown != design, changes) << design;
        EXPECT_TRUE(texts.contains(shown)) << shown;
    }
    EXPECT_EQ(AppIdentity::system().id, linuxWords("macOS System"));
}
