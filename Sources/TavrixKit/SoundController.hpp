#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavrix {

/// One audio device (output or input).
struct AudioOutput {
    enum class Transport { builtIn, bluetooth, usb, display, airPlay, virtual_, other };

    std::uint32_t id = 0;
    std::string name = "Output";
    std::string uid;
    Transport transport = Transport::other;

    bool operator==(const AudioOutput&) const = default;
};

/// The state of the machine's sound output.
struct SoundSnapshot {
    std::optional<AudioOutput> output;
    std::optional<double> volume; ///< 0…1
    bool isMuted = false;
    std::vector<AudioOutput> outputs;

    bool operator==(const SoundSnapshot&) const = default;
};

} // namespace tavrix
