/*
 * Turns the sound server's device records into `AudioOutput` values and sends volume, mute and
 * default-device changes back to it. The functions keep no state: each asks the `AudioSystem` it
 * is given, so two calls in a row can see different defaults. Output calls look up the default
 * device and act on it, while input volume and mute calls take a device id from the caller. Both
 * directions share the helpers for listing devices and limiting volumes.
 */
#include "TavrixKit/Audio/SoundController.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tavrix {

using platform::AudioScope;
using platform::fourCharCode;

AudioOutput::Transport transportFromCode(std::uint32_t code) {
    using T = AudioOutput::Transport;
    switch (code) {
    case fourCharCode("bltn"):
        return T::builtIn;
    case fourCharCode("blue"):
    case fourCharCode("blea"):
        return T::bluetooth;
    case fourCharCode("1394"):
    case fourCharCode("thun"):
    // The trailing space belongs to the code: it fills the fourth character.
    case fourCharCode("usb "):
        return T::usb;
    case fourCharCode("dprt"):
    case fourCharCode("hdmi"):
        return T::display;
    case fourCharCode("airp"):
        return T::airPlay;
    case fourCharCode("fgrp"):
    case fourCharCode("grup"):
    case fourCharCode("virt"):
        return T::virtual_;
    default:
        return T::other;
    }
}

namespace {

// Declared ahead because `listed` uses it before its definition; both unnamed namespaces are the
// same one within this source file.
AudioOutput makeOutput(std::uint32_t id, const std::optional<platform::AudioDevice>& device);

} // namespace

std::vector<AudioOutput> SoundController::listed(const std::vector<platform::AudioDevice>& devices) {
    std::vector<AudioOutput> out;
    for (const auto& device : devices) {
        auto entry = makeOutput(device.id, device);
        // Devices under the app's own prefix are left out, so they can't be offered as a choice;
        // the others keep the server's order.
        if (!entry.uid.starts_with(platform::ownDevicePrefix)) out.push_back(std::move(entry));
    }
    return out;
}

namespace {

AudioOutput makeOutput(std::uint32_t id, const std::optional<platform::AudioDevice>& device) {
    AudioOutput out;
    out.id = id;
    // An id the server doesn't know still gives an entry: it carries the id, and the other fields
    // keep their defaults.
    if (!device) return out;
    if (device->name) out.name = *device->name;
    if (device->uid) out.uid = *device->uid;
    out.transport = transportFromCode(device->transport);
    return out;
}

std::vector<AudioOutput> list(AudioScope scope, platform::AudioSystem& audio) {
    return SoundController::listed(audio.devices(scope));
}

/// The mean of the channels' volumes; a volume boosted above normal reads as 1.
std::optional<double> volume(AudioScope scope, std::uint32_t id, platform::AudioSystem& audio) {
    auto channels = audio.channelVolumes(scope, id);
    if (channels.empty()) return std::nullopt;
    // The limit applies after averaging: channels at 0.2 and 1.4 read as 0.8, while 1.2 and 1.4
    // average 1.3 and read as 1.
    double mean = std::accumulate(channels.begin(), channels.end(), 0.0) / double(channels.size());
    // `clamp` would let a NaN through and turn an infinity into 0 or 1, so both count as unknown.
    if (!std::isfinite(mean)) return std::nullopt;
    return std::clamp(mean, 0.0, 1.0);
}

/// A volume to write: at most 0 gives 0, above 1 gives 1; a value that is not a number writes nothing.
std::optional<double> clampedVolume(double value) {
    // Only NaN is refused; an infinity is a usable extreme and becomes 0 or 1.
    if (std::isnan(value)) return std::nullopt;
    return std::clamp(value, 0.0, 1.0);
}

} // namespace

namespace SoundController {

std::optional<SoundSnapshot> read(platform::AudioSystem& audio) {
    if (!audio.isReachable()) return std::nullopt;
    SoundSnapshot snapshot;
    if (auto id = audio.defaultDevice(AudioScope::output)) {
        // The default device is not checked against the own-device prefix, so it can be one that
        // `outputs` omits.
        snapshot.output = device(*id, AudioScope::output, audio);
        snapshot.volume = volume(AudioScope::output, *id, audio);
        // An unknown mute state counts as not muted here, whereas `isInputMuted` passes the
        // unknown on.
        snapshot.isMuted = audio.isMuted(AudioScope::output, *id).value_or(false);
    }
    snapshot.outputs = outputs(audio);
    // A server that stopped answering midway gave empty answers, not its own: no sound state.
    if (!audio.isReachable()) return std::nullopt;
    return snapshot;
}

void setVolume(double value, platform::AudioSystem& audio) {
    auto id = audio.defaultDevice(AudioScope::output);
    auto clamped = clampedVolume(value);
    if (id && clamped) audio.setVolume(AudioScope::output, *id, *clamped);
}

void setMuted(bool muted, platform::AudioSystem& audio) {
    if (auto id = audio.defaultDevice(AudioScope::output)) audio.setMuted(AudioScope::output, *id, muted);
}

void setOutput(const AudioOutput& device, platform::AudioSystem& audio) {
    audio.setDefaultDevice(AudioScope::output, device.id);
}

std::optional<std::string> defaultOutputUID(platform::AudioSystem& audio) {
    auto id = audio.defaultDevice(AudioScope::output);
    // Empty has three causes: no default device, a default the server no longer finds, or a device
    // without a uid.
    if (!id) return std::nullopt;
    return uid(*id, AudioScope::output, audio);
}

std::vector<AudioOutput> outputs(platform::AudioSystem& audio) {
    return list(AudioScope::output, audio);
}

std::vector<AudioOutput> inputs(platform::AudioSystem& audio) {
    return list(AudioScope::input, audio);
}

std::optional<std::uint32_t> defaultInputID(platform::AudioSystem& audio) {
    return audio.defaultDevice(AudioScope::input);
}

void setInput(const AudioOutput& device, platform::AudioSystem& audio) {
    audio.setDefaultDevice(AudioScope::input, device.id);
}

std::optional<double> inputVolume(std::uint32_t device, platform::AudioSystem& audio) {
    return volume(AudioScope::input, device, audio);
}

void setInputVolume(double value, std::uint32_t device, platform::AudioSystem& audio) {
    if (auto clamped = clampedVolume(value)) audio.setVolume(AudioScope::input, device, *clamped);
}

std::optional<bool> isInputMuted(std::uint32_t device, platform::AudioSystem& audio) {
    return audio.isMuted(AudioScope::input, device);
}

void setInputMuted(bool muted, std::uint32_t device, platform::AudioSystem& audio) {
    audio.setMuted(AudioScope::input, device, muted);
}

std::optional<std::string> uid(std::uint32_t device, AudioScope scope, platform::AudioSystem& audio) {
    auto found = audio.device(scope, device);
    if (!found) return std::nullopt;
    return found->uid;
}

std::string name(std::uint32_t device, AudioScope scope, platform::AudioSystem& audio) {
    // An unknown device gives the default name of `AudioOutput`, not an empty optional as `uid`
    // does.
    return makeOutput(device, audio.device(scope, device)).name;
}

AudioOutput device(std::uint32_t id, AudioScope scope, platform::AudioSystem& audio) {
    return makeOutput(id, audio.device(scope, id));
}

} // namespace SoundController

} // namespace tavrix
