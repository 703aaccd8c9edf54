#pragma once

#include "TavrixKit/Platform/HostMemory.hpp"
#include "TavrixKit/Platform/SystemValues.hpp"

#include <cstdint>
#include <optional>

namespace tavrix {

enum class MemoryPressure { normal, warning, critical, unknown };

/// Memory statistics, all sizes in bytes.
struct MemorySnapshot {
    std::uint64_t total = 0;
    std::uint64_t app = 0;
    std::uint64_t wired = 0;
    std::uint64_t compressed = 0;
    std::uint64_t cached = 0;
    std::uint64_t purgeable = 0;
    std::uint64_t swapUsed = 0;
    MemoryPressure pressure = MemoryPressure::unknown;
    std::uint64_t swapTotal = 0;
    std::optional<std::int64_t> freeLevel;

    std::uint64_t used() const { return app + wired + compressed; }
    std::uint64_t free() const {
        std::uint64_t taken = used() + cached;
        return taken >= total ? 0 : total - taken;
    }
    std::uint64_t available() const { return free() + cached; }

    bool operator==(const MemorySnapshot&) const = default;
};

/// Reads the page statistics, swap usage, installed memory and the pressure level. Keeps no state.
namespace MemoryReader {

/// Absent only when the page statistics cannot be read; every other missing source gives 0, `unknown`
/// or an absent free level.
std::optional<MemorySnapshot> read(platform::HostMemory& memory = platform::systemHostMemory(),
                                   platform::SystemValues& values = platform::systemValues());

} // namespace MemoryReader

} // namespace tavrix
