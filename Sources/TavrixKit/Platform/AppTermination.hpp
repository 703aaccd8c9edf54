#pragma once

// Asking a running app to quit. On Linux (Platform/Linux/LinuxAppTermination.hpp) an app is named by its
// desktop file, which must exist and parse; its processes are the user's own that count under that app, and
// the app is asked to close its top-level windows, as the desktop's close button does, so that it can ask to
// save unsaved work; only an app without a window that can be asked gets SIGTERM, sent to the roots among its
// processes (whose parent is not in the app), never SIGKILL. Every pid is held or asked only after checking
// that it still has the start time it was found with.

#include <memory>
#include <string>

namespace tavrix::platform {

class AppTermination {
public:
    /// The processes that were asked to end.
    class Ending {
    public:
        virtual ~Ending() = default;
        /// True once every one of them has ended. Does not block.
        virtual bool ended() = 0;
    };

    virtual ~AppTermination() = default;
    /// Blocking. Asks the app `appId` to quit; null when the id is not a readable desktop entry, is
    /// `ownAppId`, or none of the app's processes runs.
    virtual std::shared_ptr<Ending> terminate(const std::string& appId, const std::string& ownAppId) = 0;
};

class AppWindows;

/// `windows` (kept by the caller, may be null: no window can be closed, as on Wayland) asks the windows to close.
std::unique_ptr<AppTermination> makeAppTermination(AppWindows* windows = nullptr);

} // namespace tavrix::platform
