#pragma once

#include <optional>
#include <string>

namespace tavrix::app {

/// What the build says about the program: its short version (the project version), its build number and
/// the update key that switches the updater on (empty in our builds), and the product's web site.
struct AppInfo {
    std::optional<std::string> shortVersion;
    std::optional<std::string> buildNumber;
    std::optional<std::string> updateKey;
    /// The product's web site, "https://host"; none when the build names none.
    std::optional<std::string> website;

    /// The values this program was built with; an empty build setting counts as missing.
    static AppInfo build();
};

} // namespace tavrix::app
