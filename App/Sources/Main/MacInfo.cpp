#include "Main/MacInfo.hpp"

#include <ctime>

namespace tavrix::app {

std::string MacInfo::uptimeText(std::optional<std::int64_t> elapsed) {
    if (!elapsed || *elapsed < 0) return "–";
    std::int64_t seconds = *elapsed;
    std::int64_t minutes = seconds / 60;
    if (seconds < 86400) return std::to_string(minutes / 60) + " h " + std::to_string(minutes % 60) + " m";
    return std::to_string(seconds / 86400) + " d " + std::to_string((minutes % 1440) / 60) + " h";
}

std::string MacInfo::uptime() {
    // The boot-time clock counts from the kernel's start, suspended time included: now minus boot time.
    timespec now{};
    if (clock_gettime(CLOCK_BOOTTIME, &now) != 0) return uptimeText(std::nullopt);
    return uptimeText(static_cast<std::int64_t>(now.tv_sec));
}

} // namespace tavrix::app
