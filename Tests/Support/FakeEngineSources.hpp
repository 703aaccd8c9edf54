/*
 * Serves engine readings from a `State` that the test owns, so the test can change answers and
 * inspect read counts while the engine holds the fake. Each method first raises its counter in
 * `reads` and then returns a copy of the matching field. Variants of a reading that differ in cost
 * are counted under separate keys.
 */
#pragma once

#include "TavrixKit/Live/EngineSources.hpp"

#include <map>
#include <string>

namespace tavrix::test {

/// Engine sources whose answers a test sets directly; counts how often each was read.
class FakeEngineSources final : public EngineSources {
public:
    struct State {
        DiskSnapshot disk;
        std::vector<VolumeInfo> volumes;
        // Starts as an empty snapshot, whereas the other optional readings start absent; a test
        // for a failed network reading has to reset it.
        std::optional<NetworkSnapshot> network = NetworkSnapshot{};
        std::optional<TemperatureSnapshot> temperatures;
        std::optional<WiFiLink> wifi;
        std::optional<WiredPort> wired;
        std::vector<ProcessSample> processes;
        std::unordered_map<std::int32_t, double> gpu;
        std::optional<std::unordered_map<std::int32_t, ProcessTraffic>> networkUsage;
        std::optional<SMCSnapshot> smc;
        std::optional<CPUSnapshot> cpu;
        std::optional<MemorySnapshot> memory;
        std::optional<GPUSnapshot> gpuSnapshot;
        std::optional<BatterySnapshot> battery;
        std::optional<SoundSnapshot> sound;
        ConnectionKind connection = ConnectionKind::other;
        // A key appears at its first read, starting from zero, so a source that was never asked
        // has no entry.
        std::map<std::string, int> reads;
    };

    // Keeps a reference, so the state must outlive this object.
    explicit FakeEngineSources(State& state) : s(state) {}

    DiskSnapshot disk(bool includeFreeSpace) override {
        ++s.reads[includeFreeSpace ? "diskWithFreeSpace" : "disk"];
        DiskSnapshot d = s.disk;
        // Works on the copy, so the test's values survive: a cheap read has no capacity,
        // available, purgeable or name, and a later full read returns them again.
        if (!includeFreeSpace) d.capacity = d.available = d.purgeable = std::nullopt, d.name = std::nullopt;
        return d;
    }
    // The comma operator counts first and then yields the field; the methods below use the same
    // form.
    std::vector<VolumeInfo> volumes() override { return ++s.reads["volumes"], s.volumes; }
    std::optional<NetworkSnapshot> network() override { return ++s.reads["network"], s.network; }
    std::optional<TemperatureSnapshot> temperatures() override { return ++s.reads["temperatures"], s.temperatures; }
    std::optional<WiFiLink> wifi() override { return ++s.reads["wifi"], s.wifi; }
    std::optional<WiredPort> wired() override { return ++s.reads["wired"], s.wired; }
    std::vector<ProcessSample> processes(bool threads) override {
        // The flag changes just the key that is counted; both variants return the same list.
        ++s.reads[threads ? "processesWithThreads" : "processes"];
        return s.processes;
    }
    std::unordered_map<std::int32_t, double> gpuByProcess() override { return ++s.reads["gpuByProcess"], s.gpu; }
    std::optional<std::unordered_map<std::int32_t, ProcessTraffic>> networkUsage() override {
        return ++s.reads["networkUsage"], s.networkUsage;
    }
    std::optional<SMCSnapshot> smc() override { return ++s.reads["smc"], s.smc; }
    std::optional<CPUSnapshot> cpu() override { return ++s.reads["cpu"], s.cpu; }
    std::optional<MemorySnapshot> memory() override { return ++s.reads["memory"], s.memory; }
    // Counted as "gpu" but answered from `gpuSnapshot`; the field `gpu` belongs to `gpuByProcess`.
    std::optional<GPUSnapshot> gpu() override { return ++s.reads["gpu"], s.gpuSnapshot; }
    std::optional<BatterySnapshot> battery() override { return ++s.reads["battery"], s.battery; }
    std::optional<SoundSnapshot> sound() override { return ++s.reads["sound"], s.sound; }
    ConnectionKind connection() override { return ++s.reads["connection"], s.connection; }

private:
    State& s;
};

} // namespace tavrix::test
