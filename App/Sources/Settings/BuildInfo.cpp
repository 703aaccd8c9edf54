/*
 * Serves build facts taken from preprocessor macros, each defaulting to an empty string so that
 * the code compiles when the build defines none. A lone missing part still keeps its place: "1.4"
 * with no build number gives "1.4 (–)".
 */
#include "Settings/BuildInfo.hpp"

#ifndef TAVRIX_VERSION
#define TAVRIX_VERSION ""
#endif
#ifndef TAVRIX_BUILD_NUMBER
#define TAVRIX_BUILD_NUMBER ""
#endif
#ifndef TAVRIX_SUPPORT_EMAIL
#define TAVRIX_SUPPORT_EMAIL ""
#endif
#ifndef TAVRIX_DONATION_URL
#define TAVRIX_DONATION_URL ""
#endif

namespace tavrix::app::BuildInfo {

std::string version(const std::string& shortVersion, const std::string& build) {
    const std::string dash = "\u2013";
    return (shortVersion.empty() ? dash : shortVersion) + " (" + (build.empty() ? dash : build) + ")";
}

std::string version() {
    return version(TAVRIX_VERSION, TAVRIX_BUILD_NUMBER);
}

std::string supportAddress() {
    return TAVRIX_SUPPORT_EMAIL;
}

std::string donationPage() {
    return TAVRIX_DONATION_URL;
}

} // namespace tavrix::app::BuildInfo
