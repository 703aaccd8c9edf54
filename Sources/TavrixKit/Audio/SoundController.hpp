#pragma once

#include "TavrixKit/Platform/AudioSystem.hpp"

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

/// How a device is attached, from its four-character transport code; `other` for any unknown code, 0 included.
AudioOutput::Transport transportFromCode(std::uint32_t code);

/// The state of the machine's sound output.
struct SoundSnapshot {
    std::optional<AudioOutput> output;
    std::optional<double> volume; ///< 0…1
    bool isMuted = false;
    std::vector<AudioOutput> outputs;

    bool operator==(const SoundSnapshot&) const = default;
};

/// The machine's own audio devices: the default output with its volume and mute state, the default input,
/// and the device lists. Keeps no state: every call asks the audio system afresh, may block on it for a short
/// fixed time and may run on any thread. Writes report nothing back; a failed write is ignored. Every list
/// leaves out our own helper devices (unique ids beginning with "com.ferrowind.tavrix.").
///
/// Device ids are unique within one side only: output operations take output ids, input operations input ids.
namespace SoundController {

/// The default output with its volume and mute state, and every output. Absent when the sound server cannot
/// be reached.
std::optional<SoundSnapshot> read(platform::AudioSystem& audio = platform::systemAudioSystem());

/// The default output's volume, clamped to 0…1; nothing happens without a default output or for a value that
/// is not a number.
void setVolume(double value, platform::AudioSystem& audio = platform::systemAudioSystem());
/// The default output's mute state; nothing happens without a default output.
void setMuted(bool muted, platform::AudioSystem& audio = platform::systemAudioSystem());
/// Makes `device` the default output.
void setOutput(const AudioOutput& device, platform::AudioSystem& audio = platform::systemAudioSystem());
/// The unique id of the default output; absent when there is none or its unique id cannot be read.
std::optional<std::string> defaultOutputUID(platform::AudioSystem& audio = platform::systemAudioSystem());

std::vector<AudioOutput> outputs(platform::AudioSystem& audio = platform::systemAudioSystem());
/// The devices of a list already read, as `outputs()` gives them (our own helper devices left out).
std::vector<AudioOutput> listed(const std::vector<platform::AudioDevice>& devices);
std::vector<AudioOutput> inputs(platform::AudioSystem& audio = platform::systemAudioSystem());

/// The default input's id; absent when there is none or it cannot be read.
std::optional<std::uint32_t> defaultInputID(platform::AudioSystem& audio = platform::systemAudioSystem());
/// Makes `device` the default input.
void setInput(const AudioOutput& device, platform::AudioSystem& audio = platform::systemAudioSystem());
/// An input's volume 0…1 (the mean of its channels); absent when it cannot be read.
std::optional<double> inputVolume(std::uint32_t device, platform::AudioSystem& audio = platform::systemAudioSystem());
/// An input's volume, clamped to 0…1; nothing happens for a value that is not a number.
void setInputVolume(double value, std::uint32_t device, platform::AudioSystem& audio = platform::systemAudioSystem());
/// An input's mute state; absent when it cannot be read.
std::optional<bool> isInputMuted(std::uint32_t device, platform::AudioSystem& audio = platform::systemAudioSystem());
void setInputMuted(bool muted, std::uint32_t device, platform::AudioSystem& audio = platform::systemAudioSystem());

/// The unique id of a device; absent when it cannot be read.
std::optional<std::string> uid(std::uint32_t device, platform::AudioScope scope = platform::AudioScope::output,
                               platform::AudioSystem& audio = platform::systemAudioSystem());
/// The name of a device; "Output" when it cannot be read (for inputs too).
std::string name(std::uint32_t device, platform::AudioScope scope = platform::AudioScope::output,
                 platform::AudioSystem& audio = platform::systemAudioSystem());
/// A device with its name, unique id and transport, each at its fallback when it cannot be read.
AudioOutput device(std::uint32_t id, platform::AudioScope scope = platform::AudioScope::output,
                   platform::AudioSystem& audio = platform::systemAudioSystem());

} // namespace SoundController

} // namespace tavrix
