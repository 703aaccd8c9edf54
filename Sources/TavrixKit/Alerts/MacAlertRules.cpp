// The rules about the whole machine, Bluetooth devices, the microphone, crashes and the connection, and the
// order in which a snapshot runs them.

#include "TavrixKit/Alerts/AlertRules.hpp"

#include "TavrixKit/Support/DecimalText.hpp"
#include "TavrixKit/Support/Units.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix {

namespace {

constexpr std::int64_t kFullPercent = 100;
// While plugged in, a charge of 90 to 99 leaves the "charged" flag as it is, so a battery wavering
// between 99 and 100 is not announced again and again.
constexpr std::int64_t kChargedRearmPercent = 89;
// Kept well above the upper low level: between that level and this one nothing is told and nothing
// is rearmed, so small swings cannot repeat an alert.
constexpr std::int64_t kMacBatteryRearmPercent = 31;

/// 10 at 10 % or less, 20 at 11 to 20 %, none above.
std::optional<std::int64_t> lowLevel(std::int64_t percent, const std::array<std::int64_t, 2>& levels) {
    // The lower level sits second in the array and must be tested first, since a percent under it
    // also passes the other test. With levels 20 and 10, 8 gives 10 and 15 gives 20.
    if (percent <= levels[1]) return levels[1];
    if (percent <= levels[0]) return levels[0];
    return std::nullopt;
}

bool isSystem(const AppUsage& app) {
    return app.identity.kind == AppIdentity::Kind::system;
}

/// The first app of the CPU-sorted list that is not the system.
const AppUsage* busiestApp(const LiveSnapshot& snapshot) {
    auto app = std::find_if(snapshot.apps.begin(), snapshot.apps.end(), [](const auto& a) { return !isSystem(a); });
    // Points into the snapshot's own list, so it must not outlive the snapshot; null when the list
    // is empty or holds system entries alone.
    return app == snapshot.apps.end() ? nullptr : &*app;
}

bool underPressure(const MemorySnapshot& memory) {
    return memory.pressure == MemoryPressure::warning || memory.pressure == MemoryPressure::critical;
}

// Without `app`, the alert's app name and bundle path stay absent; the rules that blame an app
// pass one that may be null.
SystemAlert macAlert(AlertKind kind, std::string key, std::string title, std::string body,
                     const AppUsage* app = nullptr) {
    SystemAlert alert{kind, std::move(key), std::move(title), std::move(body), std::nullopt, std::nullopt};
    if (app) {
        alert.appName = app->name;
        alert.bundlePath = app->bundlePath;
    }
    return alert;
}

// Starts with a space because it is appended straight after a finished sentence, and is empty when
// there is no app to name.
std::string busiestSentence(const AppUsage* app) {
    return app ? " " + app->name + " is the busiest app." : std::string();
}

} // namespace

