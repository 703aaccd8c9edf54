#include "Updates/AppInfo.hpp"

#ifndef TAVRIX_SHORT_VERSION
#define TAVRIX_SHORT_VERSION ""
#endif
#ifndef TAVRIX_BUILD_NUMBER
#define TAVRIX_BUILD_NUMBER ""
#endif
#ifndef TAVRIX_WEBSITE
#define TAVRIX_WEBSITE ""
#endif

namespace tavrix::app {

namespace {
std::optional<std::string> setting(const char* value) {
    std::string text(value);
    if (text.empty()) return std::nullopt;
    return text;
}
} // namespace

AppInfo AppInfo::build() {
    // Packaged builds are updated by the package manager: no update key, so the updater stays off.
    return {setting(TAVRIX_SHORT_VERSION), setting(TAVRIX_BUILD_NUMBER), std::nullopt, setting(TAVRIX_WEBSITE)};
}

} // namespace tavrix::app
