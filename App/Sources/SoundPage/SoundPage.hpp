#pragma once

#include "TavrixKit/Audio/AudioApps.hpp"
#include "TavrixKit/Audio/SoundController.hpp"
#include "Vocabulary/Format.hpp"

#include <string>
#include <vector>

namespace tavrix::app {

/// The Sound page's texts and picker rules, each a pure function of the sound state and the router's apps.
namespace SoundPage {

/// "1 app playing", "3 apps playing"; empty when no app plays (no pill).
std::string playingPill(const std::vector<AudioApp>& apps);
/// The output picker's shown entry: the current output's place in the list, else the first (0); -1 for an
/// empty list.
int outputIndex(const SoundSnapshot& sound);
/// The output picker's accessible name: "Output device: " and the current output's name, or "none".
std::string outputAccessibleName(const SoundSnapshot& sound);
/// The output figure: "Muted" with no unit, "–" "%" without a volume, else the whole percentage and "%".
Figure volumeFigure(const SoundSnapshot& sound);
/// The input figure: "Muted" with no unit, the whole percentage and "%", else "–" with no unit.
Figure inputFigure(std::optional<double> level, std::optional<bool> muted);
/// "In use by " and the names joined with ", "; empty when nobody uses the microphone.
std::string inputUsers(const std::vector<std::string>& users);
/// An input picker's shown entry: the device with id `current`, else the first; -1 for an empty list.
int inputIndex(const std::vector<AudioOutput>& inputs, std::optional<std::uint32_t> current);

} // namespace SoundPage

} // namespace tavrix::app
