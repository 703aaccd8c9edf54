/*
 * Answers how loud an app should be on a given output and whether its setting changes anything,
 * and converts the whole settings map to and from JSON. Parsing is all or nothing: one malformed
 * member rejects the entire map, so callers never get half of it. Encoding writes a form that the
 * parser accepts.
 */
#include "TavrixKit/Audio/AppAudioSetting.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix {

bool AppAudioSetting::isDefault() const {
    // One quieter output is enough to make a setting worth keeping: `volume` 1.0 with an entry of
    // 0.4 is not default, yet `isUntouched` holds on the other outputs.
    return volume >= kFull && !muted && !outputUID &&
           std::all_of(volumes.begin(), volumes.end(), [](const auto& v) { return v.second >= kFull; });
}

double AppAudioSetting::volumeOn(const std::optional<std::string>& target) const {
    if (target) {
        auto it = volumes.find(*target);
        if (it != volumes.end()) return it->second;
    }
    return volume;
}

bool AppAudioSetting::isUntouched(const std::optional<std::string>& target) const {
    return volumeOn(target) >= kFull && !muted && !outputUID;
}

namespace {

std::optional<double> readVolume(const nlohmann::json& v) {
    if (!v.is_number()) return std::nullopt;
    // Integers are accepted as well as fractions. Out-of-range numbers are pulled in, 1.7 becoming
    // 1.0, but a non-finite one is refused.
    double d = v.get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    return std::clamp(d, 0.0, 1.0);
}

} // namespace

std::optional<AppAudioSettings> parseAppAudioSettings(const nlohmann::json& value) {
    if (!value.is_object()) return std::nullopt;
    AppAudioSettings settings;
    for (const auto& [id, object] : value.items()) {
        if (!object.is_object()) return std::nullopt;
        AppAudioSetting s;
        // A missing member keeps the default of `AppAudioSetting`, while a present one of the
        // wrong type, null included, fails the parse.
        if (auto it = object.find("volume"); it != object.end()) {
            auto v = readVolume(*it);
            if (!v) return std::nullopt;
            s.volume = *v;
        }
        if (auto it = object.find("volumes"); it != object.end()) {
            if (!it->is_object()) return std::nullopt;
            for (const auto& [uid, number] : it->items()) {
                auto v = readVolume(number);
                if (!v) return std::nullopt;
                s.volumes[uid] = *v;
            }
        }
        if (auto it = object.find("muted"); it != object.end()) {
            if (!it->is_boolean()) return std::nullopt;
            s.muted = it->get<bool>();
        }
        if (auto it = object.find("outputUID"); it != object.end()) {
            if (!it->is_string()) return std::nullopt;
            s.outputUID = it->get<std::string>();
        }
        settings[id] = std::move(s);
    }
    return settings;
}

nlohmann::json encodeAppAudioSettings(const AppAudioSettings& settings) {
    auto out = nlohmann::json::object();
    for (const auto& [id, s] : settings) {
        nlohmann::json object = {{"volume", s.volume}, {"volumes", nlohmann::json::object()}, {"muted", s.muted}};
        for (const auto& [uid, v] : s.volumes)
            object["volumes"][uid] = v;
        // Left out rather than written as null, which the parser would reject.
        if (s.outputUID) object["outputUID"] = *s.outputUID;
        out[id] = std::move(object);
    }
    return out;
}

} // namespace tavrix
