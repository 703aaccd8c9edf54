#pragma once

#include <cstdint>
#include <optional>

namespace tavrix {

/// GPU use as fractions of the whole GPU, memory in bytes.
struct GPUSnapshot {
    double device = 0;
    double renderer = 0;
    double tiler = 0;
    std::uint64_t memoryInUse = 0;
    std::uint64_t memoryAllocated = 0;
    std::optional<std::int64_t> cores;

    bool operator==(const GPUSnapshot&) const = default;
};

} // namespace tavrix
