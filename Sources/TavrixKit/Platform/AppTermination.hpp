#pragma once

// Asking a running app to quit. On Linux (Platform/Linux/LinuxAppTermination.hpp) an app is named by its
// desktop file, which must exist and parse; its processes are the user's own that count under that app, and
// the roots among them (whose parent is not in the app) get SIGTERM, never SIGKILL, each through a pidfd
// opened after checking that the pid still has the start time it was found with.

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

std::unique_ptr<AppTermination> makeAppTermination();

} // namespace tavrix::platform
