/*
 * Holds the result of one sample as plain values: a snapshot of the whole machine with lists of
 * app rows, each of which can carry child rows of the same type. An absent optional means that
 * there is no reading, which differs from a reading of 0. Comparing two rows covers all their
 * fields and children, while the hash takes just some of the fields.
 */
#pragma once

#include "TavrixKit/Audio/SoundController.hpp"
#include "TavrixKit/Readers/AppIdentity.hpp"
#include "TavrixKit/Readers/CPUSampler.hpp"
#include "TavrixKit/Readers/DiskReader.hpp"
#include "TavrixKit/Readers/GPUReader.hpp"
#include "TavrixKit/Readers/MemoryReader.hpp"
#include "TavrixKit/Readers/NetworkReader.hpp"
#include "TavrixKit/Readers/PowerReader.hpp"
#include "TavrixKit/Readers/SystemActivity.hpp"
#include "TavrixKit/Readers/WiFiReader.hpp"
#include "TavrixKit/Support/Clock.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavrix {

/// The two levels of a sample.
enum class SampleDetail { light, full };

/// What the interface shows for one app, or, as a child row, for the processes of one name inside an app.
struct AppUsage {
    AppIdentity identity;
    std::string name;
    std::optional<std::string> bundlePath;
    double cpu = 0;
    std::uint64_t memory = 0;
    std::int64_t processCount = 0;
    double diskReadRate = 0;
    double diskWriteRate = 0;
    // Stays absent until at least one of the row's processes has a GPU figure.
    std::optional<double> gpu;
    std::optional<double> watts;
    std::optional<std::string> flag;
    std::optional<std::string> note;
    std::int64_t threads = 0;
    std::optional<double> cpuAverage;
    std::optional<double> gpuAverage;
    std::optional<double> gpuPeak;
    std::optional<std::int64_t> memoryChange;
    std::optional<double> memoryShare;
    double networkInRate = 0;
    double networkOutRate = 0;
    // Bytes added up over the samples while the app keeps running, unlike the two rates above;
    // child rows leave both totals at 0.
    std::uint64_t networkInTotal = 0;
    std::uint64_t networkOutTotal = 0;
    std::vector<AppUsage> children;

    AppUsage() = default;
    // Takes the figures that are known when a row is made; the rates, totals, children and note
    // keep their defaults until they are assigned.
    AppUsage(AppIdentity identity, std::string name, std::optional<std::string> bundlePath, double cpu,
             std::uint64_t memory, std::int64_t processCount)
        : identity(std::move(identity)), name(std::move(name)), bundlePath(std::move(bundlePath)), cpu(cpu),
          memory(memory), processCount(processCount) {}

    const std::string& id() const { return identity.id; }

    bool operator==(const AppUsage&) const = default;
};

/// The result of one sample of the whole machine.
struct LiveSnapshot {
    WallTime date{};
    std::optional<CPUSnapshot> cpu;
    std::optional<MemorySnapshot> memory;
    std::optional<GPUSnapshot> gpu;
    std::optional<BatterySnapshot> battery;
    // Belongs to this very sample and is absent in a light one, whereas cpuTemperature may be
    // carried over from an earlier full sample.
    std::optional<double> systemWatts;
    std::optional<double> cpuTemperature;
    std::vector<double> fanRPM;
    std::optional<SoundSnapshot> sound;
    // Zero also stands for having no earlier reading to compare with, as in an engine's first
    // sample.
    double diskReadPerSecond = 0;
    double diskWritePerSecond = 0;
    std::optional<std::int64_t> diskAvailable;
    std::optional<std::int64_t> diskCapacity;
    std::optional<std::int64_t> diskPurgeable;
    std::optional<std::string> diskName;
    std::vector<VolumeInfo> volumes;
    std::optional<WiFiLink> wifi;
    std::optional<WiredPort> wired; ///< the wired port in use, read with the Wi-Fi link
    ConnectionKind connection = ConnectionKind::other;
    std::vector<AppUsage> networkApps;
    double networkInPerSecond = 0;
    double networkOutPerSecond = 0;
    std::vector<AppUsage> apps;
    // Both counts are 0 in a light sample, which does not read the processes.
    std::int64_t appCount = 0;
    std::int64_t processCount = 0;
    std::uint64_t diskReadTotal = 0;
    std::uint64_t diskWrittenTotal = 0;
    std::uint64_t networkInTotal = 0;
    std::uint64_t networkOutTotal = 0;
    std::vector<AppUsage> memoryHeavyApps;
    std::optional<SystemActivity> systemActivity;
};

} // namespace tavrix

// Rows that differ just in a field left out here, such as gpu or threads, share a hash and are
// told apart by the comparison. A field added to this hash must also take part in operator==, or
// equal rows could hash differently.
template <> struct std::hash<tavrix::AppUsage> {
    std::size_t operator()(const tavrix::AppUsage& u) const noexcept {
        std::size_t h = std::hash<tavrix::AppIdentity>{}(u.identity);
        h = h * 31u + std::hash<std::string>{}(u.name);
        h = h * 31u + std::hash<double>{}(u.cpu);
        h = h * 31u + std::hash<std::uint64_t>{}(u.memory);
        for (const auto& c : u.children)
            h = h * 31u + (*this)(c);
        return h;
    }
};
