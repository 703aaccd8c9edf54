/*
 * Ranks the apps of a snapshot by one metric and keeps the three highest. The number an app is
 * sorted by and the column that writes its figure are chosen by two separate switches over the
 * metric, so a new metric needs a case in both or it falls back to CPU.
 */
#include "Main/TopAppsPeek.hpp"

#include "Vocabulary/AppColumn.hpp"

#include <algorithm>
#include <unordered_set>

namespace tavrix::app {

namespace {

const AppColumn& columnFor(Metric metric) {
    switch (metric) {
    case Metric::memory:
        return AppColumn::memory;
    case Metric::gpu:
        return AppColumn::gpu;
    case Metric::power:
        return AppColumn::watts;
    case Metric::disk:
        return AppColumn::disk;
    case Metric::network:
        return AppColumn::networkDown;
    default:
        return AppColumn::cpu;
    }
}

double sortValue(Metric metric, const AppUsage& app) {
    switch (metric) {
    case Metric::memory:
        return static_cast<double>(app.memory);
    case Metric::gpu:
        return app.gpu.value_or(0);
    case Metric::power:
        return app.watts.value_or(0);
    case Metric::disk:
        return app.diskReadRate + app.diskWriteRate;
    case Metric::network:
        return app.networkInRate + app.networkOutRate;
    default:
        return app.cpu;
    }
}

// Memory also draws on the snapshot's memory-heavy apps, leaving out system rows and ids that are
// already listed, so an app found in both lists appears once.
std::vector<AppUsage> candidates(Metric metric, const LiveSnapshot& snapshot) {
    if (metric == Metric::network) return snapshot.networkApps;
    std::vector<AppUsage> apps = snapshot.apps;
    if (metric == Metric::memory) {
        std::unordered_set<std::string> ids;
        for (const AppUsage& app : snapshot.apps)
            ids.insert(app.id());
        for (const AppUsage& app : snapshot.memoryHeavyApps)
            if (app.identity.kind != AppIdentity::Kind::system && !ids.count(app.id())) apps.push_back(app);
    }
    return apps;
}

} // namespace

std::optional<TopAppsPeek> TopAppsPeek::make(Metric metric, const LiveSnapshot& snapshot, DisplayUnits units) {
    struct Entry {
        const AppUsage* app;
        double value;
    };
    // The entries below point into this vector, so it must stay unchanged until the rows are
    // copied out.
    std::vector<AppUsage> apps = candidates(metric, snapshot);
    std::vector<Entry> kept;
    for (const AppUsage& app : apps) {
        double value = sortValue(metric, app);
        if (value > 0) kept.push_back({&app, value});
    }
    // Being stable, the sort leaves apps with equal values in the snapshot's order.
    std::stable_sort(kept.begin(), kept.end(), [](const Entry& a, const Entry& b) { return a.value > b.value; });
    if (kept.size() > 3) kept.resize(3);
    if (kept.empty() || !(kept.front().value > 0)) return std::nullopt;

    const AppColumn& column = columnFor(metric);
    TopAppsPeek peek{metric, {}};
    // The first value is above 0 here, so the division holds: values 40, 20 and 10 give shares 1,
    // 0.5 and 0.25.
    for (const Entry& entry : kept)
        peek.rows.push_back({*entry.app, column.value(*entry.app, units), entry.value / kept.front().value});
    return peek;
}

std::string TopAppsPeek::title() const {
    return "Top apps · " + std::string(metric.title());
}

} // namespace tavrix::app
