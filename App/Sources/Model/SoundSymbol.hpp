#pragma once

#include "TavrixKit/Audio/SoundController.hpp"

#include <string>

namespace tavrix::app {

/// The speaker symbol of the sound item for a sound state (null: no state yet). Reads only the mute state and
/// the volume.
std::string soundSymbol(const SoundSnapshot* sound);

} // namespace tavrix::app
