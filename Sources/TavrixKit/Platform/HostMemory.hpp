#pragma once

#include <cstdint>
#include <optional>

namespace tavrix::platform {

/// The virtual-memory page counts the memory reader uses.
struct VMStatistics {
    std::uint64_t internalPages = 0;   ///< anonymous pages, purgeable ones included
    std::uint64_t purgeablePages = 0;  ///< pages the system may discard without writing them anywhere
    std::uint64_t wiredPages = 0;      ///< pages that cannot be paged out
    std::uint64_t compressorPages = 0; ///< pages occupied by compressed memory
    std::uint64_t externalPages = 0;   ///< file-backed pages

    bool operator==(const VMStatistics&) const = default;
};

/// Host-wide page statistics.
class HostMemory {
public:
    virtual ~HostMemory() = default;

    /// Absent when the statistics cannot be read.
    virtual std::optional<VMStatistics> statistics() = 0;
    /// The page size in bytes; absent when it cannot be read.
    virtual std::optional<std::uint64_t> pageSize() = 0;
};

/// The running system's page statistics (the Linux backend over "/").
HostMemory& systemHostMemory();

} // namespace tavrix::platform
