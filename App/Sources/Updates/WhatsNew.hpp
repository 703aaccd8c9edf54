#pragma once

#include "Updates/AppInfo.hpp"
#include "Updates/Changelog.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix {
class SettingsStore;
}

namespace tavrix::app {

/// Which release the What's New window presents, whether it is due at launch, and what it shows of it.
namespace WhatsNew {

/// The running short version; "" when the build has none.
std::string currentVersion(const AppInfo& info);

/// The release for `current`, else the changelog's first release; none without a changelog or releases.
const Changelog::Release* release(const Changelog* changelog, std::string_view current);

/// Whether the window is due now: only when the version recorded by the previous launch exists and differs
/// from `current` and the changelog has a release for `current`. Records `current` as seen in every case
/// ("whatsNewSeenVersion"; a value of another type counts as none).
bool takePending(SettingsStore& settings, std::string_view current, const Changelog* changelog);

/// The index of the first item that names a picture; none when no item does.
std::optional<std::size_t> hero(const Changelog::Release& release);
/// The items, in file order, without those titled like the hero, at most four (their indexes).
std::vector<std::size_t> highlights(const Changelog::Release& release);

/// The height of a picture drawn `width` wide, keeping its proportions (a width of 0 counts as 1).
double pictureHeight(double width, double pictureWidth, double pictureHeight);

/// "See all " + count + " changes".
std::string seeAllTitle(std::size_t count);
/// The release's date, " · ", its number of items and " changes".
std::string countLine(const Changelog::Release& release);
/// The distinct area keys of the release's items, in ascending order.
std::vector<std::string> areaDots(const Changelog::Release& release);

} // namespace WhatsNew

} // namespace tavrix::app
