#pragma once

#include "TavrixKit/Platform/Registry.hpp"

#include <filesystem>

namespace tavrix::platform {

/// Accelerators from DRM sysfs: one "IOAccelerator" service per /sys/class/drm/cardN whose driver offers the
/// load (device/gpu_busy_percent, 0…100) and the memory figures (device/mem_info_vram_used,
/// mem_info_vram_total), in card order; a card missing any of the three is passed over. Properties:
/// {"PerformanceStatistics": {"Device Utilization %": busy percent, "In use system memory": VRAM used,
/// "Alloc system memory": VRAM total}}. No renderer or tiler figure and no core count: DRM sysfs has none.
/// Other class names match no service.
class LinuxAccelerators final : public Registry {
public:
    explicit LinuxAccelerators(std::filesystem::path root = "/");

    std::optional<std::vector<std::optional<Properties>>> matching(std::string_view className) override;

private:
    std::filesystem::path root_;
};

} // namespace tavrix::platform
