/*
 * Picks the changelog release to present, decides whether it is due, and derives the texts and
 * item indexes shown for it. The functions hold no state; what lasts between launches is the
 * settings key that takePending reads and rewrites. hero and highlights return positions in
 * release.items, so these are valid only while that list is unchanged.
 */
#include "Updates/WhatsNew.hpp"

#include "TavrixKit/Settings/SettingsStore.hpp"

#include <algorithm>
#include <set>

namespace tavrix::app::WhatsNew {

std::string currentVersion(const AppInfo& info) {
    return info.shortVersion.value_or("");
}

const Changelog::Release* release(const Changelog* changelog, std::string_view current) {
    if (!changelog) return nullptr;
    if (const Changelog::Release* exact = changelog->release(current)) return exact;
    return changelog->releases.empty() ? nullptr : &changelog->releases.front();
}

bool takePending(SettingsStore& settings, std::string_view current, const Changelog* changelog) {
    // Must be read before the write below, after which the stored version would equal `current`
    // and nothing would be due.
    auto previous = settings.readString("whatsNewSeenVersion", "");
    settings.set("whatsNewSeenVersion", std::string(current));
    if (previous.found != SettingsStore::Found::match) return false;
    if (previous.value == current) return false;
    return changelog && changelog->release(current);
}

std::optional<std::size_t> hero(const Changelog::Release& release) {
    for (std::size_t i = 0; i < release.items.size(); ++i)
        if (release.items[i].image) return i;
    return std::nullopt;
}

std::vector<std::size_t> highlights(const Changelog::Release& release) {
    auto heroIndex = hero(release);
    std::vector<std::size_t> rows;
    // Skipped items use up none of the four places: with six differently titled items and the hero
    // at index 1, the rows are 0, 2, 3 and 4.
    for (std::size_t i = 0; i < release.items.size() && rows.size() < 4; ++i) {
        if (heroIndex && release.items[i].title == release.items[*heroIndex].title) continue;
        rows.push_back(i);
    }
    return rows;
}

double pictureHeight(double width, double pictureWidth, double pictureHeight) {
    // A 1600 by 900 picture drawn 320 wide gets 320 * 900 / 1600 = 180.
    return width * pictureHeight / std::max(pictureWidth, 1.0);
}

std::string seeAllTitle(std::size_t count) {
    return "See all " + std::to_string(count) + " changes";
}

std::string countLine(const Changelog::Release& release) {
    return release.date + " · " + std::to_string(release.items.size()) + " changes";
}

std::vector<std::string> areaDots(const Changelog::Release& release) {
    std::set<std::string> keys;
    for (const auto& item : release.items)
        keys.insert(item.area);
    return {keys.begin(), keys.end()};
}

} // namespace tavrix::app::WhatsNew
