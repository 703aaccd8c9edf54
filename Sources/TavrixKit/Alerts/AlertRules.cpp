/*
 * Decides whether an alert may fire and stores the part of that state which outlives a restart. A
 * rule hands its key and condition to episode, which runs note for re-arming, sustained for the
 * delay, and then the gate on enabled kinds, open keys and cool-down. Firing writes
 * memory.lastFired and memory.active, which toJSON and fromJSON carry to and from the settings
 * together with lastSeen. The timers in since and clearSince are not stored, so they start empty
 * in a new object.
 */
#include "TavrixKit/Alerts/AlertRules.hpp"

#include "TavrixKit/Settings/SettingsStore.hpp"
#include "TavrixKit/Support/DecimalText.hpp"
#include "TavrixKit/Support/UTF8.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <unistd.h>

namespace tavrix {

namespace {

constexpr std::string_view kMemoryKey = "alertMemory";

/// Dates further than this from 1 January 2001 do not fit the clock's 64-bit nanoseconds.
constexpr double kDateLimitSeconds = 8e9;

WallTime referenceDate() {
    return WallTime(std::chrono::seconds(static_cast<std::int64_t>(kReferenceDateOffset)));
}

std::optional<WallTime> dateFromReferenceSeconds(double seconds) {
    // The finite check is needed for NaN, which compares false against the limit and would
    // otherwise reach the conversion.
    if (!std::isfinite(seconds) || std::fabs(seconds) > kDateLimitSeconds) return std::nullopt;
    return referenceDate() + std::chrono::round<WallTime::duration>(std::chrono::duration<double>(seconds));
}

} // namespace

std::uint64_t systemInstalledMemory() {
    long pages = sysconf(_SC_PHYS_PAGES);
    long pageSize = sysconf(_SC_PAGESIZE);
    // sysconf reports failure as -1; the 0 returned here makes appMemoryLimit fall back to its
    // floor.
    if (pages <= 0 || pageSize <= 0) return 0;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

// The memory and its stored form.

namespace {

nlohmann::json datesJSON(const std::map<std::string, WallTime>& dates) {
    auto json = nlohmann::json::object();
    for (const auto& [key, date] : dates)
        json[validUTF8(key)] = secondsBetween(referenceDate(), date);
    return json;
}

/// False when `json` is not an object of numbers that are dates the clock can hold.
bool readDates(const nlohmann::json& json, std::map<std::string, WallTime>& dates) {
    if (!json.is_object()) return false;
    for (const auto& [key, value] : json.items()) {
        if (!value.is_number()) return false;
        auto date = dateFromReferenceSeconds(value.get<double>());
        if (!date) return false;
        dates[key] = *date;
    }
    return true;
}

} // namespace

nlohmann::json AlertRules::Memory::toJSON() const {
    auto open = nlohmann::json::array();
    for (const auto& key : active)
        open.push_back(validUTF8(key));
    nlohmann::json json{{"lastFired", datesJSON(lastFired)}, {"active", std::move(open)}};
    if (!lastSeen.empty()) json["lastSeen"] = datesJSON(lastSeen);
    return json;
}

std::optional<AlertRules::Memory> AlertRules::Memory::fromJSON(const nlohmann::json& json) {
    if (!json.is_object()) return std::nullopt;
    auto fired = json.find("lastFired");
    auto open = json.find("active");
    if (fired == json.end() || open == json.end() || !open->is_array()) return std::nullopt;
    Memory memory;
    if (!readDates(*fired, memory.lastFired)) return std::nullopt;
    for (const auto& key : *open) {
        if (!key.is_string()) return std::nullopt;
        memory.active.insert(key.get<std::string>());
    }
    // A missing "lastSeen" is fine, as toJSON leaves it out when empty, but a malformed one
    // rejects the whole memory.
    if (auto seen = json.find("lastSeen"); seen != json.end() && !readDates(*seen, memory.lastSeen))
        return std::nullopt;
    return memory;
}

std::string AlertRules::Memory::encode() const {
    return toJSON().dump();
}

std::optional<AlertRules::Memory> AlertRules::Memory::decode(std::string_view text) {
    auto json = nlohmann::json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded()) return std::nullopt;
    return fromJSON(json);
}

AlertRules::Memory AlertRules::Memory::load(const SettingsStore& settings) {
    auto stored = settings.value(kMemoryKey);
    if (!stored) return {};
    return fromJSON(*stored).value_or(Memory{});
}

void AlertRules::Memory::save(SettingsStore& settings) const {
    settings.set(kMemoryKey, toJSON());
}

// The machinery shared by the rules.

std::uint64_t AlertRules::appMemoryLimit(std::uint64_t total) {
    // With 8 GiB the share is 1.6 GiB, so the 2 GiB floor wins; with 16 GiB the limit is 3.2 GiB.
    // The two meet at 10 GiB.
    auto share = static_cast<std::uint64_t>(static_cast<double>(total) * appMemoryShare);
    return std::max(appMemoryFloor, share);
}

AlertRules::AlertRules(std::set<AlertKind> enabled, const SettingsStore* settings, std::uint64_t installedMemory)
    : enabled(std::move(enabled)), settingsStore(settings), installedMemory(installedMemory) {}

// Must be told about clear samples as well as active ones, since only a clear sample can close an
// episode. Keys that are not open are ignored, so no clear timer starts for them.
void AlertRules::note(const std::string& key, bool active, WallTime now) {
    if (!memory.active.contains(key)) return;
    if (active) {
        clearSince.erase(key);
        return;
    }
    // The first clear sample starts the timer and later ones leave it alone. Clear at 0 s and
    // still clear at 600 s closes the key; an active sample at 590 s would have erased the timer.
    auto [entry, inserted] = clearSince.try_emplace(key, now);
    if (secondsBetween(entry->second, now) >= rearmAfter) {
        memory.active.erase(key);
        clearSince.erase(entry);
    }
}

bool AlertRules::sustained(const std::string& key, bool condition, double seconds, WallTime now) {
    if (!condition) {
        since.erase(key);
        return false;
    }
    // try_emplace keeps the time of the first true sample. With a 300 s sustain, samples at 0 s
    // and 200 s give false and one at 300 s gives true, as does each later one until the condition
    // breaks.
    auto [entry, inserted] = since.try_emplace(key, now);
    return secondsBetween(entry->second, now) >= seconds;
}

bool AlertRules::episode(AlertKind kind, const std::string& key, bool condition, std::optional<double> sustain,
                         double cooldownSeconds, WallTime now) {
    note(key, condition, now);
    if (sustain) {
        if (!sustained(key, condition, *sustain, now)) return false;
    } else if (!condition) {
        return false;
    }
    // The timers above run even when this gate refuses, so a condition that outlasts the cool-down
    // fires as soon as it ends. Take a 300 s sustain and a 3,600 s cool-down: fired at 0 s, closed
    // at 700 s, true again from 800 s, it is sustained at 1,100 s but fires at 3,600 s.
    if (!enabled.contains(kind) || memory.active.contains(key) || !cooledDown(key, cooldownSeconds, now)) return false;
    memory.lastFired[key] = now;
    memory.active.insert(key);
    return true;
}

bool AlertRules::heldBack(const std::string& key, WallTime now) const {
    auto fired = memory.lastFired.find(key);
    return fired != memory.lastFired.end() && fired->second > now;
}

// A key without a recorded firing counts as cooled down. A firing later than now gives a negative
// elapsed time, which keeps the key blocked for any positive cool-down.
bool AlertRules::cooledDown(const std::string& key, double seconds, WallTime now) const {
    auto fired = memory.lastFired.find(key);
    return fired == memory.lastFired.end() || secondsBetween(fired->second, now) >= seconds;
}

void AlertRules::forgetGoneApps(const std::unordered_set<std::string>& listed, WallTime now) {
    // A per-app rule only looks at its key while the app is listed, so the episode of an app that has gone would
    // stay open, and stored, for ever. The subject is everything after the first "|".
    for (auto key = memory.active.begin(); key != memory.active.end();) {
        auto kind = alertKind(std::string_view(*key).substr(0, key->find('|')));
        if (!kind || !isPerApp(*kind) || key->find('|') == std::string::npos) {
            ++key;
            continue;
        }
        if (listed.contains(key->substr(key->find('|') + 1))) {
            memory.lastSeen[*key] = now;
            ++key;
            continue;
        }
        // An open key with no recorded sighting, as from a stored memory without "lastSeen", gets
        // its full day counted from now.
        auto [seen, inserted] = memory.lastSeen.try_emplace(*key, now);
        if (secondsBetween(seen->second, now) >= forgetAppAfter) {
            memory.lastSeen.erase(seen);
            // Has to come before the erase from memory.active, which destroys the string that key
            // points to.
            clearSince.erase(*key);
            key = memory.active.erase(key);
        } else {
            ++key;
        }
    }
    // Episodes closed by note leave their sighting behind; this keeps lastSeen limited to open
    // keys.
    std::erase_if(memory.lastSeen, [&](const auto& entry) { return !memory.active.contains(entry.first); });
}

void AlertRules::prune(WallTime now) {
    // A day is also the longest cool-down constant, restartCooldown, so cooledDown answers the
    // same for a dropped entry as for a kept one.
    std::erase_if(memory.lastFired, [&](const auto& entry) { return secondsBetween(entry.second, now) >= 86'400; });
}

std::string AlertRules::duration(std::int64_t minutes) {
    if (minutes < 60) return integerText(minutes) + " min";
    return integerText(minutes / 60) + " h " + integerText(minutes % 60) + " m";
}

std::string AlertRules::temperatureText(double celsius, const SettingsStore* settings) {
    bool fahrenheit = settings && settings->text("temperatureUnit", "") == "fahrenheit";
    // Converted before rounding: 95.4 becomes 203.72 and reads 204, where rounding to 95 first
    // would give 203.
    if (fahrenheit) return wholeText(std::round(celsius * 9 / 5 + 32)) + "°F";
    return wholeText(std::round(celsius)) + "°C";
}

} // namespace tavrix
