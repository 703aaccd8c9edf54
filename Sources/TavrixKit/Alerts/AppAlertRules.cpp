// The rules about single apps: appCPU, heavyOnBattery, memoryGrowing and diskWrites.

#include "TavrixKit/Alerts/AlertRules.hpp"

#include "TavrixKit/Support/DecimalText.hpp"
#include "TavrixKit/Support/Units.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_set>

namespace tavrix {

namespace {

/// The longest interval one full sample's write rate is counted for.
constexpr double kMaxWriteInterval = 120;

SystemAlert appAlert(AlertKind kind, const std::string& key, std::string title, std::string body, const AppUsage& app) {
    return SystemAlert{kind, key, std::move(title), std::move(body), app.name, app.bundlePath};
}

} // namespace

// Works in a fixed order: measure the time since the last full sample, drop state of apps no
// longer listed, run the four rules once for each app, then discard old write logs. It changes
// timers and logs on each call, so it must see each full sample once.
std::vector<SystemAlert> AlertRules::evaluateApps(const LiveSnapshot& snapshot, WallTime now) {
    std::vector<SystemAlert> alerts;
    bool onBattery = snapshot.battery && !snapshot.battery->onExternalPower;

    double interval = 0;
    // The first sample has no predecessor, so the interval stays 0 and no writes are counted.
    // After a gap of 600 s only 120 s are counted, so one momentary rate is not stretched over the
    // whole gap.
    if (lastFullSample) interval = std::min(secondsBetween(*lastFullSample, now), kMaxWriteInterval);
    lastFullSample = now;

    // Sustain timers of apps that left both lists start again when they return. The subject is everything
    // after the first "|": app ids may themselves hold a "|".
    std::unordered_set<std::string> listed;
    for (const auto& app : snapshot.apps)
        listed.insert(app.identity.id);
    for (const auto& app : snapshot.memoryHeavyApps)
        listed.insert(app.identity.id);
    constexpr std::array<std::string_view, 3> kTimedPrefixes{"appCPU|", "heavyOnBattery|", "memoryGrowing|"};
    // The since map is shared with other rules, so only keys with these prefixes may go.
    // diskWrites is not among them because it runs without a sustain timer.
    std::erase_if(since, [&](const auto& entry) {
        const std::string& key = entry.first;
        bool timed = std::any_of(kTimedPrefixes.begin(), kTimedPrefixes.end(),
                                 [&](std::string_view prefix) { return key.starts_with(prefix); });
        return timed && !listed.contains(key.substr(key.find('|') + 1));
    });
    forgetGoneApps(listed, now);

    std::uint64_t limit = appMemoryLimit(snapshot.memory ? snapshot.memory->total : installedMemory);

    std::unordered_set<std::string> seen;
    auto evaluateApp = [&](const AppUsage& app) {
        // An app can be in both lists. Evaluating it twice would log its writes twice for the same
        // interval, so the first entry met, the one from snapshot.apps, counts.
        if (app.identity.kind == AppIdentity::Kind::system || !seen.insert(app.identity.id).second) return;
        const std::string& id = app.identity.id;

        std::string key = "appCPU|" + id;
        if (episode(AlertKind::appCPU, key, app.cpu >= appCPUThreshold, appCPUSustained, cooldown, now)) {
            alerts.push_back(appAlert(AlertKind::appCPU, key, app.name + " is working hard",
                                      "Above " + wholeText(std::round(appCPUThreshold * 100)) +
                                          "% CPU for 5 minutes. Quit it if you're not using it.",
                                      app));
        }

        key = "heavyOnBattery|" + id;
        // Plugging in makes the condition false, which resets the ten-minute timer and begins the
        // clear time that re-arms an open episode.
        if (episode(AlertKind::heavyOnBattery, key, onBattery && app.cpu >= batteryAppThreshold, batteryAppSustained,
                    cooldown, now)) {
            alerts.push_back(appAlert(AlertKind::heavyOnBattery, key, app.name + " is draining your battery",
                                      "Above 30% CPU for 10 minutes while on battery.", app));
        }

        key = "memoryGrowing|" + id;
        if (episode(AlertKind::memoryGrowing, key, app.memory >= limit, appMemorySustained, cooldown, now)) {
            alerts.push_back(appAlert(
                AlertKind::memoryGrowing, key,
                app.name + " is using " + decimalText(static_cast<double>(app.memory) / kGiB, 1) + " GB of memory",
                "More than a fifth of this computer\u2019s memory. Quit it if things feel slow.", app));
        }

        // Zero or negative intervals, from a first sample or a clock set back, add nothing to the
        // log and leave the disk rule's state alone.
        if (interval > 0) {
            auto& log = writeLog[id];
            std::erase_if(log, [&](const WriteSample& s) { return secondsBetween(s.time, now) > diskWriteWindow; });
            // Turns a rate into bytes: 50 MB/s over 10 s adds 500 MB, so ten such samples within
            // the hour reach the 5 GB limit.
            log.push_back({now, interval * app.diskWriteRate});
            double written = 0;
            for (const auto& sample : log)
                written += sample.bytes;
            key = "diskWrites|" + id;
            // The sum over an hour already smooths out bursts, so no sustain time is given and the
            // first sample at the limit can fire.
            if (episode(AlertKind::diskWrites, key, written >= diskWriteLimit, std::nullopt, cooldown, now)) {
                alerts.push_back(appAlert(AlertKind::diskWrites, key, app.name + " is writing a lot to disk",
                                          decimalText(written / kGB, 1) + " GB in the last hour.", app));
            }
        }
    };
    for (const auto& app : snapshot.apps)
        evaluateApp(app);
    for (const auto& app : snapshot.memoryHeavyApps)
        evaluateApp(app);

    // Logs are trimmed above only for apps being evaluated. An app that left the lists keeps its
    // log until the last sample is over an hour old, so writes from before a short absence still
    // count when it returns.
    std::erase_if(writeLog, [&](const auto& entry) {
        return std::none_of(entry.second.begin(), entry.second.end(),
                            [&](const WriteSample& s) { return secondsBetween(s.time, now) <= diskWriteWindow; });
    });
    return alerts;
}

} // namespace tavrix
