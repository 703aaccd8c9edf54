// Wires the engine to this machine's readers and their Linux backends.

#include "TavrixKit/Audio/SoundController.hpp"
#include "TavrixKit/Live/EngineSources.hpp"
#include "TavrixKit/Platform/Linux/LinuxConnectionStatistics.hpp"
#include "TavrixKit/Platform/Linux/LinuxGPUClients.hpp"
#include "TavrixKit/Platform/Linux/LinuxNetworkInterfaces.hpp"
#include "TavrixKit/Platform/Linux/LinuxPathMonitor.hpp"
#include "TavrixKit/Platform/Linux/LinuxPowerSources.hpp"
#include "TavrixKit/Platform/Linux/LinuxProcessTable.hpp"
#include "TavrixKit/Platform/Linux/LinuxSMC.hpp"
#include "TavrixKit/Platform/Linux/LinuxTemperatureSensors.hpp"
#include "TavrixKit/Platform/Linux/LinuxWiFiClient.hpp"
#include "TavrixKit/Readers/AppGPUSampler.hpp"
#include "TavrixKit/Readers/CPUSampler.hpp"
#include "TavrixKit/Readers/DiskReader.hpp"
#include "TavrixKit/Readers/GPUReader.hpp"
#include "TavrixKit/Readers/MemoryReader.hpp"
#include "TavrixKit/Readers/NetworkPath.hpp"
#include "TavrixKit/Readers/NetworkReader.hpp"
#include "TavrixKit/Readers/PowerReader.hpp"
#include "TavrixKit/Readers/ProcessSampler.hpp"
#include "TavrixKit/Readers/SMCReader.hpp"
#include "TavrixKit/Readers/SensorReader.hpp"
#include "TavrixKit/Readers/WiFiReader.hpp"

namespace tavrix {

namespace {

// Owns the long-lived readers and answers each engine request by asking one of them. Readers that
// keep state between calls are members, while disk, memory, GPU and sound are read through static
// functions. The process table and the open-file index are shared between several members.
class LinuxEngineSources final : public EngineSources {
public:
    // Members are built in the order they are declared, not the order listed here. processTable_
    // must therefore stay declared before processes_, and files_ before gpu_ and networkUsage_,
    // which receive it.
    LinuxEngineSources()
        : processTable_(std::make_shared<platform::LinuxProcessTable>()), processes_(processTable_),
          files_(std::make_shared<platform::LinuxProcessFiles>()),
          gpu_(std::make_shared<platform::LinuxGPUClients>(files_)),
          networkUsage_(NetworkUsageReader::create(platform::LinuxConnectionStatistics::create(files_))),
          network_(std::make_shared<platform::LinuxNetworkInterfaces>()),
          path_(std::make_unique<platform::LinuxPathMonitor>()), wifi_(std::make_shared<platform::LinuxWiFiClient>()),
          sensors_(makeSensors()), smc_(makeSMC()) {}

    DiskSnapshot disk(bool includeFreeSpace) override { return DiskReader::read("/", includeFreeSpace); }
    std::vector<VolumeInfo> volumes() override { return DiskReader::volumes(); }
    std::optional<NetworkSnapshot> network() override { return network_.read(); }
    std::optional<TemperatureSnapshot> temperatures() override {
        // sensors_ stays null for the whole run when no backend opened at construction; it is not
        // tried again.
        if (!sensors_) return std::nullopt;
        return sensors_->read();
    }
    std::optional<WiFiLink> wifi() override { return wifi_.read(); }
    std::optional<WiredPort> wired() override { return network_.wiredPort(); }
    // Samples the processes and then brings the shared open-file index in line with that sample.
    // gpu_ and networkUsage_ were built on the same index, and this is the only place in the class
    // that refreshes it, so a caller that wants them to match the current processes should call
    // this first.
    std::vector<ProcessSample> processes(bool threads) override {
        auto list = processes_.sample(threads);
        // The open-file index follows the processes of this sample: new ones are listed, gone ones forgotten,
        // and those that certainly did not run since their last listing are not listed again.
        keys_.clear();
        // Both lists are cleared together because appendKnown receives them as a pair for each
        // process. Clearing keeps their capacity for the next sample.
        lastActive_.clear();
        for (const auto& p : list)
            processTable_->appendKnown(p.pid, keys_, lastActive_);
        files_->refresh(keys_, lastActive_);
        return list;
    }
    std::unordered_map<std::int32_t, double> gpuByProcess() override { return gpu_.sample(); }
    std::optional<std::unordered_map<std::int32_t, ProcessTraffic>> networkUsage() override {
        // No reader means no figure at all, which the caller can tell apart from an empty map, a
        // reading without traffic.
        if (!networkUsage_) return std::nullopt;
        return networkUsage_->read();
    }
    std::optional<SMCSnapshot> smc() override {
        // As with temperatures, a missing backend gives nullopt instead of an empty snapshot.
        if (!smc_) return std::nullopt;
        return smc_->read();
    }
    std::optional<CPUSnapshot> cpu() override { return cpu_.sample(); }
    std::optional<MemorySnapshot> memory() override { return MemoryReader::read(); }
    std::optional<GPUSnapshot> gpu() override { return GPUReader::read(); }
    std::optional<BatterySnapshot> battery() override { return PowerReader::battery(power_); }
    std::optional<SoundSnapshot> sound() override { return SoundController::read(); }
    ConnectionKind connection() override { return path_.current(); }

private:
    // Returns null when the backend does not open, so that construction of the whole set still
    // succeeds and only temperatures() is left without a value.
    static std::unique_ptr<SensorReader> makeSensors() {
        auto backend = platform::LinuxTemperatureSensors::open();
        if (!backend) return nullptr;
        return SensorReader::create(std::move(backend));
    }
    // Follows the same rule as makeSensors: null here turns into nullopt from smc().
    static std::unique_ptr<SMCReader> makeSMC() {
        auto backend = platform::LinuxSMC::open();
        if (!backend) return nullptr;
        return SMCReader::create(std::move(backend));
    }

    CPUSampler cpu_;
    std::shared_ptr<platform::LinuxProcessTable> processTable_;
    ProcessSampler processes_;
    // Shared with gpu_ and networkUsage_, which see the index as processes() last refreshed it.
    std::shared_ptr<platform::LinuxProcessFiles> files_;
    // Working space of processes(), kept as members only to reuse the memory; nothing carries over
    // from one call to the next.
    std::vector<platform::ProcessKey> keys_;
    std::vector<std::uint64_t> lastActive_;
    AppGPUSampler gpu_;
    std::unique_ptr<NetworkUsageReader> networkUsage_;
    NetworkReader network_;
    NetworkPath path_;
    WiFiReader wifi_;
    platform::LinuxPowerSources power_;
    std::unique_ptr<SensorReader> sensors_;
    std::unique_ptr<SMCReader> smc_;
};

} // namespace

// Each call builds a complete new set of readers, with its own process table and open-file index,
// so state kept between samples is not shared between two results.
std::unique_ptr<EngineSources> makeSystemEngineSources() {
    return std::make_unique<LinuxEngineSources>();
}

} // namespace tavrix
