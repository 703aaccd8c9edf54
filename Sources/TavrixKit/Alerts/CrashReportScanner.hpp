#pragma once

#include <optional>
#include <string>

namespace tavrix {

/// One new crash report.
struct CrashReport {
    std::string appName;                  ///< never empty
    std::optional<std::string> bundleID;

    bool operator==(const CrashReport&) const = default;
};

} // namespace tavrix
