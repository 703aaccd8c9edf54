#pragma once

#include "TavrixKit/Platform/HostMemory.hpp"

#include <filesystem>
#include <string_view>

namespace tavrix::platform {

/// The /proc/meminfo figures the backend uses, in kB as the file gives them; absent when the line is missing.
struct Meminfo {
    std::optional<std::uint64_t> memTotal;
    std::optional<std::uint64_t> memFree;
    std::optional<std::uint64_t> memAvailable;
    std::optional<std::uint64_t> buffers;
    std::optional<std::uint64_t> cached;
    std::optional<std::uint64_t> swapTotal;
    std::optional<std::uint64_t> swapFree;
    std::optional<std::uint64_t> zswap;
    std::optional<std::uint64_t> anonPages;
    std::optional<std::uint64_t> shmem;
    std::optional<std::uint64_t> slab;
    std::optional<std::uint64_t> sUnreclaim;
    std::optional<std::uint64_t> kernelStack;
    std::optional<std::uint64_t> pageTables;
    std::optional<std::uint64_t> secPageTables;

    bool operator==(const Meminfo&) const = default;
};

/// "Key:   value kB" lines; a line whose value is not a number in kB is ignored.
Meminfo parseMeminfo(std::string_view text);

/// The memory a zram device takes (mem_used_total, the third field of its mm_stat), in bytes.
std::optional<std::uint64_t> parseZramMemoryUsed(std::string_view mmStat);

/// Page counts from meminfo (kB) and the memory of the zram devices (bytes), chosen so that the memory
/// reader's free (total − used − cached) is MemFree and its available (free + cached) is MemAvailable:
///   available  = MemAvailable, or MemFree + max(0, Buffers + Cached − Shmem) where the kernel has no such line
///   used       = MemTotal − available
///   compressor = Zswap + zram memory                                  (at most `used`)
///   wired      = SUnreclaim (Slab without it) + KernelStack + PageTables + SecPageTables
///                                                                      (at most what `used` leaves)
///   internal   = used − compressor − wired
///   purgeable  = 0 (Linux has no purgeable memory)
///   external   = available − MemFree                                  (not below 0)
/// Each of used, available and MemFree is turned into pages once, so rounding never adds up. Missing optional
/// lines count as 0. Absent without MemTotal or MemFree, or with a page size of 0.
std::optional<VMStatistics> vmStatistics(const Meminfo& meminfo, std::uint64_t zramBytes, std::uint64_t pageSize);

/// The system's page size in bytes.
std::uint64_t systemPageSize();

/// Page statistics from /proc/meminfo and /sys/block/zram*/mm_stat.
class LinuxHostMemory final : public HostMemory {
public:
    explicit LinuxHostMemory(std::filesystem::path root = "/", std::uint64_t pageSize = systemPageSize());

    std::optional<VMStatistics> statistics() override;
    std::optional<std::uint64_t> pageSize() override;

private:
    std::filesystem::path root_;
    std::uint64_t pageSize_;
};

} // namespace tavrix::platform
