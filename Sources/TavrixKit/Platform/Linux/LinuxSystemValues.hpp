#pragma once

#include "TavrixKit/Platform/Linux/LinuxHostMemory.hpp"
#include "TavrixKit/Platform/SystemValues.hpp"

#include <chrono>
#include <filesystem>
#include <mutex>
#include <string_view>

namespace tavrix::platform {

/// The ten-second averages of /proc/pressure/memory, in percent of wall time.
struct MemoryStall {
    double someAverage10 = 0;            ///< share of time at least one task waited for memory
    std::optional<double> fullAverage10; ///< share of time all non-idle tasks waited for memory

    bool operator==(const MemoryStall&) const = default;
};

/// "some avg10=… avg60=… avg300=… total=…" and "full …" lines; absent without a valid "some" avg10.
std::optional<MemoryStall> parseMemoryPressure(std::string_view text);

/// The pressure level of a memory stall: 4 (critical) when "full" avg10 is at least 10 %, else 2 (warning) when
/// "some" avg10 is at least 10 %, else 1 (normal).
std::int32_t memoryPressureLevel(const MemoryStall& stall);

/// The number of CPUs in a kernel CPU list ("0-7,16,18-19" → 11; "" → 0). Absent when malformed or above 2^20.
std::optional<std::int64_t> parseCPUListCount(std::string_view text);

/// Named system values from /proc and /sys:
///   "hw.memsize"                         8 bytes: MemTotal × 1024
///   "vm.swapusage"                       swap record: SwapTotal, SwapFree, SwapTotal − SwapFree (× 1024)
///   "kern.memorystatus_vm_pressure_level" 4 bytes: level of /proc/pressure/memory (absent without PSI)
///   "kern.memorystatus_level"            4 bytes: MemAvailable × 100 ÷ MemTotal, rounded down
///   "hw.perflevel0.logicalcpu"           4 bytes: CPUs in /sys/devices/cpu_core/cpus (hybrid CPUs only)
///   "hw.perflevel1.logicalcpu"           4 bytes: CPUs in /sys/devices/cpu_atom/cpus (hybrid CPUs only)
///   "machdep.cpu.brand_string"           the first "model name" of /proc/cpuinfo, without a zero byte
/// Any other name is absent.
class LinuxSystemValues final : public SystemValues {
public:
    explicit LinuxSystemValues(std::filesystem::path root = "/");

    std::optional<RawValue> read(std::string_view name) override;

private:
    struct CPUCount {
        std::optional<std::int64_t> count;
        std::chrono::steady_clock::time_point at;
    };
    std::optional<Meminfo> meminfo();

    std::filesystem::path root_;
    std::mutex mutex_;
    std::optional<Meminfo> meminfo_;
    std::optional<std::chrono::steady_clock::time_point> meminfoAt_;
    std::optional<CPUCount> performanceCores_;
    std::optional<CPUCount> efficiencyCores_;
};

} // namespace tavrix::platform
