#pragma once

#include "TavrixKit/Platform/PowerMode.hpp"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace tavrix::platform {

/// External power from /sys/class/power_supply under `root`: a "Mains" or "USB" supply that is online, or no
/// system battery at all (a battery whose scope is "Device" belongs to a peripheral).
bool externalPower(const std::filesystem::path& root);

/// Low power is power-profiles-daemon's active profile "power-saver" on the system bus; no daemon, an error,
/// a late answer or a reply of another type counts as off.
class LinuxPowerMode final : public PowerMode {
public:
    explicit LinuxPowerMode(std::filesystem::path root = "/",
                            std::chrono::milliseconds timeout = std::chrono::milliseconds(500))
        : root_(std::move(root)), timeout_(timeout) {}
    PowerModeState read() override;

    /// The active profile; absent when the daemon does not answer.
    std::optional<std::string> activeProfile();

private:
    std::filesystem::path root_;
    std::chrono::milliseconds timeout_;
};

} // namespace tavrix::platform
