#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tavrix::app {

/// Facts about this machine that the views read directly from the system.
struct MacInfo {
    /// The time since the machine started: "3 h 7 m" below one day, "12 d 5 h" from one day on; "–" when
    /// the boot time cannot be read. Computed at every call.
    static std::string uptime();

    /// The uptime text for `elapsedSeconds` since boot (absent: "–").
    static std::string uptimeText(std::optional<std::int64_t> elapsedSeconds);
};

/// The number of open apps in the user's sense. The desktops give no cheap list of the apps they show, so
/// the count is absent and the views write "–".
struct OpenApps {
    static std::optional<std::int64_t> count() { return std::nullopt; }
};

} // namespace tavrix::app
