#pragma once

// Shared set-up of the alert rule tests: a virtual clock, settings, rules with every kind on, and a full
// sample with one ordinary app and the system entry.

#include "Support/VirtualClock.hpp"
#include "TavrixKit/Alerts/AlertRules.hpp"
#include "TavrixKit/Settings/SettingsStore.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace tavrix::test {

inline constexpr std::uint64_t GiB = 1ULL << 30;
inline const std::string kEditorID = "/usr/share/applications/org.example.Editor.desktop";

inline std::set<AlertKind> everyKind() {
    return {allAlertKinds.begin(), allAlertKinds.end()};
}

inline AppUsage makeApp(std::string id, std::string name, AppIdentity::Kind kind = AppIdentity::Kind::app) {
    std::optional<std::string> bundlePath;
    if (kind == AppIdentity::Kind::app) bundlePath = id;
    return AppUsage(AppIdentity{kind, std::move(id)}, std::move(name), std::move(bundlePath), 0.1, 100'000'000, 1);
}

/// A full sample: the editor (busiest) and the system entry, both also the heaviest memory users; 8 GiB of
/// memory under normal pressure. No battery, GPU, temperature or disk figures.
inline LiveSnapshot fullSample() {
    LiveSnapshot s;
    s.apps = {makeApp(kEditorID, "Editor"), makeApp("Linux System", "Linux System", AppIdentity::Kind::system)};
    s.memoryHeavyApps = s.apps;
    MemorySnapshot memory;
    memory.total = 8 * GiB;
    memory.pressure = MemoryPressure::normal;
    s.memory = memory;
    return s;
}

inline BatterySnapshot battery(std::int64_t percent, bool onExternalPower) {
    BatterySnapshot b;
    b.percent = percent;
    b.onExternalPower = onExternalPower;
    return b;
}

struct RulesHarness {
    VirtualClock clock;
    std::unique_ptr<SettingsStore> settings = makeMemorySettingsStore();
    AlertRules rules{everyKind(), settings.get(), 8 * GiB};
    AlertRules::Context context;

    std::vector<SystemAlert> evaluate(const LiveSnapshot& snapshot) {
        return rules.evaluate(snapshot, context, clock.now());
    }
    /// Moves the clock to `seconds` after `origin`.
    void at(WallTime origin, double seconds) {
        clock.setWall(origin + std::chrono::duration_cast<WallTime::duration>(Seconds(seconds)));
    }
};

inline std::vector<SystemAlert> ofKind(const std::vector<SystemAlert>& alerts, AlertKind kind) {
    std::vector<SystemAlert> result;
    std::copy_if(alerts.begin(), alerts.end(), std::back_inserter(result),
                 [&](const SystemAlert& a) { return a.kind == kind; });
    return result;
}

inline std::vector<AlertKind> kindsOf(const std::vector<SystemAlert>& alerts) {
    std::vector<AlertKind> kinds;
    for (const auto& a : alerts)
        kinds.push_back(a.kind);
    return kinds;
}

} // namespace tavrix::test
