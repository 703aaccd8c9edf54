/*
 * Picks the symbol name from the mute flag first and then the volume: 0.2 gives one wave, 0.5 two,
 * and 0.67 or more three.
 */
#include "SoundSymbol.hpp"

namespace tavrix::app {

std::string soundSymbol(const SoundSnapshot* sound) {
    if (!sound) return "speaker.wave.2.fill";
    if (sound->isMuted) return "speaker.slash.fill";
    if (!sound->volume) return "speaker.wave.3.fill";
    double v = *sound->volume;
    if (v == 0) return "speaker.slash.fill";
    if (v < 0.34) return "speaker.wave.1.fill";
    if (v >= 0.67) return "speaker.wave.3.fill";
    return "speaker.wave.2.fill";
}

} // namespace tavrix::app
