#pragma once

#include <cstdint>
#include <optional>

namespace tavrix {

namespace platform {
class Registry;
Registry& systemAccelerators();
} // namespace platform

/// GPU use as fractions of the whole GPU, memory in bytes.
struct GPUSnapshot {
    double device = 0;
    double renderer = 0;
    double tiler = 0;
    std::uint64_t memoryInUse = 0;
    std::uint64_t memoryAllocated = 0;
    std::optional<std::int64_t> cores;
    /// Whether the statistics held both the renderer and the tiler share; without them those two read 0
    /// but say nothing (DRM has neither).
    bool hasRendererShares = false;

    bool operator==(const GPUSnapshot&) const = default;
};

/// The GPU's utilisation and memory from the accelerator's performance statistics. Keeps no state.
namespace GPUReader {

/// Absent when no accelerator with performance statistics exists.
std::optional<GPUSnapshot> read(platform::Registry& accelerators = platform::systemAccelerators());

} // namespace GPUReader

} // namespace tavrix
