#pragma once

#include "TavrixKit/Platform/CPUTicks.hpp"

#include <filesystem>
#include <string_view>

namespace tavrix::platform {

/// The per-core lines ("cpu0 ...", "cpu1 ...") of /proc/stat, in file order. Fields: user nice system idle
/// iowait irq softirq steal guest guest_nice. user and nice are taken as listed (guest time is already inside
/// them), system is system + irq + softirq, idle is idle + iowait, and steal is left out. Counters are kept
/// modulo 2^32. Absent when a per-core line has fewer than four counters or a counter is not a number.
std::optional<std::vector<CoreTicks>> parseProcStat(std::string_view text);

/// The three load averages at the start of /proc/loadavg ("0.64 0.84 0.51 1/177 32683").
std::optional<std::array<double, 3>> parseLoadAverage(std::string_view text);

/// Tick counters from /proc/stat; load averages from getloadavg (for another root, from its proc/loadavg,
/// the file getloadavg reads).
class LinuxCPUTicks final : public CPUTicks {
public:
    explicit LinuxCPUTicks(std::filesystem::path root = "/");

    std::optional<std::vector<CoreTicks>> perCoreTicks() override;
    std::optional<std::array<double, 3>> loadAverage() override;

private:
    std::filesystem::path root_;
};

} // namespace tavrix::platform
