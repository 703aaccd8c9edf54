/*
 * Builds one fixed machine state by hand, so that tests of views and models can compare exact
 * figures without reading a real system. The snapshot is filled section by section, then four app
 * entries are made with the helper and given their extra rates, and last they are put into the
 * ranked lists. Each call returns a new value, so a test may change or remove a part of it without
 * touching other tests.
 */
#pragma once

#include "TavrixKit/Live/LiveSnapshot.hpp"

#include <string>

namespace tavrix::test {

inline AppUsage app(AppIdentity::Kind kind, std::string id, std::string name, double cpu, std::uint64_t memory) {
    // Only entries of the app kind get a bundle, and it equals their id, the path of a desktop
    // file. System and tool entries stay without one.
    std::optional<std::string> bundle;
    if (kind == AppIdentity::Kind::app) bundle = id;
    return AppUsage({kind, id}, std::move(name), bundle, cpu, memory, 1);
}

/// A busy laptop on battery: the figures of the gallery and of the view-model tests.
inline LiveSnapshot
fixtureSnapshot(const std::string& iconFixtureDesktopFile = "/nonexistent/org.example.Editor.desktop") {
    LiveSnapshot s;
    s.date = wallTimeFromSeconds1970(1'750'000'000);
    CPUSnapshot cpu;
    // The three shares add up to 1: 0.238 + 0.084 + 0.678.
    cpu.user = 0.238;
    cpu.system = 0.084;
    cpu.idle = 0.678;
    cpu.perCore = std::vector<double>(8, 0.3);
    cpu.loadAverage = {2.456, 1.9, 1.5};
    s.cpu = cpu;
    MemorySnapshot memory;
    // Memory sizes are binary: 16 GiB in total, of which app, wired and compressed take 6 + 2 +
    // 0.5 = 8.5 GiB.
    memory.total = 17179869184;
    memory.app = 6442450944;
    memory.wired = 2147483648;
    memory.compressed = 536870912;
    memory.cached = 3221225472;
    memory.pressure = MemoryPressure::normal;
    s.memory = memory;
    GPUSnapshot gpu;
    gpu.device = 0.42;
    gpu.memoryInUse = 1288490189;
    gpu.cores = 10;
    s.gpu = gpu;
    BatterySnapshot battery;
    battery.percent = 76;
    battery.minutesToEmpty = 263;
    battery.cycleCount = 142;
    battery.watts = 9.84;
    s.battery = battery;
    s.systemWatts = 11.2;
    s.cpuTemperature = 86.4;
    s.fanRPM = {1850, 1790};
    SoundSnapshot sound;
    sound.volume = 0.55;
    s.sound = sound;
    s.diskReadPerSecond = 3355443.2;
    s.diskWritePerSecond = 524288;
    s.diskAvailable = 187'400'000'000;
    s.diskCapacity = 494'384'795'648;
    WiFiLink wifi;
    wifi.rssi = -58;
    wifi.linkSpeed = 866.7;
    wifi.standard = "Wi-Fi 6";
    s.wifi = wifi;
    s.connection = ConnectionKind::wifi;
    s.networkInPerSecond = 2831155.2;
    s.networkOutPerSecond = 90112;
    s.appCount = 14;
    s.processCount = 1432;
    s.networkInTotal = 4'812'000'000;
    s.networkOutTotal = 612'000'000;

    AppUsage editor = app(AppIdentity::Kind::app, iconFixtureDesktopFile, "Editor", 0.824, 2254857830);
    editor.gpu = 0.18;
    editor.diskWriteRate = 412000;
    editor.diskReadRate = 2100000;
    editor.threads = 1234;
    editor.cpuAverage = 0.7;
    editor.watts = 4.26;
    // Negative: the app's memory shrank, here by 5 MiB.
    editor.memoryChange = -5242880;
    editor.memoryShare = 0.131;
    editor.networkInRate = 1800000;
    editor.networkOutRate = 20480;
    editor.networkInTotal = 1'999;
    editor.processCount = 7;
    // The name holds markup on purpose of the figures below it: a view that read it as rich text
    // would lose the tags.
    AppUsage browser = app(AppIdentity::Kind::app, "/usr/share/applications/org.example.Browser.desktop",
                           "Browser <b>Beta</b>", 0.412, 3758096384);
    browser.gpu = 0.31;
    browser.diskReadRate = 1024;
    browser.threads = 412;
    browser.watts = 0.05;
    browser.memoryChange = 104857600;
    browser.networkInRate = 900000;
    browser.networkInTotal = 812'000'000;
    browser.networkOutTotal = 12'000'000;
    browser.processCount = 23;
    AppUsage system = app(AppIdentity::Kind::system, "Linux System", "System", 0.35, 4294967296);
    system.processCount = 380;
    AppUsage tool = app(AppIdentity::Kind::tool, "make", "make", 1.5, 73400320);
    tool.processCount = 4;
    s.apps = {editor, browser, system, tool};
    // Ordered by memory, about 4.29, 3.76 and 2.25 billion bytes. The lists take copies, so the
    // entries have to be complete before this point.
    s.memoryHeavyApps = {system, browser, editor};
    s.networkApps = {browser, editor};
    return s;
}

} // namespace tavrix::test
