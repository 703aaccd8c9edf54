/*
 * Holds the table of known setting keys with their defaults, and decides by it what a setting
 * reads as and how a value is stored. The table is built once, on first use, and sorted by key;
 * fallback searches it, and isOwn, read and normalised all go through fallback. The JSON type of a
 * default acts as the type of its key, so changing a default from 1 to 1.0 also changes which
 * stored values are accepted.
 */
#include "SettingKeys.hpp"

#include "TavrixKit/Alerts/AlertKind.hpp"
#include "Vocabulary/Metric.hpp"
#include "Vocabulary/Section.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix::app::SettingKeys {

namespace {

using Value = SettingsStore::Value;

std::vector<Key> build() {
    std::vector<Key> keys{
        // General
        {"showInDock", false},
        {"openWindowAtLaunch", true},
        {"refreshSeconds", 1},
        {"slowOnBattery", true},
        {"globalShortcut", true},
        // Appearance
        {"navigation", "sidebar"},
        {"overviewLayout", "cards"},
        {"theme", "system"},
        {"cardDetails", true},
        {"temperatureUnit", "celsius"},
        {"networkBits", false},
        {"overviewCardOrder", ""},
        // Menu bar and dropdown
        {"menuBarStyle", "detailed"},
        {"dropdownStyle", "cards"},
        {"dropdownMaterial", "glass"},
        {"dropdownTab", "overview"},
        {"warnUnderStrain", true},
        {"menuBarLabels", true},
        {"menuBar.bluetooth", false},
        {"menuBar.sound", true},
        // Notch
        {"notchEnabled", true},
        {"notchValues", true},
        {"notchPeek", true},
        {"notchAlerts", true},
        {"notchHomeStats", "cpu,memory,battery"},
        {"notchLeft", "cpu"},
        {"notchRight", "memory"},
        {"notchStyle", "gauges"},
        {"notchLabels", true},
        // Alerts, privacy, the rest
        {"quietHours", false},
        {"keepHistory", true},
        {"settingsTab", "general"},
        {"lastSection", "overview"},
        {"onboardingDone", false},
    };
    // Each metric gets two keys, so the raw value "cpu" gives "menuBar.cpu" and "menuBarMode.cpu",
    // and a new metric gets its settings without an edit here.
    for (Metric::Kind m : Metric::allCases) {
        const Metric metric(m);
        const std::string name(metric.rawValue());
        const bool byDefault =
            m == Metric::cpu || m == Metric::memory || m == Metric::network || m == Metric::temperature;
        keys.push_back({"menuBar." + name, byDefault});
        keys.push_back({"menuBarMode." + name, m == Metric::cpu ? "both" : "value"});
    }
    // A section without a metric gets no card key, so fallback finds no default for one.
    for (Section::Kind s : Section::allCases) {
        if (!Section(s).metric()) continue;
        keys.push_back({"overviewCard." + std::string(Section(s).rawValue()), true});
    }
    for (AlertKind kind : allAlertKinds) {
        keys.push_back({"alert." + std::string(rawValue(kind)), isOnByDefault(kind)});
    }
    // The binary search in fallback relies on this order, so keys must be added above this line.
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.key < b.key; });
    return keys;
}

// An integer default accepts signed and unsigned integers but not 2.0, while a float default
// accepts either kind of number.
bool sameType(const Value& stored, const Value& fallback) {
    if (fallback.is_boolean()) return stored.is_boolean();
    if (fallback.is_string()) return stored.is_string();
    if (fallback.is_number_integer()) return stored.is_number_integer();
    if (fallback.is_number_float()) return stored.is_number();
    return stored.type() == fallback.type();
}

} // namespace

const std::vector<Key>& all() {
    static const std::vector<Key> keys = build();
    return keys;
}

std::optional<Value> fallback(std::string_view key) {
    const auto& keys = all();
    auto it =
        std::lower_bound(keys.begin(), keys.end(), key, [](const Key& k, std::string_view v) { return k.key < v; });
    if (it == keys.end() || it->key != key) return std::nullopt;
    return it->fallback;
}

bool isOwn(std::string_view key) {
    static constexpr std::string_view others[] = {"alertMemory", "appAudioSettings", "insightsDays",
                                                  "whatsNewSeenVersion"};
    // This tests whether a default exists, not what it is, so a key whose default is false still
    // counts.
    return fallback(key) || std::find(std::begin(others), std::end(others), key) != std::end(others);
}

Value read(const SettingsStore& settings, std::string_view key) {
    auto stored = settings.value(key);
    auto known = fallback(key);
    if (!known) return stored ? *stored : Value();
    if (stored && sameType(*stored, *known)) {
        // An integer stored under a float key is widened here, so the caller gets a double in
        // either case.
        if (known->is_number_float()) return stored->get<double>();
        return *stored;
    }
    return *known;
}

Value normalised(std::string_view key, Value value) {
    auto known = fallback(key);
    if (known && known->is_number_integer() && value.is_number_float()) {
        const double d = value.get<double>();
        // Only finite whole numbers within the range a double holds exactly are cast: 5.0 becomes
        // 5, while 2.5 stays a double and then reads back as the default.
        if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9.0e15) return static_cast<std::int64_t>(d);
    }
    if (known && known->is_number_float() && value.is_number_integer()) return value.get<double>();
    return value;
}

} // namespace tavrix::app::SettingKeys
