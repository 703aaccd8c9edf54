#pragma once

#include <string>

namespace tavrix::app {

/// What the build says about itself: version and build number, the support address and the donation page.
namespace BuildInfo {

/// "1.4 (52)": the short version, a space and the build number in parentheses; "–" for a missing part.
std::string version();
/// The same from given parts (an empty part shows "–").
std::string version(const std::string& shortVersion, const std::string& build);
std::string supportAddress();
/// Empty when the build has no donation page.
std::string donationPage();

} // namespace BuildInfo

} // namespace tavrix::app
