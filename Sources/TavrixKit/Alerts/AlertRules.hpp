#pragma once

#include "TavrixKit/Alerts/AlertKind.hpp"
#include "TavrixKit/Alerts/CrashReportScanner.hpp"
#include "TavrixKit/Live/LiveSnapshot.hpp"
#include "TavrixKit/Readers/BluetoothReader.hpp"
#include "TavrixKit/Support/Clock.hpp"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace tavrix {

class SettingsStore;

/// The operating system's thermal state of the machine.
enum class ThermalState { nominal, fair, serious, critical };

/// The installed memory in bytes as the operating system reports it; 0 when it cannot tell.
std::uint64_t systemInstalledMemory();

/// Turns what the readers measure into the few alerts worth telling. A plain value: every evaluate operation is
/// a state transition driven by the caller's `now`; the rules never deliver, store or schedule anything.
/// Sustain timers hold a condition back until it has lasted; a fired key stays open (one alert per episode)
/// until its condition has been clear for `rearmAfter` without a break; cool-downs space repeats.
class AlertRules {
public:
    /// What has fired and which episodes are still open; survives a restart as the setting "alertMemory".
    struct Memory {
        /// Alert key → when it last fired.
        std::map<std::string, WallTime> lastFired;
        /// Keys whose episode is open.
        std::set<std::string> active;
        /// Open keys of per-app rules → when their app was last in a full sample. A key leaves `active` once
        /// its app has not been seen for `forgetAppAfter`.
        std::map<std::string, WallTime> lastSeen;

        bool operator==(const Memory&) const = default;

        /// {"lastFired":{key: seconds since 1 January 2001, ...},"active":[key, ...]}, and "lastSeen" in the form
        /// of "lastFired" when it is not empty. Text that is not valid UTF-8 has its broken sequences replaced by
        /// U+FFFD, so the result always serialises.
        nlohmann::json toJSON() const;
        /// Absent when a member is missing or of the wrong type, or a date lies outside the years the clock can
        /// hold (more than about 250 years from 2001). "lastSeen" may be missing. Other members are ignored.
        static std::optional<Memory> fromJSON(const nlohmann::json& json);
        /// `toJSON()` written without white space.
        std::string encode() const;
        /// Absent for malformed JSON and whatever `fromJSON` refuses.
        static std::optional<Memory> decode(std::string_view text);

        /// The memory stored under "alertMemory"; empty when there is none or it does not decode.
        static Memory load(const SettingsStore& settings);
        /// Stores the memory under "alertMemory" as structured data.
        void save(SettingsStore& settings) const;
    };

    /// The facts about the machine that are not in a snapshot.
    struct Context {
        ThermalState thermalState = ThermalState::nominal;
        /// Seconds since boot; absent when not available.
        std::optional<double> uptime;
    };

    // Thresholds. Times in seconds, sizes in bytes, CPU as a fraction of one core, GPU of the whole GPU.
    static constexpr double appCPUThreshold = 0.8;
    static constexpr double appCPUSustained = 300;
    static constexpr double appMemoryShare = 0.2;
    static constexpr std::uint64_t appMemoryFloor = 2'147'483'648ULL;
    static constexpr double appMemorySustained = 120;
    static constexpr double diskWriteLimit = 5'000'000'000.0;
    static constexpr double diskWriteWindow = 3'600;
    static constexpr double pressureSustained = 30;
    static constexpr double diskFreeShare = 0.1;
    static constexpr double hotCelsius = 95;
    static constexpr double hotSustained = 60;
    static constexpr std::array<std::int64_t, 2> bluetoothLevels{20, 10};
    static constexpr std::int64_t bluetoothRearmPercent = 30;
    static constexpr double cooldown = 3'600;
    static constexpr double microphoneCooldown = 600;
    static constexpr double batteryAppThreshold = 0.3;
    static constexpr double batteryAppSustained = 600;
    static constexpr double gpuThreshold = 0.9;
    static constexpr double gpuSustained = 300;
    static constexpr double throttleSustained = 60;
    static constexpr double restartUptime = 1'209'600;
    static constexpr std::uint64_t restartSwap = 4'294'967'296ULL;
    static constexpr double restartCooldown = 86'400;
    static constexpr std::array<std::int64_t, 2> macBatteryLevels{20, 10};
    static constexpr double offlineSustained = 15;
    static constexpr double rearmAfter = 600;
    static constexpr double forgetAppAfter = 86'400;

