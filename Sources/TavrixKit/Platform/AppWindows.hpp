#pragma once

// The windows an app shows on the desktop, for asking it to quit the way the desktop's close button does.

#include <cstdint>
#include <vector>

namespace tavrix::platform {

class AppWindows {
public:
    virtual ~AppWindows() = default;
    /// Blocking (round trips to the display server). Asks every top-level window of the processes `pids` to
    /// close, so that an app with unsaved work can ask to save it first. Returns how many windows were asked.
    virtual int askToClose(const std::vector<std::int32_t>& pids) = 0;
    /// Blocking. How many top-level windows the processes `pids` show now; -1 when that cannot be told.
    virtual int openWindows(const std::vector<std::int32_t>& /*pids*/) { return -1; }
};

} // namespace tavrix::platform
