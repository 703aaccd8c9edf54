#pragma once

#include "TavrixKit/Platform/AudioSystem.hpp"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct pa_proplist;

namespace tavrix::platform {

/// What the sound server says about how one device is attached (the properties that decide its transport).
struct PulseDeviceFacts {
    std::string_view driver{};      ///< the server's driver module ("module-alsa-card.c", "module-null-sink.c"…)
    std::string_view deviceClass{}; ///< device.class ("sound", "abstract", "filter", "monitor"…)
    std::string_view bus{};         ///< device.bus ("pci", "usb", "bluetooth"…)
    std::string_view busPath{};     ///< device.bus_path ("pci-0000:00:1f.3", "pci-0000:00:14.0-usb-0:2:1.0"…)
    std::string_view api{};         ///< device.api ("alsa", "bluez5", "raop"…)
    std::string_view profile{};     ///< device.profile.name ("analog-stereo", "hdmi-stereo"…)
    std::string_view activePort{};  ///< the active port's name ("analog-output-speaker", "hdmi-output-0"…)
    std::string_view factory{};     ///< factory.name, given by PipeWire ("support.null-audio-sink"…)
    std::string_view nodeVirtual{}; ///< node.virtual, given by PipeWire ("true" for software devices)
};

/// The four-character transport code of a device: 'virt' for software devices (null, remap, combine and
/// filter devices), 'airp' for network AirPlay-protocol outputs, 'blue' for Bluetooth, 'usb ' / '1394' /
/// 'thun' by bus, 'hdmi' / 'dprt' for display outputs (by port or profile name), 'bltn' for sound cards on
/// the PCI or platform bus; 0 when nothing tells.
std::uint32_t transportCode(const PulseDeviceFacts& facts);

/// The process id a client states in its application.process.id property; absent unless a whole positive
/// number that fits a pid.
std::optional<std::int32_t> parseClientPid(std::string_view text);

/// A capture stream as the server's properties of a source output describe it: the pid and name it states
/// (application.process.id, application.name) and whether it is a level meter (our media.role, or a stream
/// opened only to measure peaks: `resampleMethod` "peaks", or PipeWire's "resample.peaks"); `running` unless
/// the stream is corked. Properties that are not text count as absent. Which device it records, and what its
/// client states, is left to the caller.
CaptureStream captureStreamOf(const pa_proplist* properties, bool running, std::string_view resampleMethod = {});

/// How long the audio system waits for a sound server.
struct AudioServerTiming {
    std::chrono::milliseconds connect{500}; ///< for a connection to be made
    std::chrono::milliseconds request{250}; ///< for one request to be answered
    std::chrono::milliseconds retry{3000};  ///< before a failed or dropped connection is tried again
    /// Each attempt that fails doubles the pause before the next, from `retry` up to this; a connection made
    /// or the server's socket appearing brings it back to `retry`.
    std::chrono::milliseconds retryLimit{60000};
};

/// The audio system over a PulseAudio server (PipeWire serves the same protocol). One connection, driven
/// by its own thread, made on first use and made again after it is lost. Every request waits for the
/// server at most `Timing::request` and a connection attempt at most `Timing::connect`; a request that
/// times out drops the connection, and no new attempt is made within `Timing::retry` of the last one, so an
/// absent or hung server costs callers little. While devices are watched, a lost connection is retried in
/// the background. Each failed attempt doubles the pause before the next (up to `Timing::retryLimit`); a
/// connection made, or the server's socket appearing (watched while there is no connection), makes the next
/// attempt come at once and the pauses short again.
class LinuxAudioSystem final : public AudioSystem {
public:
    using Timing = AudioServerTiming;

    /// `server`: a server address ("unix:/run/user/1000/pulse/native"); empty = the session's default
    /// (PULSE_SERVER, else the user's runtime folder).
    explicit LinuxAudioSystem(std::string server = {}, Timing timing = Timing());
    ~LinuxAudioSystem() override;

    LinuxAudioSystem(const LinuxAudioSystem&) = delete;
    LinuxAudioSystem& operator=(const LinuxAudioSystem&) = delete;

    bool isReachable() override;
    std::uint64_t serverInstance() override;
    std::vector<AudioDevice> devices(AudioScope scope) override;
    std::optional<AudioDevice> device(AudioScope scope, std::uint32_t id) override;
    std::optional<std::uint32_t> defaultDevice(AudioScope scope) override;
    bool setDefaultDevice(AudioScope scope, std::uint32_t id) override;
    std::vector<double> channelVolumes(AudioScope scope, std::uint32_t id) override;
    bool setVolume(AudioScope scope, std::uint32_t id, double fraction) override;
    std::optional<bool> isMuted(AudioScope scope, std::uint32_t id) override;
    bool setMuted(AudioScope scope, std::uint32_t id, bool muted) override;
    std::vector<CaptureStream> captureStreams() override;
    std::uint64_t watchDevices(ChangeHandler handler) override;
    void unwatchDevices(std::uint64_t token) override;
    std::vector<AudioClient> clients() override;
    std::vector<PlaybackStream> playbackStreams() override;
    std::optional<PlaybackStream> playbackStream(std::uint32_t id) override;
    bool setStreamGain(std::uint32_t stream, const std::vector<double>& base, float gain) override;
    bool setStreamChannels(std::uint32_t stream, const std::vector<double>& channels) override;
    bool setStreamMuted(std::uint32_t stream, bool muted) override;
    bool moveStream(std::uint32_t stream, std::uint32_t output) override;
    std::optional<StreamMemory> streamMemory(const std::string& key) override;
    bool setStreamMemory(const StreamMemory& memory) override;
    bool forgetStreamMemory(const std::string& key) override;
    std::uint64_t watchStreams(std::function<void()> handler) override;
    void unwatchStreams(std::uint64_t token) override;
    std::uint64_t openMeter(std::uint32_t stream) override;
    MeterLevels takeMeterLevels(std::uint64_t meter) override;
    void closeMeter(std::uint64_t meter) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace tavrix::platform
