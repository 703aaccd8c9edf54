#include "TavrixKit/Platform/Linux/LinuxAccelerators.hpp"

#include "TavrixKit/Platform/Linux/LinuxSysfs.hpp"
#include "TavrixKit/Platform/Linux/LinuxText.hpp"

#include <algorithm>
#include <utility>

namespace tavrix::platform {

using namespace linux_text;

namespace {

/// The number of a "cardN" entry; absent for connectors ("card0-HDMI-A-1"), render nodes and the rest.
std::optional<std::int64_t> cardNumber(const std::string& name) {
    if (!name.starts_with("card")) return std::nullopt;
    std::string_view digits = std::string_view(name).substr(4);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    return parseI64(digits);
}

} // namespace

LinuxAccelerators::LinuxAccelerators(std::filesystem::path root) : root_(std::move(root)) {}

std::optional<std::vector<std::optional<Properties>>> LinuxAccelerators::matching(std::string_view className) {
    std::vector<std::optional<Properties>> services;
    if (className != "IOAccelerator") return services;

    std::vector<std::pair<std::int64_t, std::filesystem::path>> cards;
    for (const auto& entry : sysfs::entries(rooted(root_, "/sys/class/drm")))
        if (auto number = cardNumber(entry.filename().string())) cards.emplace_back(*number, entry);
    std::sort(cards.begin(), cards.end());

    for (const auto& [number, card] : cards) {
        const auto device = card / "device";
        auto busy = readInteger(device / "gpu_busy_percent");
        auto used = readInteger(device / "mem_info_vram_used");
        auto total = readInteger(device / "mem_info_vram_total");
        // A card counts only when its driver gives the load and both memory figures: a missing one would be
        // read as 0, a figure the driver never gave.
        if (!busy || *busy < 0 || *busy > 100 || !used || *used < 0 || !total || *total < 0) continue;
        Properties statistics = {
            {"Device Utilization %", *busy},
            {"In use system memory", static_cast<std::uint64_t>(*used)},
            {"Alloc system memory", static_cast<std::uint64_t>(*total)},
        };
        services.push_back(Properties{{"PerformanceStatistics", std::move(statistics)}});
    }
    return services;
}

Registry& systemAccelerators() {
    static LinuxAccelerators accelerators;
    return accelerators;
}

} // namespace tavrix::platform
