#pragma once

#include "TavrixKit/Audio/SoundController.hpp"
#include "TavrixKit/Readers/CPUSampler.hpp"
#include "TavrixKit/Readers/DiskReader.hpp"
#include "TavrixKit/Readers/GPUReader.hpp"
#include "TavrixKit/Readers/MemoryReader.hpp"
#include "TavrixKit/Readers/NetworkReader.hpp"
#include "TavrixKit/Readers/NetworkUsageReader.hpp"
#include "TavrixKit/Readers/PowerReader.hpp"
#include "TavrixKit/Readers/ProcessSampler.hpp"
#include "TavrixKit/Readers/SMCReader.hpp"
#include "TavrixKit/Readers/SensorReader.hpp"
#include "TavrixKit/Readers/WiFiReader.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace tavrix {

/// Bytes a process moved over the network since the previous reading.
using ProcessTraffic = NetworkUsageReader::Usage;

/// The readers behind one sample. The engine decides what to read and when; a source only reads.
/// Optional facilities answer absent when their reader could not be created (and stay so).
class EngineSources {
public:
    virtual ~EngineSources() = default;

    /// Cumulative disk counters; capacity, available, purgeable and name only with `includeFreeSpace`.
    virtual DiskSnapshot disk(bool includeFreeSpace) = 0;
    virtual std::vector<VolumeInfo> volumes() = 0;
    /// Summed interface counters; absent when the interface list cannot be read.
    virtual std::optional<NetworkSnapshot> network() = 0;
    /// One sensor sweep; absent without a sensor reader.
    virtual std::optional<TemperatureSnapshot> temperatures() = 0;
    virtual std::optional<WiFiLink> wifi() = 0;
    /// The wired port in use; absent when none is up.
    virtual std::optional<WiredPort> wired() = 0;
    /// Every readable process, with rates since the previous call.
    virtual std::vector<ProcessSample> processes(bool threads) = 0;
    /// GPU share per process since the previous call.
    virtual std::unordered_map<std::int32_t, double> gpuByProcess() = 0;
    /// Bytes per process since the previous call; absent without a per-connection reader.
    virtual std::optional<std::unordered_map<std::int32_t, ProcessTraffic>> networkUsage() = 0;
    /// Fans and power keys; absent without a controller reader.
    virtual std::optional<SMCSnapshot> smc() = 0;
    virtual std::optional<CPUSnapshot> cpu() = 0;
    virtual std::optional<MemorySnapshot> memory() = 0;
    virtual std::optional<GPUSnapshot> gpu() = 0;
    virtual std::optional<BatterySnapshot> battery() = 0;
    virtual std::optional<SoundSnapshot> sound() = 0;
    /// Latest connection kind of the path monitor.
    virtual ConnectionKind connection() = 0;
};

} // namespace tavrix

namespace tavrix {

/// The machine's own readers, created once; the optional ones stay absent when their facility is missing.
std::unique_ptr<EngineSources> makeSystemEngineSources();

} // namespace tavrix
