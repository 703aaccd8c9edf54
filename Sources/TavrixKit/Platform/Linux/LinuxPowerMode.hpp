#pragma once

#include "TavrixKit/Platform/PowerMode.hpp"

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace sdbus {
class IConnection;
}

namespace tavrix::platform {

/// External power from /sys/class/power_supply under `root`: a "Mains" or "USB" supply that is online, or no
/// system battery at all (a battery whose scope is "Device" belongs to a peripheral).
bool externalPower(const std::filesystem::path& root);

/// Low power is power-profiles-daemon's active profile "power-saver" on the system bus; no daemon, an error,
/// a late answer or a reply of another type counts as off. The sampling loop reads the state every turn: the
/// power supplies are read each time, the daemon is asked at most once per `askEvery` over one kept bus
/// connection (made again after a failed question). Safe to call from several threads.
class LinuxPowerMode final : public PowerMode {
public:
    explicit LinuxPowerMode(std::filesystem::path root = "/",
                            std::chrono::milliseconds timeout = std::chrono::milliseconds(500),
                            std::chrono::steady_clock::duration askEvery = std::chrono::seconds(10));
    ~LinuxPowerMode() override;
    PowerModeState read() override;

    /// The active profile, asked now; absent when the daemon does not answer.
    std::optional<std::string> activeProfile();

private:
    std::optional<std::string> ask();

    std::filesystem::path root_;
    std::chrono::milliseconds timeout_;
    std::chrono::steady_clock::duration askEvery_;
    std::mutex mutex_;
    std::unique_ptr<sdbus::IConnection> connection_;
    std::optional<std::chrono::steady_clock::time_point> askedAt_;
    bool lowPower_ = false;
};

} // namespace tavrix::platform
