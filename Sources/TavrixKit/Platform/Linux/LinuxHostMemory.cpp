#include "TavrixKit/Platform/Linux/LinuxHostMemory.hpp"

#include "TavrixKit/Platform/Linux/LinuxSysfs.hpp"
#include "TavrixKit/Platform/Linux/LinuxText.hpp"

#include <unistd.h>

namespace tavrix::platform {

using namespace linux_text;

Meminfo parseMeminfo(std::string_view text) {
    Meminfo info;
    forEachLine(text, [&](std::string_view line) {
        auto pair = splitKeyValue(line);
        if (!pair) return;
        std::string_view rest = pair->second;
        auto value = parseU64(nextToken(rest));
        if (!value || nextToken(rest) != "kB" || !nextToken(rest).empty()) return;
        const std::string_view key = pair->first;
        std::optional<std::uint64_t>* field = key == "MemTotal"        ? &info.memTotal
                                              : key == "MemAvailable"  ? &info.memAvailable
                                              : key == "Buffers"       ? &info.buffers
                                              : key == "Cached"        ? &info.cached
                                              : key == "SwapTotal"     ? &info.swapTotal
                                              : key == "SwapFree"      ? &info.swapFree
                                              : key == "Zswap"         ? &info.zswap
                                              : key == "AnonPages"     ? &info.anonPages
                                              : key == "Shmem"         ? &info.shmem
                                              : key == "Slab"          ? &info.slab
                                              : key == "KernelStack"   ? &info.kernelStack
                                              : key == "PageTables"    ? &info.pageTables
                                              : key == "SecPageTables" ? &info.secPageTables
                                                                       : nullptr;
        if (field) *field = *value;
    });
    return info;
}

std::optional<std::uint64_t> parseZramMemoryUsed(std::string_view mmStat) {
    nextToken(mmStat); // orig_data_size
    nextToken(mmStat); // compr_data_size
    return parseU64(nextToken(mmStat));
}

std::optional<VMStatistics> vmStatistics(const Meminfo& meminfo, std::uint64_t zramBytes, std::uint64_t pageSize) {
    if (!meminfo.anonPages || !meminfo.buffers || !meminfo.cached || pageSize == 0) return std::nullopt;
    auto pages = [&](std::uint64_t kilobytes) { return kilobytes * 1024 / pageSize; };
    const std::uint64_t shmem = meminfo.shmem.value_or(0);
    const std::uint64_t fileBacked = *meminfo.buffers + *meminfo.cached;
    return VMStatistics{
        .internalPages = pages(*meminfo.anonPages + shmem),
        .purgeablePages = 0,
        .wiredPages = pages(meminfo.slab.value_or(0) + meminfo.kernelStack.value_or(0) +
                            meminfo.pageTables.value_or(0) + meminfo.secPageTables.value_or(0)),
        .compressorPages = (meminfo.zswap.value_or(0) * 1024 + zramBytes) / pageSize,
        .externalPages = pages(fileBacked > shmem ? fileBacked - shmem : 0),
    };
}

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
        if (auto stat = readFile(device / "mm_stat", 4096)) zramBytes += parseZramMemoryUsed(*stat).value_or(0);
    }
    return vmStatistics(parseMeminfo(*text), zramBytes, pageSize_);
}

std::optional<std::uint64_t> LinuxHostMemory::pageSize() {
    if (pageSize_ == 0) return std::nullopt;
    return pageSize_;
}

HostMemory& systemHostMemory() {
    static LinuxHostMemory memory;
    return memory;
}

} // namespace tavrix::platform
