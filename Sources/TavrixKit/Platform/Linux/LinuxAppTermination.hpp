#pragma once

#include "TavrixKit/Platform/AppTermination.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace tavrix::platform {

/// Field 4 of /proc/PID/stat: the parent's pid.
std::optional<std::int32_t> parseStatParent(std::string_view stat);

/// One process of the app: its pid, parent and start time (clock ticks after boot).
struct AppProcess {
    std::int32_t pid = 0;
    std::int32_t parent = 0;
    std::uint64_t start = 0;
};

/// The processes among `processes` whose parent is not one of them.
std::vector<AppProcess> rootProcesses(const std::vector<AppProcess>& processes);

/// Quits an app among this user's own processes: asks its windows to close through `windows`, or, when it has
/// none that can be asked (or there is no `windows`), sends SIGTERM through pidfds to the roots of its processes.
/// An app asked through its windows that still runs once they are gone (it lives on in the tray) gets SIGTERM
/// then; when its windows cannot be counted, after the grace period. One whose windows stay open past the grace
/// period is left alone: it is asking its user something (to save, say). Never SIGKILL.
class LinuxAppTermination final : public AppTermination {
public:
    /// Whom a process counts under; by default the process table's classification.
    using AppOf = std::function<std::optional<std::string>(std::int32_t pid)>;

    explicit LinuxAppTermination(AppOf appOf = {}, AppWindows* windows = nullptr,
                                 std::chrono::milliseconds grace = std::chrono::seconds(3));
    std::shared_ptr<Ending> terminate(const std::string& appId, const std::string& ownAppId) override;

private:
    AppOf appOf_;
    AppWindows* windows_;
    std::chrono::milliseconds grace_;
};

} // namespace tavrix::platform
