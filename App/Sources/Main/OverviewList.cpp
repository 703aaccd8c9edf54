/*
 * Writes the one-line summary that goes with a metric in the overview, from a single snapshot.
 * Most metrics name a leading app and its figure, taken from the user's apps with system entries
 * left out; power prefers the battery's condition and network can fall back to a total. An empty
 * string means there is nothing to say.
 */
#include "Main/OverviewList.hpp"

#include "Vocabulary/NumberText.hpp"

#include <vector>

namespace tavrix::app {

namespace {

bool isUser(const AppUsage& app) {
    return app.identity.kind != AppIdentity::Kind::system;
}

// Keeps the snapshot's order. The pointers lead into snapshot.apps, so they are valid only as long
// as the snapshot is.
std::vector<const AppUsage*> userApps(const LiveSnapshot& snapshot) {
    std::vector<const AppUsage*> apps;
    for (const AppUsage& app : snapshot.apps)
        if (isUser(app)) apps.push_back(&app);
    return apps;
}

/// The largest by `value`, the earliest of equals.
template <class Value> const AppUsage* largest(const std::vector<const AppUsage*>& apps, Value value) {
    // Stays null when the list is empty, so callers test the result before using it.
    const AppUsage* best = nullptr;
    for (const AppUsage* app : apps)
        if (!best || value(*app) > value(*best)) best = app;
    return best;
}

std::string top(const AppUsage& app, const std::string& figure) {
    return "Top: " + app.name + (figure.empty() ? "" : " " + figure);
}

} // namespace

std::string OverviewList::top(Metric metric, const LiveSnapshot& snapshot, DisplayUnits units) {
    const std::vector<const AppUsage*> users = userApps(snapshot);
    switch (metric) {
    case Metric::cpu:
    case Metric::temperature:
        if (users.empty()) return {};
        // Takes the first user app without searching, so the order of snapshot.apps decides. A cpu
        // of 0.125 is written as 12.5%. The full qualification is needed because the member
        // function top hides the helper of the same name.
        return ::tavrix::app::top(*users.front(), fixed(users.front()->cpu * 100, 1) + "%");
    case Metric::memory: {
        std::vector<const AppUsage*> candidates;
        for (const AppUsage& app : snapshot.memoryHeavyApps)
            if (isUser(app)) candidates.push_back(&app);
        // An app may be in both lists; the duplicate cannot change the maximum.
        candidates.insert(candidates.end(), users.begin(), users.end());
        const AppUsage* best = largest(candidates, [](const AppUsage& a) { return a.memory; });
        if (!best) return {};
        return ::tavrix::app::top(*best, Format::bytes(best->memory));
    }
    case Metric::gpu: {
        std::vector<const AppUsage*> candidates;
        // Drops apps with no reading or a zero one, so the comparison below can dereference gpu.
        // With none left the answer is "Idle".
        for (const AppUsage* app : users)
            if (app->gpu && *app->gpu > 0) candidates.push_back(app);
        const AppUsage* best = largest(candidates, [](const AppUsage& a) { return *a.gpu; });
        if (!best) return "Idle";
        return ::tavrix::app::top(*best, fixed(*best->gpu * 100, 0) + "%");
    }
    case Metric::power: {
        // With a battery no app is named: health 0.87 and 312 cycles give "Health 87% · Cycle
        // count 312", and a missing part is left out along with the separator.
        if (const auto& battery = snapshot.battery) {
            std::string text;
            if (battery->health) text = "Health " + std::to_string(roundHalfAway(*battery->health * 100)) + "%";
            if (battery->cycleCount) {
                if (!text.empty()) text += " · ";
                text += "Cycle count " + std::to_string(*battery->cycleCount);
            }
            return text;
        }
        if (users.empty()) return {};
        return ::tavrix::app::top(*users.front(), {});
    }
    case Metric::disk: {
        // Reading and writing count together: 300 read and 200 written rank as 500.
        const AppUsage* best = largest(users, [](const AppUsage& a) { return a.diskReadRate + a.diskWriteRate; });
        if (!best) return {};
        Figure rate = Format::rate(best->diskReadRate + best->diskWriteRate, units);
        return ::tavrix::app::top(*best, rate.value + " " + rate.unit);
    }
    case Metric::network: {
        if (!snapshot.networkApps.empty()) {
            const AppUsage& first = snapshot.networkApps.front();
            // Both directions together must exceed 1024; a sum of exactly 1024 still gives the
            // total below.
            if (first.networkInRate + first.networkOutRate > 1024) {
                Figure rate = Format::rate(first.networkInRate, units);
                return ::tavrix::app::top(first, rate.value + " " + rate.unit);
            }
        }
        return "↓ " + Format::bytes(snapshot.networkInTotal) + " since restart";
    }
    }
    // Reached by a metric that has no case above.
    return {};
}

} // namespace tavrix::app