// The result lists app alerts first, then those of `evaluateMac`, then memory, disk and
// temperature. An empty app list skips the per-app rules, while the machine's rules still run.
std::vector<SystemAlert> AlertRules::evaluate(const LiveSnapshot& snapshot, const Context& context, WallTime now) {
    std::vector<SystemAlert> alerts;
    if (!snapshot.apps.empty()) alerts = evaluateApps(snapshot, now);
    auto mac = evaluateMac(snapshot, context, now);
    alerts.insert(alerts.end(), mac.begin(), mac.end());

    if (snapshot.memory) {
        // The condition is handed to `episode` even when false, rather than guarding the call, so
        // that it also learns when the pressure has ended. Without a memory reading the call is
        // skipped.
        if (episode(AlertKind::memoryPressure, "memoryPressure", underPressure(*snapshot.memory), pressureSustained,
                    cooldown, now)) {
            // The text says "using the most", which relies on `memoryHeavyApps` having its
            // heaviest app first; system entries are passed over because the user cannot quit them
            // like an app.
            auto heavy = std::find_if(snapshot.memoryHeavyApps.begin(), snapshot.memoryHeavyApps.end(),
                                      [](const auto& a) { return !isSystem(a); });
            const AppUsage* app = heavy == snapshot.memoryHeavyApps.end() ? nullptr : &*heavy;
            std::string body = app ? app->name + " is using the most (" +
                                         decimalText(static_cast<double>(app->memory) / kGiB, 1) +
                                         " GB). Quitting apps will speed things up."
                                   : "Quitting apps you're not using will speed things up.";
            alerts.push_back(
                macAlert(AlertKind::memoryPressure, "memoryPressure", "Your computer is low on memory", body, app));
        }
    }

    // A capacity below 1 would make the division below meaningless, and a negative free figure is
    // counted as 0. With 8 GB free of 200 GB the share is 0.04, which is compared with
    // `diskFreeShare`.
    if (snapshot.diskAvailable && snapshot.diskCapacity && *snapshot.diskCapacity >= 1) {
        double available = static_cast<double>(std::max<std::int64_t>(*snapshot.diskAvailable, 0));
        bool full = available / static_cast<double>(*snapshot.diskCapacity) < diskFreeShare;
        // The sustain time is 0 because free space, unlike load or heat, needs no waiting to be
        // believed.
        if (episode(AlertKind::diskFull, "diskFull", full, 0.0, cooldown, now)) {
            alerts.push_back(macAlert(AlertKind::diskFull, "diskFull", "Your disk is almost full",
                                      "Only " + decimalText(available / kGB, 1) +
                                          " GB left. Your computer slows down when it runs out of space."));
        }
    }

    if (snapshot.cpuTemperature) {
        double celsius = *snapshot.cpuTemperature;
        if (episode(AlertKind::hotMac, "hotMac", celsius > hotCelsius, hotSustained, cooldown, now)) {
            const AppUsage* app = busiestApp(snapshot);
            alerts.push_back(macAlert(AlertKind::hotMac, "hotMac", "Your computer is running hot",
                                      "The CPU is at " + temperatureText(celsius) + "." + busiestSentence(app), app));
        }
    }
    return alerts;
}

