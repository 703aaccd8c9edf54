/*
 * Scores each app that isn't filtered out against the machine's capacity, sorts pointers to the
 * apps by score, and copies the apps out in that order.
 */
#include "Vocabulary/UsingTheMost.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavrix::app {

std::vector<AppUsage> usingTheMost(const LiveSnapshot& snapshot) {
    double cores = 1;
    // At least one core, so an empty per-core list can't cause a division by zero.
    if (snapshot.cpu) cores = std::max<double>(1, static_cast<double>(snapshot.cpu->perCore.size()));
    double memory = 1;
    if (snapshot.memory && snapshot.memory->total >= 2) memory = static_cast<double>(snapshot.memory->total);

    struct Scored {
        double score;
        const AppUsage* app;
    };
    std::vector<Scored> scored;
    for (const auto& app : snapshot.apps) {
        if (app.bundlePath && app.bundlePath->rfind("/System/Library/", 0) == 0) continue;
        // With 8 cores, a cpu of 2 scores 0.25, and loses to a memory share of 0.3.
        double score = std::max(app.cpu / cores, static_cast<double>(app.memory) / memory);
        // NaN would break the ordering the sort relies on; minus infinity puts such an app last.
        if (std::isnan(score)) score = -std::numeric_limits<double>::infinity();
        scored.push_back({score, &app});
    }
    std::stable_sort(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) { return a.score > b.score; });
    std::vector<AppUsage> out;
    out.reserve(scored.size());
    for (const auto& s : scored)
        out.push_back(*s.app);
    return out;
}

} // namespace tavrix::app
