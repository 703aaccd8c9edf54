/*
 * Takes the first accelerator with a readable property set and converts its statistics into a
 * snapshot, with missing figures as 0. If that accelerator has no statistics, the result is absent
 * and no later one is tried.
 */
#include "TavrixKit/Readers/GPUReader.hpp"

#include "TavrixKit/Readers/IORegistry.hpp"

namespace tavrix::GPUReader {

std::optional<GPUSnapshot> read(platform::Registry& accelerators) {
    auto accelerator = IORegistry::first(accelerators, "IOAccelerator");
    if (!accelerator) return std::nullopt;
    auto statistics = accelerator->find("PerformanceStatistics");
    if (statistics == accelerator->end() || !statistics->is_object()) return std::nullopt;

    auto share = [&](std::string_view key) {
        // The percentage is read as a whole number before the division, so 37 and 37.9 both give
        // 0.37. Values above 100 are not held back.
        return static_cast<double>(IORegistry::intValue(*statistics, key).value_or(0)) / 100.0;
    };
    GPUSnapshot snapshot;
    snapshot.device = share("Device Utilization %");
    snapshot.renderer = share("Renderer Utilization %");
    snapshot.tiler = share("Tiler Utilization %");
    snapshot.memoryInUse = IORegistry::uint64(*statistics, "In use system memory").value_or(0);
    snapshot.memoryAllocated = IORegistry::uint64(*statistics, "Alloc system memory").value_or(0);
    // The core count is a property of the accelerator itself, not of its statistics.
    snapshot.cores = IORegistry::intValue(*accelerator, "gpu-core-count");
    // share() has already turned a missing key into 0, so the keys are looked up again to tell a
    // real 0 from no figure.
    snapshot.hasRendererShares = IORegistry::intValue(*statistics, "Renderer Utilization %").has_value() &&
                                 IORegistry::intValue(*statistics, "Tiler Utilization %").has_value();
    return snapshot;
}

} // namespace tavrix::GPUReader