// Each reading that is absent skips its own rule and leaves that rule's remembered state
// untouched; throttling depends on the context alone and is checked on each call.
std::vector<SystemAlert> AlertRules::evaluateMac(const LiveSnapshot& snapshot, const Context& context, WallTime now) {
    std::vector<SystemAlert> alerts;

    // The machine's battery: each level is told once per discharge, "charged" once per charge.
    if (snapshot.battery) {
        const auto& battery = *snapshot.battery;
        if (battery.onExternalPower) {
            // Plugging in ends the discharge, so the low levels may be told again after
            // unplugging, subject to `heldBack`.
            macBatteryAnnounced.reset();
            if (battery.percent <= kChargedRearmPercent) {
                chargedAnnounced = false;
            } else if (battery.percent >= kFullPercent && !chargedAnnounced && enabled.contains(AlertKind::charged) &&
                       !heldBack("charged", now)) {
                memory.lastFired["charged"] = now;
                chargedAnnounced = true;
                alerts.push_back(macAlert(AlertKind::charged, "charged", "Your computer is fully charged",
                                          "You can unplug it to help the battery last longer."));
            }
        } else {
            if (battery.percent >= kMacBatteryRearmPercent) {
                // `macBatteryAnnounced` holds the lowest level told in this discharge, and only a
                // lower one speaks again. With levels 20 and 10: 15 tells 20, 9 tells 10, and a
                // return to 12 stays silent. A first reading of 8 tells 10 and skips 20.
                macBatteryAnnounced.reset();
            } else if (auto level = lowLevel(battery.percent, macBatteryLevels);
                       level && (!macBatteryAnnounced || *macBatteryAnnounced > *level)) {
                std::string key = "macBattery|" + integerText(*level);
                // When the alert is disabled or held back, the level is not marked as announced,
                // so a later snapshot tries it again.
                if (enabled.contains(AlertKind::macBattery) && !heldBack(key, now)) {
                    memory.lastFired[key] = now;
                    macBatteryAnnounced = *level;
                    std::string body = "Plug in your computer soon.";
                    if (battery.minutesToEmpty) body += " About " + duration(*battery.minutesToEmpty) + " left.";
                    alerts.push_back(macAlert(AlertKind::macBattery, key,
                                              "Your battery is at " + integerText(battery.percent) + "%", body));
                }
            }
            // Any time on battery rearms "charged", even if the charge never fell to the rearm
            // percent.
            chargedAnnounced = false;
        }
    }

    bool throttled = context.thermalState == ThermalState::serious || context.thermalState == ThermalState::critical;
    if (episode(AlertKind::throttling, "throttling", throttled, throttleSustained, cooldown, now)) {
        const AppUsage* app = busiestApp(snapshot);
        alerts.push_back(macAlert(AlertKind::throttling, "throttling", "Your computer is slowing down to cool off",
                                  "Linux is limiting speed because it's hot." + busiestSentence(app), app));
    }

    // Long uptime while short on memory: once a day while it lasts.
    if (context.uptime && snapshot.memory) {
        // Named `figures` because plain `memory` here is the rules' own member, which holds
        // `lastFired`.
        const auto& figures = *snapshot.memory;
        double uptime = *context.uptime;
        bool due = uptime >= restartUptime && (underPressure(figures) || figures.swapUsed >= restartSwap);
        // No episode is used: while the condition lasts, `restartCooldown` alone spaces the
        // repeats, counted from the time stored in `lastFired`.
        if (due && enabled.contains(AlertKind::restart) && cooledDown("restart", restartCooldown, now)) {
            memory.lastFired["restart"] = now;
            alerts.push_back(macAlert(AlertKind::restart, "restart", "Time for a restart",
                                      "Your computer has been on for " + wholeText(uptime / 86'400) +
                                          " days and is short on memory. A restart clears it."));
        }
    }

    if (snapshot.gpu) {
        if (episode(AlertKind::gpuBusy, "gpuBusy", snapshot.gpu->device >= gpuThreshold, gpuSustained, cooldown, now)) {
            const AppUsage* app = nullptr;
            // The app list is not ordered by GPU use, so all of it is searched for the largest
            // share. Apps with no figure or a figure of 0 are skipped, the first of equal ones
            // wins, and the title names no app if none is left.
            for (const auto& candidate : snapshot.apps) {
                if (isSystem(candidate) || !candidate.gpu || !(*candidate.gpu > 0)) continue;
                if (!app || *candidate.gpu > *app->gpu) app = &candidate;
            }
            std::string title = app ? app->name + " is keeping the GPU busy" : "The GPU is busy";
            // Rounding comes first because the product may fall just short of a whole number: 0.29
            // * 100 gives slightly less than 29.
            alerts.push_back(macAlert(AlertKind::gpuBusy, "gpuBusy", title,
                                      "Above " + wholeText(std::round(gpuThreshold * 100)) + "% for 5 minutes.", app));
        }
    }
    return alerts;
}

// What was told is remembered by device name and dropped only by a charge above the rearm percent,
// so a device that disconnects and returns at the same level is not announced again.
std::vector<SystemAlert> AlertRules::evaluate(const BluetoothSnapshot& bluetooth, WallTime now) {
    std::vector<SystemAlert> alerts;
    for (const auto& device : bluetooth.connected) {
        if (device.batteries.empty()) continue;
        // The smallest percent; the first of equal ones.
        auto lowest = std::min_element(device.batteries.begin(), device.batteries.end(),
                                       [](const auto& a, const auto& b) { return a.percent < b.percent; });
        if (lowest->percent > bluetoothRearmPercent) {
            bluetoothAnnounced.erase(device.name);
            continue;
        }
        auto level = lowLevel(lowest->percent, bluetoothLevels);
        if (!level) continue;
        auto announced = bluetoothAnnounced.find(device.name);
        // Speaks again only for a lower level. With levels 20 and 10, earbuds at 18 and 9 count as
        // 9 and tell 10; a later 14 stays silent.
        if (announced != bluetoothAnnounced.end() && announced->second <= *level) continue;
        std::string key = "bluetoothBattery|" + device.name + "|" + integerText(*level);
        if (!enabled.contains(AlertKind::bluetoothBattery) || heldBack(key, now)) continue;
        memory.lastFired[key] = now;
        bluetoothAnnounced[device.name] = *level;
        std::string body = integerText(lowest->percent) + "% left";
        // The label tells which part is low, and matters only when the device reports several
        // batteries.
        if (device.batteries.size() >= 2) body += " (" + lowest->label + ")";
        body += ". Charge it soon.";
        alerts.push_back(macAlert(AlertKind::bluetoothBattery, key, device.name + " is almost out of battery", body));
    }
    return alerts;
}

std::vector<SystemAlert> AlertRules::evaluateMicrophoneApps(const std::vector<std::string>& microphoneApps,
                                                            WallTime now) {
    std::vector<SystemAlert> alerts;
    // The set folds repeated names into one, so an app listed twice gives one alert.
    std::set<std::string> current(microphoneApps.begin(), microphoneApps.end());
    for (const auto& name : current) {
        if (this->microphoneApps.contains(name)) continue;
        std::string key = "microphone|" + name;
        if (!enabled.contains(AlertKind::microphone) || !cooledDown(key, microphoneCooldown, now)) continue;
        memory.lastFired[key] = now;
        alerts.push_back(SystemAlert{AlertKind::microphone, key, name + " is using the microphone",
                                     "It started listening just now.", name, std::nullopt});
    }
    // Replaced even when an alert was disabled or cooling down, so an app already listening is not
    // announced late. One that stops and starts again between calls counts as new.
    this->microphoneApps = std::move(current);
    return alerts;
}

std::vector<SystemAlert> AlertRules::evaluateCrashes(const std::vector<CrashReport>& crashes, WallTime now) {
    std::vector<SystemAlert> alerts;
    for (const auto& crash : crashes) {
        std::string key = "appCrashed|" + crash.appName;
        if (!enabled.contains(AlertKind::appCrashed) || !cooledDown(key, cooldown, now)) continue;
        // Stored inside the loop, so a second report of the same app in one batch is measured
        // against this time.
        memory.lastFired[key] = now;
        alerts.push_back(macAlert(AlertKind::appCrashed, key, crash.appName + " quit unexpectedly",
                                  "Linux saved a crash report. Reopen it to carry on."));
    }
    return alerts;
}

std::vector<SystemAlert> AlertRules::evaluateOnline(bool online, WallTime now) {
    if (online) {
        // Forgets when the outage began, so the next one must last the full `offlineSustained` by
        // itself. "Back online" follows only an outage that was announced; a short drop stays
        // silent both ways.
        since.erase("offline");
        if (!offlineAnnounced) return {};
        offlineAnnounced = false;
        return {macAlert(AlertKind::offline, "offline", "Back online", "Your internet connection is back.")};
    }
    // `sustained` must stay first: the later tests cut the expression short, and the outage's
    // clock has to run even while the alert is disabled or already told.
    if (!sustained("offline", true, offlineSustained, now) || offlineAnnounced ||
        !enabled.contains(AlertKind::offline) || heldBack("offline", now))
        return {};
    memory.lastFired["offline"] = now;
    // Set only when the alert is really returned; a held-back outage is tried again at the next
    // call and, if never told, ends without "Back online".
    offlineAnnounced = true;
    return {macAlert(AlertKind::offline, "offline", "You're offline", "Your computer lost its internet connection.")};
}

} // namespace tavrix
