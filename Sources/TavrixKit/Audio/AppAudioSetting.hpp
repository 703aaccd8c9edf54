#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>

namespace tavrix {

/// One app's sound choices: its volume (per output where the user set one), mute, and chosen output.
struct AppAudioSetting {
    /// A volume within a thousandth of full counts as full.
    static constexpr double kFull = 0.999;

    double volume = 1.0;                   ///< on outputs without an entry in `volumes`
    std::map<std::string, double> volumes; ///< by output unique id
    bool muted = false;
    std::optional<std::string> outputUID; ///< none: follows the default output

    /// Full volume everywhere, not muted, no chosen output: such a setting is never kept.
    bool isDefault() const;
    /// On output `target` the app needs no change: full volume there, not muted, no chosen output.
    bool isUntouched(const std::optional<std::string>& target) const;
    /// The volume on `target`: its entry in `volumes`, else `volume`.
    double volumeOn(const std::optional<std::string>& target) const;

    bool operator==(const AppAudioSetting&) const = default;
};

/// Settings by app id.
using AppAudioSettings = std::map<std::string, AppAudioSetting>;

/// The stored form, "appAudioSettings": an object of app id → setting object ("volume", "volumes", "muted",
/// "outputUID"; every member optional, unknown members ignored, volumes clamped to 0…1). Absent when the value
/// has the wrong shape (not an object, a setting or member of the wrong type).
std::optional<AppAudioSettings> parseAppAudioSettings(const nlohmann::json& value);
/// The stored form of `settings`: "volume", "volumes" and "muted" always, "outputUID" when chosen.
nlohmann::json encodeAppAudioSettings(const AppAudioSettings& settings);

} // namespace tavrix
