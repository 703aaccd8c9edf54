#pragma once

#include "TavrixKit/Audio/AppAudioSetting.hpp"
#include "TavrixKit/Audio/SoundController.hpp"

#include <optional>
#include <string>
#include <vector>

namespace tavrix::app {

/// The texts and symbols of the sound controls: the compact sound panel, the dropdown's sound card and
/// row, and the per-app mute button.
struct CompactSound {
    /// The symbol of an output device: by keywords in its name first, then by how it is attached.
    static std::string symbol(const std::optional<AudioOutput>& device);

    /// The master picker's title: "Output" without a device, "Speakers" for a name ending in "Speakers",
    /// "Headphones" for "External Headphones", else the name on one line.
    static std::string outputLabel(const SoundSnapshot* sound);
    /// The master figure: "Muted", the level as "37%", or "–%" when nothing is known.
    static std::string masterFigure(const SoundSnapshot* sound, std::optional<double> dragging);
    /// The sound card's figure value (the snapshot only): "Muted", "55" or "–"; the unit "%" unless muted.
    static std::string cardFigure(const SoundSnapshot* sound);
    /// The list row's figure value: like the card's, but the dragged level first.
    static std::string rowFigure(const SoundSnapshot* sound, std::optional<double> dragging);

    /// The device an app's setting chose, when it is still listed.
    static std::optional<AudioOutput> chosenOutput(const AppAudioSetting& setting,
                                                   const std::vector<AudioOutput>& outputs);
    /// The per-app picker's symbol: the chosen device's, else the default output's, else no device's.
    static std::string pickerSymbol(const std::optional<AudioOutput>& chosen, const std::vector<AudioOutput>& outputs,
                                    const std::optional<std::string>& defaultOutputUID);
    static std::string pickerHelp(const std::string& appName, const std::optional<AudioOutput>& chosen);
    static std::string pickerAccessibleName(const std::string& appName, const std::optional<AudioOutput>& chosen);

    /// Whether the sound views can show the sound server's state, or why not.
    enum class Server { answering, notAnswering, missing };
    /// `answering`: the router's latest reading reached the server; `noSound`: the latest reading of the
    /// computer's sound state found no server; `seen`: either has reached it before. A server seen once and gone
    /// quiet is not answering; one never seen is missing.
    static Server server(bool answering, bool noSound, bool seen);
    /// What the sound views say instead of their controls without an answering server; empty while it answers.
    static std::string serverNote(Server server);

    /// The mute button's help and accessibility text, which follow `muted` only.
    static std::string muteHelp(const std::string& appName, bool muted);
};

} // namespace tavrix::app