    /// The larger of `appMemoryFloor` and `appMemoryShare` of `total` (fraction dropped).
    static std::uint64_t appMemoryLimit(std::uint64_t total);

    /// `settings` (may be null: temperatures then read in Celsius) is where "temperatureUnit" is read at each
    /// alert; it must outlive the rules. `installedMemory` stands in for a snapshot without memory figures.
    explicit AlertRules(std::set<AlertKind> enabled, const SettingsStore* settings = nullptr,
                        std::uint64_t installedMemory = systemInstalledMemory());

    /// Kinds allowed to fire.
    std::set<AlertKind> enabled;
    /// What has fired and which episodes are open.
    Memory memory;

    /// A light or full sample: the per-app rules (full samples only), then the battery, throttling, restart,
    /// busy GPU, memory pressure, disk full and hot rules, in that order. A rule whose input is absent is skipped
    /// and keeps its state.
    std::vector<SystemAlert> evaluate(const LiveSnapshot& snapshot, const Context& context, WallTime now);
    /// Low batteries of connected Bluetooth devices.
    std::vector<SystemAlert> evaluate(const BluetoothSnapshot& bluetooth, WallTime now);
    /// The display names of the apps using the microphone now; an app alerts when it starts.
    std::vector<SystemAlert> evaluateMicrophoneApps(const std::vector<std::string>& microphoneApps, WallTime now);
    /// New crash reports.
    std::vector<SystemAlert> evaluateCrashes(const std::vector<CrashReport>& crashes, WallTime now);
    /// Whether the machine has a usable internet path.
    std::vector<SystemAlert> evaluateOnline(bool online, WallTime now);

    /// Forgets firings a day old or older (`memory.active` is left alone).
    void prune(WallTime now);

    /// "45 min" below an hour, else "2 h 5 m".
    static std::string duration(std::int64_t minutes);
    /// Whole degrees, halves away from zero: "96°C", or "207°F" when "temperatureUnit" is exactly "fahrenheit".
    static std::string temperatureText(double celsius, const SettingsStore* settings);

private:
    struct WriteSample {
        WallTime time;
        double bytes = 0;
    };

    std::vector<SystemAlert> evaluateApps(const LiveSnapshot& snapshot, WallTime now);
    /// Closes the open per-app episodes of apps not in `listed` (app ids) for `forgetAppAfter`.
    void forgetGoneApps(const std::unordered_set<std::string>& listed, WallTime now);
    std::vector<SystemAlert> evaluateMac(const LiveSnapshot& snapshot, const Context& context, WallTime now);

    /// Re-arming: while `key` is open, it closes once `active` has been false for `rearmAfter` without a break.
    void note(const std::string& key, bool active, WallTime now);
    /// The sustain timer: true when `condition` has held for at least `seconds`.
    bool sustained(const std::string& key, bool condition, double seconds, WallTime now);
    /// The whole path of a rule with an open-episode set: re-arming, the sustain timer (when given), the gate
    /// (enabled, not open, cool-down) and the firing. True when it fired.
    bool episode(AlertKind kind, const std::string& key, bool condition, std::optional<double> sustain,
                 double cooldownSeconds, WallTime now);
    /// The key carries a firing time later than `now` (the clock was set back).
    bool heldBack(const std::string& key, WallTime now) const;
    /// The key has not fired within `seconds` before `now`.
    bool cooledDown(const std::string& key, double seconds, WallTime now) const;
    std::string temperatureText(double celsius) const { return temperatureText(celsius, settingsStore); }

    std::map<std::string, WallTime> since;
    std::map<std::string, WallTime> clearSince;
    std::map<std::string, std::vector<WriteSample>> writeLog;
    std::optional<WallTime> lastFullSample;
    std::map<std::string, std::int64_t> bluetoothAnnounced;
    std::set<std::string> microphoneApps;
    std::optional<std::int64_t> macBatteryAnnounced;
    bool chargedAnnounced = false;
    bool offlineAnnounced = false;

    const SettingsStore* settingsStore = nullptr;
    std::uint64_t installedMemory = 0;
};

} // namespace tavrix
