/*
 * Builds repeatable laptop data for benchmarks: snapshot fills in the system-wide figures and
 * calls app for each of its twelve app rows. The date and turn passed in are the only inputs, so
 * the same pair gives the same data, and alternating the turn gives a view changed values to show.
 * FixedClock supplies time that moves only when a caller moves it.
 */
#pragma once

// Two snapshots of a 16-core hybrid laptop that differ in every figure, and a clock that stands still: what
// the view benchmarks apply turn after turn.

#include "TavrixKit/Live/LiveSnapshot.hpp"
#include "TavrixKit/Support/Clock.hpp"

#include <string>

namespace tavrix::bench {

/// A clock that stands still at a fixed date (its wall time may be set).
class FixedClock final : public Clock {
public:
    // Public so that a benchmark can step it by hand, as MonitoredView does by one second before
    // each snapshot.
    WallTime wall = wallTimeFromSeconds1970(1'800'000'000.0);
    WallTime now() const override { return wall; }
    // Stays the same even when wall is moved, so an interval measured with it is zero.
    MonoTime monotonicNow() const override { return MonoTime{}; }
};

// CPU use and watts fall as i grows while GPU, disk and network rates rise, so ranking by
// different figures gives different orders. The factor 12 - i stays positive for the indices 0 to
// 11 that snapshot passes.
inline AppUsage app(int i, int turn) {
    std::string id = "/usr/share/applications/app" + std::to_string(i) + ".desktop";
    double f = 1 + 0.1 * turn;
    // The shift by 20 turns MiB into bytes: app 3 on turn 1 has 300 + 21 + 1 = 322 MiB.
    AppUsage a(AppIdentity{AppIdentity::Kind::app, id}, "App " + std::to_string(i), id, 0.05 * (12 - i) * f,
               (300ULL + static_cast<std::uint64_t>(i * 7 + turn)) << 20, 3 + i);
    a.gpu = 0.01 * i * f;
    a.watts = 0.3 * (12 - i) * f;
    a.diskWriteRate = 1e5 * i * f;
    a.diskReadRate = 2e5 * i * f;
    a.threads = 10 * i + turn;
    a.cpuAverage = 0.04 * i * f;
    a.networkInRate = 3e4 * i * f;
    a.networkOutRate = 1e4 * i * f;
    a.networkInTotal = 1'000'000ULL * static_cast<std::uint64_t>(i + turn);
    return a;
}

/// A 16-core hybrid laptop; `turn` 0 and 1 differ in every figure.
inline LiveSnapshot snapshot(WallTime date, int turn) {
    // Rates and shares scale by f, 1 on turn 0 and 1.1 on turn 1; several whole-number figures add
    // turn instead.
    double f = 1 + 0.1 * turn;
    LiveSnapshot s;
    s.date = date;
    CPUSnapshot cpu;
    cpu.user = 0.3 * f;
    cpu.system = 0.1 * f;
    // Derived so that the three shares add up to 1: idle is 0.6 on turn 0 and 0.56 on turn 1.
    cpu.idle = 1 - cpu.user - cpu.system;
    // Sixteen entries, to match the 8 + 8 cores set below. The highest is 0.05 × 15 × 1.1 = 0.825,
    // so no core passes 1.
    for (int c = 0; c < 16; ++c)
        cpu.perCore.push_back(0.05 * c * f);
    cpu.efficiencyCores = 8;
    cpu.performanceCores = 8;
    cpu.loadAverage = {2.1 * f, 1.8, 1.5};
    s.cpu = cpu;
    MemorySnapshot memory;
    memory.total = 16ULL << 30;
    memory.app = (6ULL << 30) + static_cast<std::uint64_t>(turn) * (300ULL << 20);
    memory.wired = 2ULL << 30;
    memory.cached = 3ULL << 30;
    memory.pressure = MemoryPressure::normal;
    s.memory = memory;
    GPUSnapshot gpu;
    gpu.device = 0.4 * f;
    gpu.memoryInUse = (1ULL << 30) * static_cast<std::uint64_t>(1 + turn);
    s.gpu = gpu;
    BatterySnapshot battery;
    battery.percent = 70 + turn;
    battery.watts = 9.8 * f;
    battery.minutesToEmpty = 250 + turn;
    battery.health = 0.9;
    s.battery = battery;
    s.systemWatts = 11 * f;
    s.cpuTemperature = 70 * f;
    s.diskReadPerSecond = 3e6 * f;
    s.diskWritePerSecond = 5e5 * f;
    s.diskAvailable = 180'000'000'000 + turn;
    s.diskCapacity = 500'000'000'000;
    s.networkInPerSecond = 2.5e6 * f;
    s.networkOutPerSecond = 9e4 * f;
    WiFiLink wifi;
    wifi.rssi = -58 - turn;
    wifi.linkSpeed = 866.7;
    s.wifi = wifi;
    s.networkInTotal = 4'800'000'000ULL + static_cast<std::uint64_t>(turn);
    s.networkOutTotal = 600'000'000ULL;
    for (int i = 0; i < 12; ++i)
        s.apps.push_back(app(i, turn));
    // Has to follow the loop, which fills the list being copied.
    s.networkApps = s.apps;
    s.appCount = 14;
    s.processCount = 1400 + turn;
    return s;
}

} // namespace tavrix::bench
