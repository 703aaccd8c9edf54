/*
 * Answers queries for named system values with raw bytes worked out from /proc and /sys files.
 * read() holds one mutex for the whole query, picks a branch by name, and packs the parsed result
 * with rawValue; a file or required field that is missing makes the value absent. The memory size,
 * swap and free level branches share a short-lived snapshot through meminfo(), which takes no lock
 * itself and so must be called with the mutex held. CPU counts are kept per file for a minute,
 * while memory pressure and the CPU model are read again on every query.
 */
#include "TavrixKit/Platform/Linux/LinuxSystemValues.hpp"

#include "TavrixKit/Platform/Linux/LinuxHostMemory.hpp"
#include "TavrixKit/Platform/Linux/LinuxMachineFacts.hpp"
#include "TavrixKit/Platform/Linux/LinuxText.hpp"

#include <chrono>
#include <cmath>

namespace tavrix::platform {

using namespace linux_text;

namespace {

constexpr double kStallThreshold = 10.0; // percent of the last ten seconds
// Bounds the CPU numbers as well as their total, so the count still fits when read() narrows it to
// 32 bits.
constexpr std::int64_t kMaxCPUListCount = 1 << 20;
constexpr auto kMeminfoFresh = std::chrono::milliseconds(250);
constexpr auto kTopologyFresh = std::chrono::seconds(60);

/// The value of "avg10=…" among a PSI line's fields; absent when missing, not a number or out of 0…100.
std::optional<double> average10(std::string_view fields) {
    for (std::string_view token = nextToken(fields); !token.empty(); token = nextToken(fields)) {
        auto pair = splitKeyValue(token, '=');
        if (!pair || pair->first != "avg10") continue;
        auto value = parseDouble(pair->second);
        if (!value || !std::isfinite(*value) || *value < 0 || *value > 100) return std::nullopt;
        return value;
    }
    return std::nullopt;
}

// Rounds down: 3 kB available of 8 kB gives 37. A zero total is refused before the division, and
// an available amount at or above the total gives exactly 100.
std::optional<std::int32_t> freeLevel(const Meminfo& info) {
    if (!info.memTotal || !info.memAvailable || *info.memTotal == 0) return std::nullopt;
    if (*info.memAvailable >= *info.memTotal) return 100;
    // Both are below 2^54 kB on any real machine; the product fits comfortably in 64 bits there.
    auto level = static_cast<unsigned __int128>(*info.memAvailable) * 100 / *info.memTotal;
    return static_cast<std::int32_t>(level);
}

} // namespace

std::optional<MemoryStall> parseMemoryPressure(std::string_view text) {
    std::optional<double> some, full;
    forEachLine(text, [&](std::string_view line) {
        std::string_view rest = line;
        std::string_view kind = nextToken(rest);
        if (kind == "some")
            some = average10(rest);
        else if (kind == "full")
            full = average10(rest);
    });
    // Only "some" is required; a missing or invalid "full" average just leaves that field empty.
    if (!some) return std::nullopt;
    return MemoryStall{.someAverage10 = *some, .fullAverage10 = full};
}

std::int32_t memoryPressureLevel(const MemoryStall& stall) {
    // "full" is tested first because it outranks "some": with some at 40 and full at 12 the level
    // is 4, not 2.
    if (stall.fullAverage10 && *stall.fullAverage10 >= kStallThreshold) return 4;
    if (stall.someAverage10 >= kStallThreshold) return 2;
    return 1;
}

std::optional<std::int64_t> parseCPUListCount(std::string_view text) {
    text = trim(text);
    std::int64_t count = 0;
    while (!text.empty()) {
        auto comma = text.find(',');
        std::string_view item = text.substr(0, comma);
        // The item was cut off above, so the text can move past its comma. A trailing comma leaves
        // nothing and ends the loop: "0-3," counts 4.
        text.remove_prefix(comma == std::string_view::npos ? text.size() : comma + 1);
        auto dash = item.find('-');
        auto first = parseNumber<std::int64_t>(item.substr(0, dash));
        // A lone number is a range of one, so "0-7,16,18-19" adds 8, 1 and 2.
        auto last = dash == std::string_view::npos ? first : parseNumber<std::int64_t>(item.substr(dash + 1));
        if (!first || !last || *first < 0 || *last < *first || *last >= kMaxCPUListCount) return std::nullopt;
        count += *last - *first + 1;
        // Overlapping or repeated ranges add up, so limiting the single numbers does not limit the
        // total; it needs a check of its own.
        if (count > kMaxCPUListCount) return std::nullopt;
    }
    return count;
}

LinuxSystemValues::LinuxSystemValues(std::filesystem::path root) : root_(std::move(root)) {}

std::optional<Meminfo> LinuxSystemValues::meminfo() {
    // One memory reading asks for several of these names in a row: read /proc/meminfo once for all of them.
    auto now = std::chrono::steady_clock::now();
    if (meminfoAt_ && now - *meminfoAt_ < kMeminfoFresh) return meminfo_;
    auto text = readFile(rooted(root_, "/proc/meminfo"));
    meminfo_ = text ? std::optional(parseMeminfo(*text)) : std::nullopt;
    // The time is stored after a failed read too, so the absent result also stands until the
    // snapshot expires.
    meminfoAt_ = now;
    return meminfo_;
}

std::optional<RawValue> LinuxSystemValues::read(std::string_view name) {
    std::lock_guard lock(mutex_);
    auto cpuCount = [&](std::string_view file, std::optional<CPUCount>& cached) -> std::optional<RawValue> {
        // The CPU topology does not change while we run; look again now and then all the same.
        auto now = std::chrono::steady_clock::now();
        // An absent count is cached like a present one: where the file does not exist, it is
        // looked for at most once per freshness period.
        if (!cached || now - cached->at > kTopologyFresh) {
            std::optional<std::int64_t> count;
            if (auto text = readFile(rooted(root_, file), 4096)) count = parseCPUListCount(*text);
            cached = CPUCount{count, now};
        }
        if (!cached->count) return std::nullopt;
        // An empty CPU list is a valid count of 0 and is returned as such; only an unreadable or
        // malformed list is absent.
        return rawValue(static_cast<std::int32_t>(*cached->count));
    };

    if (name == "hw.memsize") {
        auto info = meminfo();
        if (!info || !info->memTotal) return std::nullopt;
        return rawValue(static_cast<std::int64_t>(*info->memTotal * 1024));
    }
    if (name == "vm.swapusage") {
        auto info = meminfo();
        if (!info || !info->swapTotal) return std::nullopt;
        // Without a SwapFree field all swap counts as used.
        std::uint64_t total = *info->swapTotal, free = info->swapFree.value_or(0);
        // Keeps the unsigned subtraction below from wrapping around when free exceeds total.
        if (free > total) free = total;
        return rawValue(SwapUsageRecord{
            .total = total * 1024,
            .available = free * 1024,
            .used = (total - free) * 1024,
            .pageSize = static_cast<std::uint32_t>(systemPageSize()),
            .encrypted = 0,
        });
    }
    if (name == "kern.memorystatus_vm_pressure_level") {
        auto text = readFile(rooted(root_, "/proc/pressure/memory"), 4096);
        if (!text) return std::nullopt;
        auto stall = parseMemoryPressure(*text);
        if (!stall) return std::nullopt;
        return rawValue(memoryPressureLevel(*stall));
    }
    if (name == "kern.memorystatus_level") {
        auto info = meminfo();
        if (!info) return std::nullopt;
        auto level = freeLevel(*info);
        if (!level) return std::nullopt;
        return rawValue(*level);
    }
    if (name == "machdep.cpu.brand_string") {
        auto text = readFile(rooted(root_, "/proc/cpuinfo"), 1 << 20);
        if (!text) return std::nullopt;
        auto model = parseCPUModelName(*text);
        if (!model) return std::nullopt;
        return RawValue(model->begin(), model->end());
    }
    if (name == "hw.perflevel0.logicalcpu") return cpuCount("/sys/devices/cpu_core/cpus", performanceCores_);
    if (name == "hw.perflevel1.logicalcpu") return cpuCount("/sys/devices/cpu_atom/cpus", efficiencyCores_);
    return std::nullopt;
}

// The instance is built on the first call, which the language makes safe between threads, and is
// shared by all callers together with its caches and mutex.
SystemValues& systemValues() {
    static LinuxSystemValues values;
    return values;
}

} // namespace tavrix::platform
