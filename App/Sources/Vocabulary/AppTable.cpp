/*
 * Turns per-app usage figures into ranked table rows and the texts around them. rows and
 * processRows share one ranking helper and differ in the list they rank and the cap they apply.
 * The rows are pointers into the caller's AppUsage data, so that data must outlive them and must
 * not be resized or reordered meanwhile. The free functions at the end supply the bar scale, the
 * test for this program that offersQuit relies on, and the fallback icon.
 */
#include "Vocabulary/AppTable.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavrix::app {

const char* const AppTable::countInfo =
    "Programs running without a Dock icon: helpers for your apps, menu bar items, updaters and command-line "
    "tools. Normal to have dozens; they're listed here when they use a lot.";

namespace {
std::vector<const AppUsage*> ranked(const std::vector<AppUsage>& apps, const std::vector<AppColumn>& columns) {
    std::vector<const AppUsage*> out;
    out.reserve(apps.size());
    for (const auto& app : apps)
        out.push_back(&app);
    if (columns.empty()) return out;
    const AppColumn& first = columns.front();
    // A key that is not a number ranks last rather than breaking the order.
    auto key = [&](const AppUsage* app) {
        double k = first.sortKey(*app);
        // NaN compares false with everything, which would violate the ordering std::stable_sort
        // requires. Keys 3, NaN and 7 come out as 7, 3, NaN.
        return std::isnan(k) ? -std::numeric_limits<double>::infinity() : k;
    };
    std::stable_sort(out.begin(), out.end(), [&](const AppUsage* a, const AppUsage* b) { return key(a) > key(b); });
    return out;
}
} // namespace

std::vector<const AppUsage*> AppTable::rows(const std::vector<AppUsage>& apps, const std::vector<AppColumn>& columns,
                                            std::int64_t limit) {
    std::vector<const AppUsage*> out = ranked(apps, columns);
    // A negative limit would turn into a huge size when cast, so zero and below both mean no rows.
    std::size_t keep = limit <= 0 ? 0 : static_cast<std::size_t>(limit);
    if (out.size() > keep) out.resize(keep);
    return out;
}

std::vector<const AppUsage*> AppTable::processRows(const AppUsage& app, const std::vector<AppColumn>& columns) {
    std::vector<const AppUsage*> out = ranked(app.children, columns);
    if (out.size() > maxProcessRows) out.resize(maxProcessRows);
    return out;
}

std::optional<std::string> AppTable::countLine(std::optional<std::int64_t> appCount,
                                               std::optional<std::int64_t> openApps,
                                               const std::vector<AppColumn>& columns) {
    if (!appCount || columns.empty()) return std::nullopt;
    std::string open = "\xE2\x80\x93";
    std::string background = "\xE2\x80\x93";
    if (openApps) {
        open = std::to_string(*openApps);
        // The two counts are passed in separately and may disagree: 10 apps with 12 open gives 0
        // in the background, not -2.
        background = std::to_string(std::max<std::int64_t>(*appCount - *openApps, 0));
    }
    return open + " open apps \xC2\xB7 " + background + " in the background \xC2\xB7 sorted by " +
           columns.front().title;
}

std::string AppTable::processLine(std::int64_t processCount) {
    if (processCount == 1) return "1 process";
    return std::to_string(processCount) + " processes";
}

bool AppTable::offersQuit(const AppUsage& app, std::string_view ownBundlePath) {
    return app.bundlePath && !app.bundlePath->empty() && !isTavrix(app, ownBundlePath);
}

bool AppTable::canOpen(const AppUsage& app, bool expandable) {
    return expandable && !app.children.empty();
}

std::string AppTable::hint(bool canOpen, bool open) {
    if (!canOpen) return "";
    return open ? "Hides its processes" : "Shows its processes";
}

std::string AppTable::quitTitle(std::string_view name) {
    return "Quit " + oneLine(name) + "?";
}

// Replaces character by character, so the length stays the same and "\r\n" becomes two spaces.
// UTF-8 text survives, because its multi-byte characters contain none of these bytes.
std::string AppTable::oneLine(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c == '\n' || c == '\r' || c == '\t' || c == '\v' || c == '\f') c = ' ';
    return out;
}

UsageTops tops(const std::vector<AppUsage>& apps) {
    UsageTops result;
    double cpu = 0;
    std::uint64_t memory = 0;
    for (const auto& app : apps) {
        // The argument order matters: std::max returns its first argument when the comparison
        // fails, so a NaN figure is passed over instead of becoming the maximum.
        cpu = std::max(cpu, app.cpu);
        memory = std::max(memory, app.memory);
    }
    // The floors keep both scales above zero, so an empty or idle list yields 0.01 and 1 and a bar
    // can divide by them.
    result.cpu = cpu <= 0.01 ? 0.01 : cpu;
    result.memory = memory < 2 ? 1 : static_cast<double>(memory);
    return result;
}

bool isTavrix(const AppUsage& app, std::string_view ownBundlePath) {
    // The empty check keeps an app whose path is present but empty from matching an empty path of
    // our own.
    return !ownBundlePath.empty() && app.bundlePath && *app.bundlePath == ownBundlePath;
}

std::optional<std::string_view> appIconSymbol(const AppUsage& app) {
    if (app.bundlePath) return std::nullopt;
    return app.identity.kind == AppIdentity::Kind::system ? "gearshape.2" : "terminal";
}

} // namespace tavrix::app
