/*
 * Stateless rules that turn a live snapshot or a stored setting into what the panel shows: which
 * page to open, which apps to list and how to word titles, help and labels. tabs() is the base for
 * selection(), which accepts a stored name only when it is among them. pageApps() does the most
 * work: it gathers candidates, ranks them by one figure per page and keeps the best five.
 */
#include "Dropdown/Dropdown.hpp"

#include "Vocabulary/AppColumn.hpp"
#include "Vocabulary/AppTable.hpp"
#include "Vocabulary/Format.hpp"
#include "Vocabulary/NumberText.hpp"
#include "Vocabulary/UsingTheMost.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavrix::app {

const std::vector<Section::Kind>& Dropdown::tabs() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const std::vector<Section::Kind> all = [] {
        std::vector<Section::Kind> out;
        for (Section::Kind kind : Section::allCases)
            if (kind != Section::insights) out.push_back(kind);
        return out;
    }();
    return all;
}

Section::Kind Dropdown::selection(std::string_view stored) {
    if (auto section = Section::fromRawValue(stored)) {
        const auto& all = tabs();
        // A real section can still be no tab: "insights" parses, is not found here and falls
        // through to Overview, just like unknown text.
        if (std::find(all.begin(), all.end(), Section::Kind(*section)) != all.end()) return *section;
    }
    return Section::overview;
}

Section::Kind Dropdown::pageFor(Metric::Kind metric) {
    switch (metric) {
    case Metric::cpu:
        return Section::cpu;
    case Metric::memory:
        return Section::memory;
    case Metric::gpu:
        return Section::gpu;
    case Metric::power:
        return Section::power;
    case Metric::disk:
        return Section::disk;
    case Metric::temperature:
        return Section::cpu;
    case Metric::network:
        return Section::network;
    }
    // Reached only by a value outside the cases above; the switch has no default, so compilers can
    // warn when a metric is added without a page.
    return Section::overview;
}

std::string Dropdown::tileHelp(Section::Kind page) {
    if (page == Section::cpu)
        return "Load is how many tasks wanted the CPU over the last minute. Up to your core count, nothing waits; "
               "above it, apps wait their turn. Click to open CPU.";
    return "Open " + std::string(Section(page).title());
}

std::vector<AppUsage> Dropdown::busiest(const LiveSnapshot& snapshot) {
    std::vector<AppUsage> out = usingTheMost(snapshot);
    // The size test matters because resize() also grows: two apps would otherwise be padded with
    // two blank ones.
    if (out.size() > 4) out.resize(4);
    return out;
}

std::pair<std::string, std::string> Dropdown::fanValue(const std::vector<double>& rpm) {
    if (rpm.empty()) return {"None", ""};
    // max_element returns end() for an empty range, so this dereference relies on the check above.
    double m = *std::max_element(rpm.begin(), rpm.end());
    if (m >= 1000) return {fixed(m / 1000, 1) + "k", "rpm"};
    return {fixed(m, 0), "rpm"};
}

std::string Dropdown::pageTitle(Section::Kind page) {
    switch (page) {
    case Section::cpu:
        return "Apps using CPU";
    case Section::memory:
        return "Apps using memory";
    case Section::gpu:
        return "Apps using the GPU";
    case Section::power:
        return "Apps using power";
    case Section::disk:
        return "Apps using the disk";
    case Section::network:
        return "Apps using the network";
    default:
        return "Apps";
    }
}

std::vector<AppUsage> Dropdown::pageApps(Section::Kind page, const LiveSnapshot& snapshot) {
    const auto& sets = DropdownPage::columns();
    auto set = sets.find(page);
    // A page with no column set, or an empty one, has nothing to rank by; front() below needs at
    // least one column.
    if (set == sets.end() || set->second.empty()) return {};
    const AppColumn& first = set->second.front();

    std::vector<AppUsage> candidates;
    if (page == Section::network) {
        candidates = snapshot.networkApps;
    } else {
        candidates = snapshot.apps;
        // The memory page also takes in heavy apps that the main list left out. System entries are
        // skipped, and an id already in the main list is not added a second time.
        if (page == Section::memory) {
            for (const auto& heavy : snapshot.memoryHeavyApps) {
                if (heavy.identity.kind == AppIdentity::Kind::system) continue;
                bool listed = std::any_of(snapshot.apps.begin(), snapshot.apps.end(),
                                          [&](const AppUsage& app) { return app.id() == heavy.id(); });
                if (!listed) candidates.push_back(heavy);
            }
        }
    }
    // The network page ranks by both directions together, so 3 in and 5 out count as 8; other
    // pages use the sort key of their first column.
    auto rank = [&](const AppUsage& app) {
        return page == Section::network ? app.networkInRate + app.networkOutRate : first.sortKey(app);
    };
    struct Ranked {
        double value;
        std::size_t index;
    };
    std::vector<Ranked> ranked;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        double v = rank(candidates[i]);
        // Dropping NaN here also protects the sort below, whose comparison needs a consistent
        // order that NaN would break.
        if (v > 0) ranked.push_back({v, i}); // a NaN is not above 0
    }
    // Stable, so equal values keep their candidate order. Values 0, 7, 3, 7 leave indexes 1, 3, 2
    // after the filter and the sort.
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) { return a.value > b.value; });
    std::vector<AppUsage> out;
    for (std::size_t i = 0; i < ranked.size() && i < 5; ++i)
        out.push_back(candidates[ranked[i].index]);
    return out;
}

std::string Dropdown::quitToast(const AppUsage& app) {
    // The two escaped bytes are the UTF-8 middle dot. The space after them also ends the hex
    // escape, which would otherwise swallow a following hex digit.
    return app.name + " quit \xC2\xB7 " + Format::bytes(app.memory) + " freed";
}

std::string Dropdown::updateLabel(std::string_view version) {
    return "Update ready \xC2\xB7 " + AppTable::oneLine(version);
}

std::string Dropdown::updateHelp(std::string_view version) {
    return "Install Tavrix " + AppTable::oneLine(version);
}

} // namespace tavrix::app
