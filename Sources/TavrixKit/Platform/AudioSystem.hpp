#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix::platform {

/// A four-character audio code ('bltn', 'usb '...) as one 32-bit number, first character in the high byte.
constexpr std::uint32_t fourCharCode(const char (&code)[5]) {
    return (std::uint32_t(std::uint8_t(code[0])) << 24) | (std::uint32_t(std::uint8_t(code[1])) << 16) |
           (std::uint32_t(std::uint8_t(code[2])) << 8) | std::uint32_t(std::uint8_t(code[3]));
}

/// Our own helper devices carry this prefix in their unique id; no device list shows them.
inline constexpr std::string_view ownDevicePrefix = "com.ferrowind.tavrix.";

/// The media role our own level meters give their capture streams, so they never count as microphone users.
inline constexpr std::string_view meterStreamRole = "com.ferrowind.tavrix.meter";

/// Which side of the audio system a device or a volume belongs to.
enum class AudioScope { output, input };

/// One audio device as the sound server describes it. Ids are unique within one scope only.
struct AudioDevice {
    std::uint32_t id = 0;
    std::optional<std::string> name; ///< shown name; absent when the server gives none
    std::optional<std::string> uid;  ///< stable unique id; absent when the server gives none
    std::uint32_t transport = 0;     ///< how it is attached, as a four-character transport code; 0 = unknown

    bool operator==(const AudioDevice&) const = default;
};

/// One client stream that captures audio.
struct CaptureStream {
    std::optional<std::int32_t> pid; ///< the process, as the stream states it, else as its client does
    bool running = false;            ///< capturing now (not paused)
    bool onMonitor = false;          ///< records what an output plays, not an input device
    bool isMeter = false;            ///< a level meter, no recording: ours (media role `meterStreamRole`) or any stream
                                     ///< opened only to measure peaks (a mixer's meters)
    std::optional<std::uint32_t> client; ///< the server's client that owns the stream
    /// The name the stream states ("application.name"), else its client's; empty when neither states one.
    std::string name{};

    /// What the stream is: the client's index is the server's bookkeeping and left out.
    bool operator==(const CaptureStream& other) const {
        return pid == other.pid && running == other.running && onMonitor == other.onMonitor && isMeter == other.isMeter;
    }
};

/// One client of the sound server (a program connected to it).
struct AudioClient {
    std::uint32_t id = 0;
    std::optional<std::int32_t> pid; ///< the process it states ("application.process.id")
    bool isOwn = false;              ///< our own connection
    std::string name{};              ///< the name it states ("application.name"); empty when none

    bool operator==(const AudioClient&) const = default;
};

/// One client stream that plays audio on an output.
struct PlaybackStream {
    std::uint32_t id = 0;
    std::optional<std::uint32_t> client; ///< absent for streams the server itself made
    std::uint32_t output = 0;            ///< the output device it plays on
    bool running = false;                ///< playing now (not corked)
    std::vector<double> channels;        ///< per-channel volume as a fraction of the normal volume
    bool muted = false;
    std::string restoreKey; ///< the name the server remembers its volume and output under; empty when none
    std::string name{};     ///< the name the stream states ("application.name"); empty when none

    bool operator==(const PlaybackStream&) const = default;
};

/// What the server remembers for a group of streams and gives their next stream.
struct StreamMemory {
    std::string key;
    std::optional<std::string> output; ///< unique id of the remembered output
    std::vector<double> channels;      ///< remembered volume per channel; empty when none
    std::optional<bool> muted;

    bool operator==(const StreamMemory&) const = default;
};

/// The peaks a level meter saw, linear (full scale = 1).
struct MeterLevels {
    float latest = 0; ///< of the most recent reading
    float recent = 0; ///< the largest since the previous take
    /// The smallest level above silence the meter can read: one step of the output's sample format (a 16-bit
    /// output's 1/32768). A quieter sound reads 0.
    float floor = 1.0f / 32768;
    /// The server ended the meter (its stream moved to another output, the output went, the connection
    /// dropped): it reads nothing more, and a new one must be opened.
    bool ended = false;
};

/// What changed among the devices: the list itself, the default output or the default input.
enum class AudioDeviceChange { deviceList, defaultOutput, defaultInput };

/// The machine's audio devices, their volumes and the streams that capture audio.
///
/// Every call may block on the sound server, each for a short fixed time at most. When the server cannot be
/// reached, reads answer empty or absent and writes report false. Safe to call from several threads.
class AudioSystem {
public:
    using ChangeHandler = std::function<void(AudioDeviceChange)>;

    virtual ~AudioSystem() = default;

    /// Whether the sound server answers now (connecting to it when needed).
    virtual bool isReachable() = 0;
    /// A number that names the running instance of the server: another after the server has started again,
    /// when every index it gave (streams, clients, devices) names something new. 0 when it is not known.
    virtual std::uint64_t serverInstance() { return 0; }

