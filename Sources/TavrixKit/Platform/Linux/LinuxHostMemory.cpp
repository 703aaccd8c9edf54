/*
 * Turns /proc/meminfo and the zram devices' statistics into page counts. Each call reads the files
 * afresh, parses them into optional kB figures and splits the total into used, available and free,
 * then divides the used part among compressor, wired and internal pages. Every part is capped by
 * what the earlier ones leave, because the counts are unsigned and an excess would wrap to a huge
 * number.
 */
#include "TavrixKit/Platform/Linux/LinuxHostMemory.hpp"

#include "TavrixKit/Platform/Linux/LinuxSysfs.hpp"
#include "TavrixKit/Platform/Linux/LinuxText.hpp"

#include <unistd.h>

#include <algorithm>

namespace tavrix::platform {

using namespace linux_text;

Meminfo parseMeminfo(std::string_view text) {
    Meminfo info;
    forEachLine(text, [&](std::string_view line) {
        auto pair = splitKeyValue(line);
        if (!pair) return;
        std::string_view rest = pair->second;
        auto value = parseU64(nextToken(rest));
        // Lines without the unit, such as the HugePages counts, are dropped here.
        if (!value || nextToken(rest) != "kB" || !nextToken(rest).empty()) return;
        const std::string_view key = pair->first;
        // Picks the member to fill; an unknown key gives a null pointer and is ignored.
        std::optional<std::uint64_t>* field = key == "MemTotal"        ? &info.memTotal
                                              : key == "MemFree"       ? &info.memFree
                                              : key == "MemAvailable"  ? &info.memAvailable
                                              : key == "Buffers"       ? &info.buffers
                                              : key == "Cached"        ? &info.cached
                                              : key == "SwapTotal"     ? &info.swapTotal
                                              : key == "SwapFree"      ? &info.swapFree
                                              : key == "Zswap"         ? &info.zswap
                                              : key == "AnonPages"     ? &info.anonPages
                                              : key == "Shmem"         ? &info.shmem
                                              : key == "Slab"          ? &info.slab
                                              : key == "SUnreclaim"    ? &info.sUnreclaim
                                              : key == "KernelStack"   ? &info.kernelStack
                                              : key == "PageTables"    ? &info.pageTables
                                              : key == "SecPageTables" ? &info.secPageTables
                                                                       : nullptr;
        if (field) *field = *value;
    });
    return info;
}

// nextToken moves the view past the word it returns, so two calls are needed to reach the third
// field.
std::optional<std::uint64_t> parseZramMemoryUsed(std::string_view mmStat) {
    nextToken(mmStat); // orig_data_size
    nextToken(mmStat); // compr_data_size
    return parseU64(nextToken(mmStat));
}

std::optional<VMStatistics> vmStatistics(const Meminfo& meminfo, std::uint64_t zramBytes, std::uint64_t pageSize) {
    if (!meminfo.memTotal || !meminfo.memFree || pageSize == 0) return std::nullopt;
    // Rounds down: with 4096-byte pages, 10 kB is 2 pages.
    auto pages = [&](std::uint64_t kilobytes) { return kilobytes * 1024 / pageSize; };
    const std::uint64_t total = *meminfo.memTotal;
    // Free must not exceed the total, or the clamp below would get a lower bound above its upper
    // one, which is undefined.
    const std::uint64_t free = std::min(*meminfo.memFree, total);
    std::uint64_t available = 0;
    if (meminfo.memAvailable) {
        available = *meminfo.memAvailable;
    } else {
        // Cached includes shared memory, which has no file to be dropped back to, so it is taken
        // off. If it exceeds the file-backed sum, nothing is added to free.
        const std::uint64_t fileBacked = meminfo.buffers.value_or(0) + meminfo.cached.value_or(0);
        const std::uint64_t shmem = meminfo.shmem.value_or(0);
        available = free + (fileBacked > shmem ? fileBacked - shmem : 0);
    }
    available = std::clamp(available, free, total);

    // With 4096-byte pages, a total of 16000 kB, 10000 available and 4000 free give 4000 - 2500 =
    // 1500 used pages and 2500 - 1000 = 1500 external ones.
    const std::uint64_t usedPages = pages(total) - pages(available);
    // Zswap is in kB and zram in bytes, so only the first is multiplied.
    const std::uint64_t compressorPages =
        std::min((meminfo.zswap.value_or(0) * 1024 + zramBytes) / pageSize, usedPages);
    const std::uint64_t kernel = meminfo.sUnreclaim.value_or(meminfo.slab.value_or(0)) +
                                 meminfo.kernelStack.value_or(0) + meminfo.pageTables.value_or(0) +
                                 meminfo.secPageTables.value_or(0);
    // Continuing with 1500 used pages, 100 in the compressor and 200 for the kernel leave 1200
    // internal.
    const std::uint64_t wiredPages = std::min(pages(kernel), usedPages - compressorPages);
    return VMStatistics{
        .internalPages = usedPages - compressorPages - wiredPages,
        .purgeablePages = 0,
        .wiredPages = wiredPages,
        .compressorPages = compressorPages,
        .externalPages = pages(available) - pages(free),
    };
}

// A failed query gives 0, which makes both the statistics and the page size absent.
std::uint64_t systemPageSize() {
    long size = ::sysconf(_SC_PAGESIZE);
    return size > 0 ? static_cast<std::uint64_t>(size) : 0;
}

LinuxHostMemory::LinuxHostMemory(std::filesystem::path root, std::uint64_t pageSize)
    : root_(std::move(root)), pageSize_(pageSize) {}

std::optional<VMStatistics> LinuxHostMemory::statistics() {
    auto text = readFile(rooted(root_, "/proc/meminfo"));
    if (!text) return std::nullopt;

    std::uint64_t zramBytes = 0;
    for (const auto& device : sysfs::entries(rooted(root_, "/sys/block"))) {
        if (!device.filename().string().starts_with("zram")) continue;
        // A device whose file cannot be read or parsed counts as 0 and does not fail the reading.
        if (auto stat = readFile(device / "mm_stat", 4096)) zramBytes += parseZramMemoryUsed(*stat).value_or(0);
    }
    return vmStatistics(parseMeminfo(*text), zramBytes, pageSize_);
}

std::optional<std::uint64_t> LinuxHostMemory::pageSize() {
    if (pageSize_ == 0) return std::nullopt;
    return pageSize_;
}

HostMemory& systemHostMemory() {
    // Built on the first call with the real root and the system's page size, then shared by all
    // callers.
    static LinuxHostMemory memory;
    return memory;
}

} // namespace tavrix::platform
