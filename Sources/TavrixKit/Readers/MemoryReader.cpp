/*
 * Builds one memory snapshot from the host's page counts, the swap record and a few sysctl values.
 * The page counts come first and are the only required source; the rest fill in what they can.
 * Page counts become bytes by multiplying with the page size.
 */
#include "TavrixKit/Readers/MemoryReader.hpp"

#include "TavrixKit/Readers/SystemValues.hpp"

#include <cstring>

namespace tavrix::MemoryReader {

namespace {

MemoryPressure pressureFromLevel(std::optional<std::int64_t> level) {
    if (!level) return MemoryPressure::unknown;
    // Only the exact values 1, 2 and 4 are mapped; a 3 gives unknown and is not rounded to a
    // neighbour.
    switch (*level) {
    case 1:
        return MemoryPressure::normal;
    case 2:
        return MemoryPressure::warning;
    case 4:
        return MemoryPressure::critical;
    default:
        return MemoryPressure::unknown;
    }
}

/// "vm.swapusage" into a zeroed record; a value longer than the record does not fit and counts as unreadable.
std::optional<platform::SwapUsageRecord> swapUsage(platform::SystemValues& values) {
    auto raw = values.read("vm.swapusage");
    // The size test must precede the copy, which would otherwise write past the record. A shorter
    // value fills only the front, and an empty one gives a record of zeros, not an absent one.
    if (!raw || raw->size() > sizeof(platform::SwapUsageRecord)) return std::nullopt;
    platform::SwapUsageRecord record;
    if (!raw->empty()) std::memcpy(&record, raw->data(), raw->size());
    return record;
}

} // namespace

std::optional<MemorySnapshot> read(platform::HostMemory& memory, platform::SystemValues& values) {
    auto stats = memory.statistics();
    if (!stats) return std::nullopt;
    // Without a page size, every figure derived from pages is 0.
    std::uint64_t pageSize = memory.pageSize().value_or(0);

    MemorySnapshot snapshot;
    // The comparison keeps the unsigned subtraction from wrapping to a huge number. With 100
    // internal pages, 30 purgeable and 16384 bytes a page, app is 70 * 16384 = 1146880.
    snapshot.app =
        stats->internalPages >= stats->purgeablePages ? (stats->internalPages - stats->purgeablePages) * pageSize : 0;
    snapshot.wired = stats->wiredPages * pageSize;
    snapshot.compressed = stats->compressorPages * pageSize;
    // Purgeable pages were taken out of app and are counted here, so used() plus cached does not
    // count them twice.
    snapshot.cached = (stats->externalPages + stats->purgeablePages) * pageSize;
    snapshot.purgeable = stats->purgeablePages * pageSize;

    if (auto swap = swapUsage(values)) {
        snapshot.swapTotal = swap->total;
        snapshot.swapUsed = swap->used;
    }
    snapshot.pressure = pressureFromLevel(sysctlInt("kern.memorystatus_vm_pressure_level", values));
    snapshot.total = static_cast<std::uint64_t>(sysctlInt("hw.memsize", values).value_or(0));
    snapshot.freeLevel = sysctlInt("kern.memorystatus_level", values);
    return snapshot;
}

} // namespace tavrix::MemoryReader