    /// Every device of one scope, in the server's order. Inputs do not include the monitors of outputs.
    virtual std::vector<AudioDevice> devices(AudioScope scope) = 0;
    virtual std::optional<AudioDevice> device(AudioScope scope, std::uint32_t id) = 0;

    /// The default device of a scope; absent when there is none (an output's monitor is no input) or it
    /// cannot be read.
    virtual std::optional<std::uint32_t> defaultDevice(AudioScope scope) = 0;
    virtual bool setDefaultDevice(AudioScope scope, std::uint32_t id) = 0;

    /// The volume of each channel as a fraction of the device's normal volume (above 1 when boosted);
    /// empty when it cannot be read.
    virtual std::vector<double> channelVolumes(AudioScope scope, std::uint32_t id) = 0;
    /// Sets every channel to `fraction` (0…1) of the normal volume.
    virtual bool setVolume(AudioScope scope, std::uint32_t id, double fraction) = 0;

    virtual std::optional<bool> isMuted(AudioScope scope, std::uint32_t id) = 0;
    virtual bool setMuted(AudioScope scope, std::uint32_t id, bool muted) = 0;

    /// Every client stream that captures audio, in the server's order.
    virtual std::vector<CaptureStream> captureStreams() = 0;

    /// Calls `handler` once per change of the device list (our own helper devices left out), of the default
    /// output and of the default input, and once when the server goes away or comes back. The handler runs on
    /// the audio system's own thread and must return quickly without calling back into the audio system.
    /// Returns a token for `unwatchDevices`.
    virtual std::uint64_t watchDevices(ChangeHandler handler) = 0;
    /// Stops a watch; once it returns, that handler is not running and is never called again.
    virtual void unwatchDevices(std::uint64_t token) = 0;

    // --- Clients and their streams -------------------------------------------------------------------------

    /// Every client of the server, in its order.
    virtual std::vector<AudioClient> clients() = 0;
    /// Every client stream that plays audio, in the server's order.
    virtual std::vector<PlaybackStream> playbackStreams() = 0;
    /// One playback stream; absent when it is gone or cannot be read.
    virtual std::optional<PlaybackStream> playbackStream(std::uint32_t id) = 0;
    /// Sets each channel of a stream to that channel of `base` (fractions of the normal volume) times `gain`
    /// (0…1, a fraction in the same scale), multiplied as the server multiplies volumes: a gain of 1 writes
    /// `base` unchanged, 0.5 halves each channel's percent as a mixer shows it.
    virtual bool setStreamGain(std::uint32_t stream, const std::vector<double>& base, float gain) = 0;
    /// Puts back a stream's own per-channel volume (fractions of the normal volume, as read).
    virtual bool setStreamChannels(std::uint32_t stream, const std::vector<double>& channels) = 0;
    virtual bool setStreamMuted(std::uint32_t stream, bool muted) = 0;
    /// Moves a stream to another output.
    virtual bool moveStream(std::uint32_t stream, std::uint32_t output) = 0;

    /// What the server remembers under `key`; absent when it remembers nothing or cannot be asked.
    virtual std::optional<StreamMemory> streamMemory(const std::string& key) = 0;
    /// Replaces what the server remembers under `memory.key`.
    virtual bool setStreamMemory(const StreamMemory& memory) = 0;
    /// Forgets what the server remembers under `key`.
    virtual bool forgetStreamMemory(const std::string& key) = 0;

    /// Calls `handler` when a client or a stream appears, changes or goes, except for our own connection's
    /// streams; on the audio system's thread, which it must not call back into. Returns a token.
    virtual std::uint64_t watchStreams(std::function<void()> handler) = 0;
    virtual void unwatchStreams(std::uint64_t token) = 0;

    /// Starts a level meter on a playback stream: a capture of what the stream plays after its volume, tagged
    /// with `meterStreamRole`. Returns a token, 0 when it cannot be made.
    virtual std::uint64_t openMeter(std::uint32_t stream) = 0;
    /// Its levels; `recent` is reset by the read. Zero for an unknown token, which reads as `ended`.
    virtual MeterLevels takeMeterLevels(std::uint64_t meter) = 0;
    virtual void closeMeter(std::uint64_t meter) = 0;
};

/// The audio system of the running session (the Linux backend over the user's sound server).
AudioSystem& systemAudioSystem();

/// The short name of a running process (its command name); empty when the process is gone.
std::string processName(std::int32_t pid);

/// When a live process of this user started (a value fixed for its life, another for a reused pid); absent
/// when the process is gone or belongs to another user.
std::optional<std::uint64_t> userProcessStart(std::int32_t pid);

} // namespace tavrix::platform
