/*
 * Offers blocking calls for devices, volumes, streams, stream memory and level meters on top of
 * libpulse's asynchronous protocol, spoken by PulseAudio or PipeWire. A request enters through
 * `talk`, which takes the caller's turn, the loop's lock and a connection; the reply arrives on
 * the loop thread and fills a request struct on the caller's stack while the caller sleeps in
 * `await`. Changes travel the other way, from server events through `onEvent` to the watchers. One
 * `Impl` owns the connection, its retry timer and socket watch, the watchers and the meters.
 */
#include "TavrixKit/Platform/Linux/LinuxAudioSystem.hpp"

#include "TavrixKit/Platform/Linux/LinuxText.hpp"
#include "TavrixKit/Support/UTF8.hpp"

#include <pulse/ext-stream-restore.h>
#include <pulse/pulseaudio.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <type_traits>

namespace tavrix::platform {

namespace {

using SteadyClock = std::chrono::steady_clock;

// A null string reads as empty, so callers can compare and search without null checks. The view
// borrows libpulse's memory, which in a callback lasts until the callback returns: whatever is
// kept must be copied into a std::string first.
std::string_view text(const char* s) {
    return s ? std::string_view(s) : std::string_view();
}

// A null list, a missing key and a value that is not text all read as empty, since
// pa_proplist_gets gives null for the last two.
std::string_view property(const pa_proplist* list, const char* key) {
    return list ? text(pa_proplist_gets(list, key)) : std::string_view();
}

// Keeps this program's own devices out of `listedSinks` and `listedSources`, so neither their
// arrival nor their removal is announced to the watchers.
bool isOwnDevice(const char* name) {
    return text(name).starts_with(ownDevicePrefix);
}

// The lambda takes unsigned char because std::tolower is undefined for negative values, which
// bytes above 127 would be where char is signed.
std::string lowercased(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

/// The name module-stream-restore files a playback stream's volume and output under.
std::string restoreKey(const pa_proplist* list) {
    // The id the module itself wrote on the stream wins over one worked out here: it is the key
    // the entry is really filed under, even if the stream's properties have changed since.
    if (auto cached = property(list, "module-stream-restore.id"); !cached.empty()) return std::string(cached);
    // The order is the module's own, and the first property that is not empty decides. A stream
    // with no role and no application id but the application name "Player" gets
    // "sink-input-by-application-name:Player", whatever its media name is.
    static constexpr std::pair<const char*, const char*> groups[] = {
        {PA_PROP_MEDIA_ROLE, "sink-input-by-media-role:"},
        {PA_PROP_APPLICATION_ID, "sink-input-by-application-id:"},
        {PA_PROP_APPLICATION_NAME, "sink-input-by-application-name:"},
        {PA_PROP_MEDIA_NAME, "sink-input-by-media-name:"}};
    for (auto [key, prefix] : groups)
        if (auto value = property(list, key); !value.empty()) return prefix + std::string(value);
    // A stream without any of these has no key. `streamMemory`, `setStreamMemory` and
    // `forgetStreamMemory` refuse an empty key.
    return {};
}

/// The property and value that name a stream group of `restoreKey`, for the groups a stream can be made for.
std::optional<std::pair<const char*, std::string>> groupProperty(std::string_view key) {
    // Media names are left out, so a key of that kind gives nothing and `teachPipeWire` refuses
    // it.
    static constexpr std::pair<const char*, std::string_view> groups[] = {
        {PA_PROP_MEDIA_ROLE, "sink-input-by-media-role:"},
        {PA_PROP_APPLICATION_ID, "sink-input-by-application-id:"},
        {PA_PROP_APPLICATION_NAME, "sink-input-by-application-name:"}};
    // The value must not be empty: "sink-input-by-media-role:music" gives the role property with
    // "music", while the bare prefix matches no group.
    for (auto [property, prefix] : groups)
        if (key.starts_with(prefix) && key.size() > prefix.size())
            return std::pair<const char*, std::string>(property, std::string(key.substr(prefix.size())));
    return std::nullopt;
}

// One number per channel, where 1.0 is PA_VOLUME_NORM (65536): a channel at 32768 becomes 0.5, and
// an amplified one comes out above 1. An invalid volume, such as one with no channels, gives an
// empty list.
std::vector<double> fractions(const pa_cvolume& volume) {
    std::vector<double> out;
    if (!pa_cvolume_valid(&volume)) return out;
    for (std::uint8_t c = 0; c < volume.channels; ++c)
        out.push_back(double(volume.values[c]) / double(PA_VOLUME_NORM));
    return out;
}

// The reverse of `fractions`: 0.5 becomes 32768. Refuses an empty list, more channels than
// libpulse can hold, and a value that is not finite.
bool toCVolume(const std::vector<double>& channels, pa_cvolume& volume) {
    if (channels.empty() || channels.size() > PA_CHANNELS_MAX) return false;
    pa_cvolume_init(&volume);
    volume.channels = std::uint8_t(channels.size());
    for (std::size_t c = 0; c < channels.size(); ++c) {
        if (!std::isfinite(channels[c])) return false;
        // Amplification is allowed up to four times the normal volume, 262144; higher values are
        // cut to that and negative ones to 0. Clamping before the conversion keeps the number
        // inside pa_volume_t's range.
        volume.values[c] = pa_volume_t(std::lround(std::clamp(channels[c], 0.0, 4.0) * double(PA_VOLUME_NORM)));
    }
    return true;
}

/// What we keep of a sink or a source.
struct DeviceInfo {
    AudioDevice device;
    std::string name; ///< the server's name of the device (our unique id)
    std::vector<double> channels;
    // Stays 0 when the server's volume is not valid; `setVolume` then refuses the device, as it
    // could not build a volume for it.
    std::uint8_t channelCount = 0;
    bool muted = false;
    // The source is a sink's monitor, so it carries what an output plays and is no real input.
    // Stays false for sinks.
    bool monitor = false;
};

// Serves sinks and sources alike, because libpulse gives both structs the same names for the
// fields used here. Everything kept is copied, since `info` is gone when the callback returns.
template <class Info> DeviceInfo describe(const Info& info) {
    DeviceInfo d;
    d.device.id = info.index;
    if (!text(info.description).empty()) d.device.name = cleanName(text(info.description));
    d.name = std::string(text(info.name));
    if (!d.name.empty()) d.device.uid = d.name;

    PulseDeviceFacts facts;
    facts.driver = text(info.driver);
    facts.deviceClass = property(info.proplist, PA_PROP_DEVICE_CLASS);
    facts.bus = property(info.proplist, PA_PROP_DEVICE_BUS);
    facts.busPath = property(info.proplist, PA_PROP_DEVICE_BUS_PATH);
    facts.api = property(info.proplist, PA_PROP_DEVICE_API);
    facts.profile = property(info.proplist, PA_PROP_DEVICE_PROFILE_NAME);
    facts.factory = property(info.proplist, "factory.name");
    facts.nodeVirtual = property(info.proplist, "node.virtual");
    // A device without ports has a null active port; the fact then stays at its default.
    if (info.active_port) facts.activePort = text(info.active_port->name);
    d.device.transport = transportCode(facts);

    if (pa_cvolume_valid(&info.volume)) {
        d.channelCount = info.volume.channels;
        for (std::uint8_t c = 0; c < info.volume.channels; ++c)
            d.channels.push_back(double(info.volume.values[c]) / double(PA_VOLUME_NORM));
    }
    d.muted = info.mute != 0;
    // Has to be decided at compile time: pa_sink_info has no `monitor_of_sink`, so a plain `if`
    // would not compile for sinks.
    if constexpr (std::is_same_v<Info, pa_source_info>) d.monitor = info.monitor_of_sink != PA_INVALID_INDEX;
    return d;
}

/// The socket of a local server: the address's path ("unix:/path"), else the client library's own choice
/// (PULSE_SERVER, the runtime folder's "pulse/native"); empty when that is no single local socket.
std::filesystem::path localSocket(const std::string& server) {
    // The result is used for watching, not for connecting: an empty path means that a missing
    // server is found by the retry timer alone.
    std::string address = server;
    if (address.empty())
        if (const char* chosen = std::getenv("PULSE_SERVER")) address = chosen;
    if (!address.empty()) {
        // Blanks mean a list of servers, and any other prefix is not a local socket.
        // "unix:/run/user/1000/pulse/native" gives "/run/user/1000/pulse/native", whereas a TCP
        // address gives an empty path.
        if (!address.starts_with("unix:") || address.find_first_of(" \t") != std::string::npos) return {};
        std::filesystem::path path = address.substr(5);
        // A relative path would depend on the folder the process happens to run in, so it is not
        // watched.
        return path.is_absolute() ? path : std::filesystem::path();
    }
    // This folder holds "native" directly, while the general runtime folder below has it in a
    // "pulse" subfolder. It is looked at first, as it is the more specific setting.
    if (const char* runtime = std::getenv("PULSE_RUNTIME_PATH"); runtime && *runtime == '/')
        return std::filesystem::path(runtime) / "native";
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/')
        return std::filesystem::path(runtime) / "pulse" / "native";
    return {};
}

/// The smallest level above silence an output's samples can carry: one step of its sample format. A float
/// output is taken at a 24-bit step, the precision of a float near full scale.
float meterFloor(pa_sample_format_t format) {
    switch (format) {
    case PA_SAMPLE_U8:
        return 1.0f / 128;
    case PA_SAMPLE_ALAW:
    case PA_SAMPLE_ULAW:
        return 1.0f / 4096;
    case PA_SAMPLE_S24LE:
    case PA_SAMPLE_S24BE:
    case PA_SAMPLE_S24_32LE:
    case PA_SAMPLE_S24_32BE:
    // 32-bit integer outputs share the 24-bit step, 1/2^23 or about 1.2e-7, so they are not given
    // a finer floor than 24-bit ones.
    case PA_SAMPLE_S32LE:
    case PA_SAMPLE_S32BE:
        return 1.0f / 8388608;
    case PA_SAMPLE_FLOAT32LE:
    case PA_SAMPLE_FLOAT32BE:
        return 1.0f / 16777216;
    // Takes in the 16-bit formats and any format not named above. The value is the same as the one
    // a `Meter` starts with.
    default:
        return 1.0f / 32768;
    }
}

} // namespace

// Sorts a device by the first rule that matches, so the order of the tests is part of the result:
// network outputs, then software devices, then the bus, then the display connectors, and built-in
// hardware last. A device that fits no rule gives 0.
std::uint32_t transportCode(const PulseDeviceFacts& f) {
    auto driverIs = [&](std::string_view module) { return f.driver.starts_with(module); };

    if (driverIs("module-raop") || f.api == "raop") return fourCharCode("airp");

    // These are prefixes. An entry ending in "-" covers a family, so "module-remap-" matches the
    // drivers of remapped sinks and sources, and a file ending after the module's name does no
    // harm.
    static constexpr std::string_view softwareModules[] = {
        "module-null-sink", "module-null-source", "module-remap-",      "module-combine-sink",
        "module-virtual-",  "module-ladspa-sink", "module-echo-cancel", "module-equalizer-sink",
        "module-loopback",  "module-filter-",     "module-pipe-",       "module-virtual-surround-sink"};
    bool software = f.deviceClass == "abstract" || f.deviceClass == "filter" || f.nodeVirtual == "true" ||
                    f.factory.find("null-audio-sink") != std::string_view::npos;
    for (auto module : softwareModules)
        software = software || driverIs(module);
    // Decided before the bus, so a filter or remapped device that also reports the bus of the
    // hardware behind it still counts as virtual.
    if (software) return fourCharCode("virt");

    if (f.bus == "bluetooth" || f.api.starts_with("bluez")) return fourCharCode("blue");
    // Must come before the built-in test: a USB card's path usually begins with its host
    // controller, as in "pci-0000:00:14.0-usb-0:2:1.0", and would match "pci-" too.
    if (f.bus == "usb" || f.busPath.find("-usb-") != std::string_view::npos) return fourCharCode("usb ");
    if (f.bus == "firewire") return fourCharCode("1394");
    if (f.bus == "thunderbolt") return fourCharCode("thun");

    // Display outputs normally sit on the PCI bus, so they have to be told apart before the
    // built-in test takes them. The active port is asked before the profile: a port named
    // "hdmi-output-0" settles it whatever the profile says.
    for (auto name : {f.activePort, f.profile}) {
        auto lower = lowercased(name);
        if (lower.find("hdmi") != std::string::npos) return fourCharCode("hdmi");
        if (lower.find("displayport") != std::string::npos) return fourCharCode("dprt");
    }

    if (f.bus == "pci" || f.bus == "platform" || f.bus == "isa" || f.busPath.starts_with("pci-") ||
        f.busPath.starts_with("platform-"))
        return fourCharCode("bltn");
    return 0;
}

// The text comes from the client's own properties, so it may be missing or nonsense. Zero and
// negative numbers are refused as well, because they name no single process.
std::optional<std::int32_t> parseClientPid(std::string_view s) {
    auto pid = linux_text::parseNumber<std::int32_t>(s);
    if (!pid || *pid <= 0) return std::nullopt;
    return pid;
}

// Fills what the stream's own properties tell. The client's index is added by `onStream`;
// `onMonitor`, and a process or name missing here, are added by `captureStreams`.
CaptureStream captureStreamOf(const pa_proplist* properties, bool running, std::string_view resampleMethod) {
    CaptureStream s;
    s.pid = parseClientPid(property(properties, PA_PROP_APPLICATION_PROCESS_ID));
    s.running = running;
    // A stream opened only to measure peaks is a level meter, not a recording: PulseAudio resamples it by
    // "peaks"; PipeWire marks it "resample.peaks" (and "stream.monitor").
    s.isMeter = property(properties, PA_PROP_MEDIA_ROLE) == meterStreamRole || resampleMethod == "peaks" ||
                property(properties, "resample.peaks") == "true" || property(properties, "stream.monitor") == "true";
    s.name = std::string(property(properties, PA_PROP_APPLICATION_NAME));
    return s;
}

// ---------------------------------------------------------------------------------------------------------------
// The connection. Every member below is guarded by the loop's lock; the loop thread holds it while it runs our
// callbacks. A caller takes `callMutex` for its whole conversation, so one caller talks to the server at a time,
// and waits on `wake` (which releases the loop's lock) for each reply, at most the request time.

struct LinuxAudioSystem::Impl {
    // Gives the loop's lock the lock() and unlock() that std::unique_lock and
    // std::condition_variable_any need. libpulse forbids taking this lock on the loop thread,
    // which already holds it while it runs callbacks.
    struct LoopLock {
        pa_threaded_mainloop* loop = nullptr;
        void lock() { pa_threaded_mainloop_lock(loop); }
        void unlock() { pa_threaded_mainloop_unlock(loop); }
    };
    using Lock = std::unique_lock<LoopLock>;

    std::string server;
    Timing timing;
    pa_threaded_mainloop* loop = nullptr;
    LoopLock loopLock;
    // The `_any` kind, because it must release the loop's lock and not a std::mutex. All waiters
    // share it, so a wake-up proves nothing and each of them checks its own condition again.
    std::condition_variable_any wake;
    // Taken before the loop's lock, in every method that takes both. The opposite order in one
    // place could leave two callers waiting for each other.
    std::mutex callMutex;

    pa_context* context = nullptr;
    // Goes false as soon as the connection fails, while `context` may still point to the dead one
    // until it is dropped. A request therefore needs both to hold.
    bool ready = false;
    // When the latest attempt began: the base of its time-out and of the pause that follows it.
    // Empty means that the next attempt may start at once.
    std::optional<SteadyClock::time_point> attemptStart;
    int attempts = 0; ///< connection attempts since the last connection was made

    /// The server's socket, when it is a local one we can name; watched for the server (re)appearing while
    /// there is no connection.
    std::filesystem::path socketPath;
    int socketWatch = -1;
    pa_io_event* socketEvent = nullptr;

    std::map<std::uint64_t, ChangeHandler> watchers;
    // Shared by device and stream watchers. Starts at 1, so that 0 can tell the caller that there
    // is no loop and nothing was registered.
    std::uint64_t nextToken = 1;
    bool subscribed = false;
    bool noticeWhenReady = false; ///< watchers saw the server missing: tell them when it is back
    // The devices known to the watchers, without our own devices and the monitors. A removed
    // device can no longer be asked about, so these sets alone decide whether its removal is worth
    // a notice.
    std::set<std::uint32_t> listedSinks, listedSources;
    std::string defaultSink, defaultSource;
    // Set while a retry is due; at most one timer exists at a time.
    pa_time_event* retryTimer = nullptr;

    // Reset in `dropContext`, since the next connection may reach a server of the other kind.
    std::optional<bool> onPipeWire;             ///< the connected server is PipeWire's; asked once per connection
    std::map<std::string, StreamMemory> taught; ///< what stand-ins gave PipeWire's memory to remember

    std::map<std::uint64_t, std::function<void()>> streamWatchers;
    std::set<std::uint32_t> ownStreams; ///< our meters' capture streams, whose events are ours

    /// One level meter: a peak-detecting capture of one playback stream. Levels are written on the loop
    /// thread and read by callers.
    struct Meter {
        Impl* impl = nullptr;
        pa_stream* stream = nullptr;
        std::uint32_t index = PA_INVALID_INDEX;
        // The last level read, 0 again once the meter's stream has ended.
        std::atomic<float> latest{0};
        // The highest level since `takeMeterLevels` last asked, so a short peak between two calls
        // is not missed.
        std::atomic<float> recent{0};
        std::atomic<bool> ended{false}; ///< the server ended its stream, or the connection went
        float floor = 1.0f / 32768;     ///< one step of the output's sample format
    };
    std::map<std::uint64_t, std::unique_ptr<Meter>> meters;
    std::uint64_t nextMeter = 1;

    bool anyWatchers() const { return !watchers.empty() || !streamWatchers.empty(); }

    pa_mainloop_api* api() const { return pa_threaded_mainloop_get_api(loop); }

    // --- Connecting --------------------------------------------------------------------------------------

    /// The pause after the latest attempt before the next: `retry`, doubled for each further attempt that
    /// failed since the last connection, at most `retryLimit`.
    std::chrono::milliseconds pause() const {
        // With a `retry` of 2 s and a limit of 30 s, attempts 1 to 5 are followed by 2, 4, 8, 16
        // and 30 s: the fifth reaches 32 and is cut. The loop stops at the limit, so a long outage
        // cannot overflow the number. A limit below `retry` counts as `retry`.
        auto limit = std::max(timing.retryLimit, timing.retry);
        auto pause = timing.retry;
        for (int i = 1; i < attempts && pause < limit; ++i)
            pause *= 2;
        return std::min(pause, limit);
    }

    // Called with the loop's lock held, which it gives up while waiting. Either finds the
    // connection ready, joins an attempt under way, or starts one.
    bool connect(Lock& lock) {
        if (!loop) return false;
        if (context && ready) return true;
        bool inProgress = context && PA_CONTEXT_IS_GOOD(pa_context_get_state(context));
        if (!inProgress) {
            // Within the pause after an attempt a caller fails at once. Otherwise each call made
            // while the server is missing or silent could block for the whole connect time.
            if (attemptStart && SteadyClock::now() - *attemptStart < pause()) return false;
            startConnect();
            if (!context) return false;
        }
        // Counted from the start of the attempt, so a caller that joins one begun by the retry
        // timer waits just for what is left of it.
        auto deadline = *attemptStart + timing.connect;
        // `context` is read afresh on each pass: while the wait has released the lock, the loop
        // thread may have replaced it in `onRetry` or `onSocketChange`.
        while (context && !ready && PA_CONTEXT_IS_GOOD(pa_context_get_state(context))) {
            if (wake.wait_until(lock, deadline) == std::cv_status::timeout) break;
        }
        if (ready) return true;
        // A failed or overdue attempt is given up entirely, so it cannot become ready later behind
        // the back of a caller who was told false.
        dropContext();
        scheduleRetry();
        return false;
    }

    // Starts an attempt and returns at once; `onState` hears how it ends. Afterwards `context` is
    // null if the attempt could not even be started.
    void startConnect() {
        dropContext();
        // Stamped and counted before anything can fail, so an attempt that fails at once is
        // followed by a pause like any other.
        attemptStart = SteadyClock::now();
        ++attempts;
        pa_proplist* props = pa_proplist_new();
        pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "Tavrix");
        pa_proplist_sets(props, PA_PROP_APPLICATION_ID, "com.ferrowind.tavrix");
        context = pa_context_new_with_proplist(api(), "Tavrix", props);
        pa_proplist_free(props);
        if (!context) return;
        pa_context_set_state_callback(context, &Impl::onState, this);
        // NOAUTOSPAWN keeps the client library from launching a sound server of its own. An empty
        // server name is passed as null, which lets the library choose the server.
        if (pa_context_connect(context, server.empty() ? nullptr : server.c_str(), PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            dropContext();
    }

    // The one place that releases the connection; harmless when there is none. It may run
    // watchers' handlers through `serverLost`, so it comes to that last, when all the fields
    // already describe a lost connection.
    void dropContext() {
        if (!context) return;
        // The streams hang on this context, so they are let go while it still exists.
        for (auto& [token, meter] : meters)
            dropMeterStream(*meter);
        // Callbacks are taken off before the disconnect, which would otherwise report the
        // terminated state to `onState` and schedule a retry from inside this method.
        pa_context_set_state_callback(context, nullptr, nullptr);
        pa_context_set_subscribe_callback(context, nullptr, nullptr);
        pa_context_disconnect(context); // cancels every pending request: their callbacks never run
        pa_context_unref(context);
        context = nullptr;
        onPipeWire.reset();
        bool wasReady = ready;
        ready = false;
        subscribed = false;
        // When `onState` has already seen the loss, `ready` was false before, and the watchers are
        // not told a second time.
        if (wasReady) serverLost();
    }

    /// A meter's stream belongs to the connection: when that goes, the meter reads nothing from then on.
    void dropMeterStream(Meter& meter) {
        // Makes a second call harmless, as when `closeMeter` follows a lost connection.
        if (!meter.stream) return;
        // The callbacks hold a bare pointer to the meter, which `closeMeter` destroys right after
        // this, so they have to go first.
        pa_stream_set_read_callback(meter.stream, nullptr, nullptr);
        pa_stream_set_state_callback(meter.stream, nullptr, nullptr);
        pa_stream_disconnect(meter.stream);
        pa_stream_unref(meter.stream);
        meter.stream = nullptr;
        if (meter.index != PA_INVALID_INDEX) ownStreams.erase(meter.index);
        meter.latest.store(0);
        // The meter itself stays in `meters` until `closeMeter`, so its owner can still read that
        // it has ended.
        meter.ended.store(true);
    }

    // Tells the watchers that the devices and streams are gone, and notes that they must hear
    // again when the server is back. Handlers that ask for the devices meanwhile get empty
    // answers.
    void serverLost() {
        if (!anyWatchers()) return;
        noticeWhenReady = true;
        emit(AudioDeviceChange::deviceList);
        emitStreams();
    }

    // Runs on the loop thread, with its lock held, at each change of the connection's state.
    static void onState(pa_context* c, void* data) {
        auto* self = static_cast<Impl*>(data);
        switch (pa_context_get_state(c)) {
        case PA_CONTEXT_READY:
            self->ready = true;
            self->attempts = 0;
            self->unwatchSocket();
            // Subscribing belongs here and not just in the callers, because a connection made by
            // the retry timer or the socket watch has no caller waiting for it.
            if (self->anyWatchers()) {
                self->subscribe();
                if (self->noticeWhenReady) {
                    self->noticeWhenReady = false;
                    self->emit(AudioDeviceChange::deviceList);
                    self->emitStreams();
                }
            }
            break;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            // Only the flags change here; the dead context is released by the next `dropContext`,
            // which `startConnect` begins with. A connection that was never ready was never
            // announced, so its failure is not reported as a loss.
            if (self->ready) {
                self->ready = false;
                self->subscribed = false;
                self->serverLost();
            }
            self->scheduleRetry();
            break;
        default:
            break;
        }
        // Wakes callers in `connect`, `await` and `waitUntil`, so a failure ends their wait early
        // and not at the time-out.
        self->wake.notify_all();
    }

    /// After a failed or dropped connection: watches the server's socket, and while devices are watched tries
    /// again after the pause.
    void scheduleRetry() {
        // May be called any number of times: the socket watch and the timer are each set up once.
        // Without watchers there is no timer, and the next caller's `connect` makes the attempt.
        if (!loop) return;
        watchSocket();
        if (!anyWatchers() || retryTimer) return;
        timeval when{};
        pa_gettimeofday(&when);
        pa_timeval_add(&when, pa_usec_t(std::chrono::duration_cast<std::chrono::microseconds>(pause()).count()));
        retryTimer = api()->time_new(api(), &when, &Impl::onRetry, this);
    }

    void cancelRetry() {
        // Also called first thing in `onRetry`: a time event that has fired still exists, and
        // while `retryTimer` is set `scheduleRetry` would not arm a new one.
        if (!retryTimer) return;
        api()->time_free(retryTimer);
        retryTimer = nullptr;
    }

    static void onRetry(pa_mainloop_api*, pa_time_event*, const timeval*, void* data) {
        auto* self = static_cast<Impl*>(data);
        self->cancelRetry();
        if (!self->anyWatchers() || (self->context && self->ready)) return;
        // An attempt still under way is a server that is there but silent (stopped, overloaded), not a missing
        // one: it is tried again at the first pace, so it is back soon after it wakes.
        if (self->context && PA_CONTEXT_IS_GOOD(pa_context_get_state(self->context))) self->attempts = 0;
        self->startConnect(); // replaces a failed attempt, or one that hangs
        // Armed although an attempt has just begun. If that one hangs, the next call replaces it;
        // if it succeeds, the next call finds the connection ready and does nothing.
        self->scheduleRetry();
    }

    /// Watches the socket's folder for the socket to be made (and the folder above, for the folder to be made)
    /// so that a server starting is found at once however long the pause has grown. A server named otherwise
    /// (a TCP address, a list) is only retried.
    void watchSocket() {
        // A watch that is already open is kept. Non-blocking reads are needed because
        // `onSocketChange` reads until nothing is left, on the loop thread, which must not stall.
        if (socketWatch >= 0 || socketPath.empty()) return;
        socketWatch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (socketWatch < 0) return;
        const auto folder = socketPath.parent_path();
        // For "/run/user/1000/pulse/native" this watches "pulse" for "native", and the next step
        // watches "/run/user/1000" for "pulse". If "pulse" does not exist yet this one fails, and
        // the watch above is enough to go on.
        bool watching = ::inotify_add_watch(socketWatch, folder.c_str(), IN_CREATE | IN_MOVED_TO) >= 0;
        if (folder.has_parent_path() && folder.parent_path() != folder)
            watching = ::inotify_add_watch(socketWatch, folder.parent_path().c_str(), IN_CREATE | IN_MOVED_TO) >= 0 ||
                       watching;
        if (watching) socketEvent = api()->io_new(api(), socketWatch, PA_IO_EVENT_INPUT, &Impl::onSocketChange, this);
        if (!socketEvent) {
            ::close(socketWatch);
            socketWatch = -1;
            socketPath.clear(); // nothing to watch there: retrying alone
        }
    }

    // The loop's event goes before the descriptor is closed, so the loop does not poll a closed
    // number or one that has been reused.
    void unwatchSocket() {
        if (socketEvent) api()->io_free(socketEvent);
        socketEvent = nullptr;
        if (socketWatch >= 0) ::close(socketWatch);
        socketWatch = -1;
    }

    // Reads all waiting notices before acting, so several of them lead to one connection attempt.
    static void onSocketChange(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* data) {
        auto* self = static_cast<Impl*>(data);
        const auto socketName = self->socketPath.filename().string();
        const auto folder = self->socketPath.parent_path();
        const auto folderName = folder.filename().string();
        bool appeared = false;
        // Aligned because the bytes are read in place as inotify_event structs.
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0) break;
            // Records differ in length: each is a header followed by `len` bytes of padded name,
            // and the step at the end of the loop must count both to land on the next header.
            for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                const std::string_view name = event->len ? std::string_view(event->name) : std::string_view();
                if (name == socketName)
                    appeared = true;
                else if (!name.empty() && name == folderName)
                    ::inotify_add_watch(fd, folder.c_str(), IN_CREATE | IN_MOVED_TO);
                // With a 16-byte header and a padded name of 16 bytes, the next record begins 32
                // bytes further on.
                at += ssize_t(sizeof(inotify_event)) + event->len;
            }
        }
        if (!appeared || (self->context && self->ready)) return;
        // A new server: the next attempt is due now, and the pauses start short again.
        self->attempts = 0;
        self->attemptStart.reset();
        // With no watchers no attempt is made here. As the start time has been cleared, the next
        // caller's `connect` tries at once and skips the pause.
        if (!self->anyWatchers()) return;
        // The old timer may be set for a long pause, so it is replaced: the new attempt counts as
        // the first and is followed by the shortest pause.
        self->cancelRetry();
        self->startConnect();
        self->scheduleRetry();
    }

    // --- Watching ----------------------------------------------------------------------------------------

    void emit(AudioDeviceChange change) {
        // Handlers run under the loop's lock, on the loop thread or on the thread of a caller that
        // is dropping the connection. A handler must therefore not wait for a reply from the
        // server, which the loop thread could not deliver meanwhile. The tokens are copied first
        // because a handler may change `watchers`, which would break a loop running over it.
        std::vector<std::uint64_t> tokens;
        for (const auto& entry : watchers)
            tokens.push_back(entry.first);
        for (auto token : tokens) {
            auto it = watchers.find(token); // a handler may have stopped another one
            if (it != watchers.end()) it->second(change);
        }
    }

    void emitStreams() {
        // Works on a copy of the tokens for the same reason as `emit`.
        std::vector<std::uint64_t> tokens;
        for (const auto& entry : streamWatchers)
            tokens.push_back(entry.first);
        for (auto token : tokens) {
            auto it = streamWatchers.find(token);
            if (it != streamWatchers.end()) it->second();
        }
    }

    // For requests nobody waits for: giving up our reference does not cancel the operation, so its
    // callback still runs. Null, from a request that could not be sent, is accepted.
    static void release(pa_operation* op) {
        if (op) pa_operation_unref(op);
    }

    // Needs a ready connection. The event subscription is sent before the lists are asked for, so
    // a device that appears in between is caught by one or the other.
    void subscribe() {
        // Indexes belong to one run of the server; those kept from an earlier connection could
        // match other devices now.
        listedSinks.clear();
        listedSources.clear();
        defaultSink.clear();
        defaultSource.clear();
        pa_context_set_subscribe_callback(context, &Impl::onEvent, this);
        release(pa_context_subscribe(context, subscriptionMask(), nullptr, nullptr));
        // What is there now, so that later removals and default changes can be told apart.
        release(pa_context_get_sink_info_list(context, &Impl::onSinkKnown<false>, this));
        release(pa_context_get_source_info_list(context, &Impl::onSourceKnown<false>, this));
        // The `<false>` callbacks record what is there without telling the watchers, who would
        // otherwise hear of each existing device as new.
        release(pa_context_get_server_info(context, &Impl::onServerKnown<false>, this));
        subscribed = true;
    }

    // Each kind of watcher adds its own events, so with device watchers alone the server does not
    // send the frequent stream and client events.
    pa_subscription_mask_t subscriptionMask() const {
        unsigned mask = PA_SUBSCRIPTION_MASK_NULL;
        if (!watchers.empty())
            mask |= PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SERVER;
        if (!streamWatchers.empty())
            mask |= PA_SUBSCRIPTION_MASK_SINK_INPUT | PA_SUBSCRIPTION_MASK_SOURCE_OUTPUT | PA_SUBSCRIPTION_MASK_CLIENT;
        return pa_subscription_mask_t(mask);
    }

    /// Subscribes, re-subscribes with another mask, or unsubscribes, as the watchers now need.
    void resubscribe() {
        if (!anyWatchers()) {
            unsubscribe();
            return;
        }
        // Nothing to do yet: `onState` subscribes with the current mask when the connection is
        // made.
        if (!context || !ready) return;
        // On a connection already subscribed a new mask simply replaces the old one, and the lists
        // of known devices stay valid.
        if (!subscribed)
            subscribe();
        else
            release(pa_context_subscribe(context, subscriptionMask(), nullptr, nullptr));
    }

    void unsubscribe() {
        // The callback goes first, so events already on their way are no longer handled.
        if (context && ready && subscribed) {
            pa_context_set_subscribe_callback(context, nullptr, nullptr);
            release(pa_context_subscribe(context, PA_SUBSCRIPTION_MASK_NULL, nullptr, nullptr));
        }
        subscribed = false;
    }

    // libpulse calls this once per sink with `eol` 0 and once more at the end, or with a negative
    // `eol` on an error. Asked for by index after a "new" event, it gets the one sink, and
    // `notify` then tells the watchers.
    template <bool notify> static void onSinkKnown(pa_context*, const pa_sink_info* info, int eol, void* data) {
        auto* self = static_cast<Impl*>(data);
        if (eol != 0 || !info || isOwnDevice(info->name)) return;
        self->listedSinks.insert(info->index);
        if (notify) self->emit(AudioDeviceChange::deviceList);
    }

    template <bool notify> static void onSourceKnown(pa_context*, const pa_source_info* info, int eol, void* data) {
        auto* self = static_cast<Impl*>(data);
        // A sink's monitor comes and goes with the sink, whose own event is already reported;
        // counting both would announce one device twice.
        if (eol != 0 || !info || isOwnDevice(info->name) || info->monitor_of_sink != PA_INVALID_INDEX) return;
        self->listedSources.insert(info->index);
        if (notify) self->emit(AudioDeviceChange::deviceList);
    }

    // A server change event does not say what changed, so the default names are compared with the
    // last ones. The new names are stored before any handler runs, and a repeated event with the
    // same names stays silent.
    template <bool notify> static void onServerKnown(pa_context*, const pa_server_info* info, void* data) {
        auto* self = static_cast<Impl*>(data);
        if (!info) return;
        std::string sink(text(info->default_sink_name)), source(text(info->default_source_name));
        bool sinkChanged = sink != self->defaultSink, sourceChanged = source != self->defaultSource;
        self->defaultSink = std::move(sink);
        self->defaultSource = std::move(source);
        if (notify && sinkChanged) self->emit(AudioDeviceChange::defaultOutput);
        if (notify && sourceChanged) self->emit(AudioDeviceChange::defaultInput);
    }

    static void onEvent(pa_context* c, pa_subscription_event_type_t event, std::uint32_t index, void* data) {
        auto* self = static_cast<Impl*>(data);
        // The event is one number holding both the kind of object and what happened to it, so each
        // part is masked out.
        auto facility = event & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        auto type = event & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
        if (facility == PA_SUBSCRIPTION_EVENT_SINK) {
            // A new sink is looked up before it is announced, to leave out our own devices; for a
            // removal, `erase` returns 1 just for a sink that was announced.
            if (type == PA_SUBSCRIPTION_EVENT_NEW)
                release(pa_context_get_sink_info_by_index(c, index, &Impl::onSinkKnown<true>, self));
            else if (type == PA_SUBSCRIPTION_EVENT_REMOVE && self->listedSinks.erase(index))
                self->emit(AudioDeviceChange::deviceList);
        } else if (facility == PA_SUBSCRIPTION_EVENT_SOURCE) {
            if (type == PA_SUBSCRIPTION_EVENT_NEW)
                release(pa_context_get_source_info_by_index(c, index, &Impl::onSourceKnown<true>, self));
            else if (type == PA_SUBSCRIPTION_EVENT_REMOVE && self->listedSources.erase(index))
                self->emit(AudioDeviceChange::deviceList);
        } else if (facility == PA_SUBSCRIPTION_EVENT_SERVER && type == PA_SUBSCRIPTION_EVENT_CHANGE) {
            release(pa_context_get_server_info(c, &Impl::onServerKnown<true>, self));
        } else if (facility == PA_SUBSCRIPTION_EVENT_CLIENT) {
            // Our own connection is no news to the stream watchers.
            if (index != pa_context_get_index(c)) self->emitStreams();
        } else if (facility == PA_SUBSCRIPTION_EVENT_SOURCE_OUTPUT) {
            // Opening or closing a meter creates and ends a capture stream. Reporting those would
            // make a watcher that opens meters react to itself.
            if (!self->ownStreams.contains(index)) self->emitStreams();
        } else if (facility == PA_SUBSCRIPTION_EVENT_SINK_INPUT) {
            self->emitStreams();
        }
    }

    /// One caller's conversation with the server: its turn, the loop's lock and a connection; `failure`
    /// when the server cannot be reached.
    template <class Result, class Body> Result talk(Result failure, Body&& body) {
        // `body` starts with a ready connection and the loop's lock held. Any wait inside it may
        // lose the connection and leave `context` null, so after a failed request it must check
        // `context` and `ready` before it uses them again. Calling a public method from `body`
        // would block on `callMutex`, which this thread already holds.
        if (!loop) return failure;
        std::lock_guard<std::mutex> turn(callMutex);
        Lock lock(loopLock);
        if (!connect(lock)) return failure;
        return body(lock);
    }

    // --- Requests ----------------------------------------------------------------------------------------

    /// Waits until the request is done, the connection is lost or the request time has passed. A server that
    /// does not answer in time is dropped and not tried again within the retry time.
    bool await(Lock& lock, pa_operation* op, const bool& done) {
        // `done` refers to a field of the request struct on the caller's stack, which the callback
        // sets. A null operation means the request could not be sent.
        if (!op) return false;
        auto deadline = SteadyClock::now() + timing.request;
        bool timedOut = false;
        // Three things end the wait besides the time-out: the reply, a lost connection, and an
        // operation cancelled along with its context.
        while (!done && ready && pa_operation_get_state(op) == PA_OPERATION_RUNNING) {
            if (wake.wait_until(lock, deadline) == std::cv_status::timeout) {
                timedOut = !done;
                break;
            }
        }
        // Without this a late reply would write into the caller's request struct after it is gone.
        // Cancelling ensures that the callback does not run any more.
        if (pa_operation_get_state(op) == PA_OPERATION_RUNNING) pa_operation_cancel(op);
        pa_operation_unref(op);
        if (timedOut) {
            // A server that went quiet, not one that is missing: retried at the first pace.
            dropContext();
            attempts = 0;
            attemptStart = SteadyClock::now();
            scheduleRetry();
        }
        return done;
    }

    // What a device callback fills in while its owner waits. `done` ends the wait; `ok` tells a
    // complete answer from an error, so both must be checked.
    struct DeviceRequest {
        explicit DeviceRequest(Impl* owner) : impl(owner) {}
        Impl* impl;
        std::vector<DeviceInfo> items;
        bool done = false;
        bool ok = false;
    };

    // Each device comes with `eol` 0, then a last call has it positive, or negative on an error.
    // Lookups by index or name also end with that last call, so they share this callback.
    template <class Info> static void onDevice(pa_context*, const Info* info, int eol, void* data) {
        auto* r = static_cast<DeviceRequest*>(data);
        if (eol != 0 || !info) {
            r->done = true;
            r->ok = eol > 0;
            r->impl->wake.notify_all();
            return;
        }
        r->items.push_back(describe(*info));
    }

    // Nothing means that the server did not answer, which is not the same as an empty list from a
    // server without devices.
    std::optional<std::vector<DeviceInfo>> list(Lock& lock, AudioScope scope) {
        DeviceRequest r(this);
        pa_operation* op = scope == AudioScope::output
                               ? pa_context_get_sink_info_list(context, &onDevice<pa_sink_info>, &r)
                               : pa_context_get_source_info_list(context, &onDevice<pa_source_info>, &r);
        if (!await(lock, op, r.done) || !r.ok) return std::nullopt;
        return std::move(r.items);
    }

    std::optional<DeviceInfo> byIndex(Lock& lock, AudioScope scope, std::uint32_t id) {
        if (id == PA_INVALID_INDEX) return std::nullopt;
        DeviceRequest r(this);
        pa_operation* op = scope == AudioScope::output
                               ? pa_context_get_sink_info_by_index(context, id, &onDevice<pa_sink_info>, &r)
                               : pa_context_get_source_info_by_index(context, id, &onDevice<pa_source_info>, &r);
        if (!await(lock, op, r.done) || !r.ok || r.items.empty()) return std::nullopt;
        return std::move(r.items.front());
    }

    std::optional<DeviceInfo> byName(Lock& lock, AudioScope scope, const std::string& name) {
        DeviceRequest r(this);
        pa_operation* op =
            scope == AudioScope::output
                ? pa_context_get_sink_info_by_name(context, name.c_str(), &onDevice<pa_sink_info>, &r)
                : pa_context_get_source_info_by_name(context, name.c_str(), &onDevice<pa_source_info>, &r);
        if (!await(lock, op, r.done) || !r.ok || r.items.empty()) return std::nullopt;
        return std::move(r.items.front());
    }

    // One reply serves three uses: the default devices, the server's kind for `isPipeWire`, and
    // the cookie for `serverInstance`.
    struct ServerRequest {
        explicit ServerRequest(Impl* owner) : impl(owner) {}
        Impl* impl;
        std::string defaultSink, defaultSource, serverName;
        std::uint32_t cookie = 0;
        bool done = false;
        bool ok = false;
    };

    // Called once, without an end marker; a null `info` is the error case.
    static void onServer(pa_context*, const pa_server_info* info, void* data) {
        auto* r = static_cast<ServerRequest*>(data);
        if (info) {
            r->defaultSink = std::string(text(info->default_sink_name));
            r->defaultSource = std::string(text(info->default_source_name));
            r->serverName = std::string(text(info->server_name));
            r->cookie = info->cookie;
        }
        r->ok = info != nullptr;
        r->done = true;
        r->impl->wake.notify_all();
    }

    std::optional<std::string> defaultName(Lock& lock, AudioScope scope) {
        ServerRequest r(this);
        if (!await(lock, pa_context_get_server_info(context, &onServer, &r), r.done) || !r.ok) return std::nullopt;
        auto& name = scope == AudioScope::output ? r.defaultSink : r.defaultSource;
        // An empty name means that the server has no default device, and is reported as nothing.
        if (name.empty()) return std::nullopt;
        return name;
    }

    struct SuccessRequest {
        explicit SuccessRequest(Impl* owner) : impl(owner) {}
        Impl* impl;
        bool done = false;
        bool ok = false;
    };

    static void onSuccess(pa_context*, int success, void* data) {
        auto* r = static_cast<SuccessRequest*>(data);
        r->ok = success != 0;
        r->done = true;
        r->impl->wake.notify_all();
    }

    // `start` sends the request with the given pointer as its callback data and returns the
    // operation. True needs both an answer in time and the server's consent.
    template <class Start> bool perform(Lock& lock, Start&& start) {
        SuccessRequest r(this);
        return await(lock, start(&r), r.done) && r.ok;
    }

    struct StreamRequest {
        explicit StreamRequest(Impl* owner) : impl(owner) {}
        Impl* impl;
        // The source's index is kept beside the stream because `captureStreams` needs it to tell
        // recordings of a monitor from those of a real input.
        std::vector<std::pair<std::uint32_t, CaptureStream>> streams; ///< with the index of the source
        bool done = false;
        bool ok = false;
    };

    static void onStream(pa_context*, const pa_source_output_info* info, int eol, void* data) {
        auto* r = static_cast<StreamRequest*>(data);
        if (eol != 0 || !info) {
            r->done = true;
            r->ok = eol > 0;
            r->impl->wake.notify_all();
            return;
        }
        CaptureStream s =
            captureStreamOf(info->proplist, info->corked == 0, info->resample_method ? info->resample_method : "");
        // A stream made by the server itself, such as a loopback, has no client; the field then
        // stays empty.
        if (info->client != PA_INVALID_INDEX) s.client = info->client;
        r->streams.emplace_back(info->source, s);
    }

    // --- Clients, playback streams, the server's stream memory -------------------------------------------

    template <class Item> struct ListRequest {
        // The general form of the list requests: a callback adds items and calls `finish` once at
        // the end, with false for an error.
        explicit ListRequest(Impl* owner) : impl(owner) {}
        Impl* impl;
        std::vector<Item> items;
        bool done = false;
        bool ok = false;

        void finish(bool success) {
            done = true;
            ok = success;
            impl->wake.notify_all();
        }
    };

    static void onClient(pa_context* c, const pa_client_info* info, int eol, void* data) {
        auto* r = static_cast<ListRequest<AudioClient>*>(data);
        // A positive `eol` is the normal end of the list, a negative one an error.
        if (eol != 0 || !info) return r->finish(eol > 0);
        AudioClient client;
        client.id = info->index;
        client.pid = parseClientPid(property(info->proplist, PA_PROP_APPLICATION_PROCESS_ID));
        client.isOwn = info->index == pa_context_get_index(c);
        client.name = std::string(property(info->proplist, PA_PROP_APPLICATION_NAME));
        r->items.push_back(client);
    }

    static void onPlayback(pa_context*, const pa_sink_input_info* info, int eol, void* data) {
        auto* r = static_cast<ListRequest<PlaybackStream>*>(data);
        if (eol != 0 || !info) return r->finish(eol > 0);
        PlaybackStream s;
        s.id = info->index;
        if (info->client != PA_INVALID_INDEX) s.client = info->client;
        // The index of the sink, which changes when the stream is moved.
        s.output = info->sink;
        s.running = info->corked == 0;
        s.channels = fractions(info->volume);
        s.muted = info->mute != 0;
        s.restoreKey = restoreKey(info->proplist);
        s.name = std::string(property(info->proplist, PA_PROP_APPLICATION_NAME));
        r->items.push_back(std::move(s));
    }

    struct MemoryRequest {
        explicit MemoryRequest(Impl* owner, std::string wanted) : impl(owner), key(std::move(wanted)) {}
        Impl* impl;
        std::string key;
        std::optional<StreamMemory> found;
        bool done = false;
        bool ok = false;
    };

    // The server sends its whole memory, one entry per call, and the entry with the wanted key is
    // picked out. A key it does not hold still ends with `ok` true and `found` empty.
    static void onMemory(pa_context*, const pa_ext_stream_restore_info* info, int eol, void* data) {
        auto* r = static_cast<MemoryRequest*>(data);
        if (eol != 0 || !info) {
            r->done = true;
            r->ok = eol > 0;
            r->impl->wake.notify_all();
            return;
        }
        if (text(info->name) != r->key) return;
        StreamMemory m;
        m.key = r->key;
        // An entry may remember a volume without an output; a null or empty device name stands for
        // that.
        if (info->device && *info->device) m.output = std::string(info->device);
        m.channels = fractions(info->volume);
        m.muted = info->mute != 0;
        r->found = std::move(m);
    }

    // Nothing when the stream has ended or the server gives no answer.
    std::optional<PlaybackStream> playbackByIndex(Lock& lock, std::uint32_t id) {
        ListRequest<PlaybackStream> r(this);
        auto* op = pa_context_get_sink_input_info(context, id, &onPlayback, &r);
        if (!await(lock, op, r.done) || !r.ok || r.items.empty()) return std::nullopt;
        return std::move(r.items.front());
    }

    // --- PipeWire's stream memory ------------------------------------------------------------------------
    // PipeWire's session manager keeps a stream memory of its own, which the PulseAudio protocol neither lists
    // nor clears. It files the volume and mute of a stream group whenever a stream of the group changes them,
    // and its output whenever one is moved (a move to the default output files none), under the group's first
    // of media role, application id and application name; the group's next stream starts with them. So its
    // memory is how the group's streams were last set, which a silent stand-in stream of the group, set to what
    // is to be remembered, puts back also when none of the group's streams plays any more.

    bool isPipeWire(Lock& lock) {
        // A failed question gives false but is not remembered, so it is asked again next time.
        // Because false can thus also mean a lost connection, callers check the connection before
        // they go on with the PulseAudio way.
        if (onPipeWire) return *onPipeWire;
        ServerRequest r(this);
        if (!await(lock, pa_context_get_server_info(context, &onServer, &r), r.done) || !r.ok) return false;
        // PipeWire's server names itself along the lines of "PulseAudio (on PipeWire ...)", so
        // looking for "PulseAudio" would not tell the two apart.
        onPipeWire = r.serverName.find("PipeWire") != std::string::npos;
        return *onPipeWire;
    }

    /// The group's streams now playing, apart from our stand-ins; none when they cannot be read.
    std::optional<std::vector<PlaybackStream>> groupStreams(Lock& lock, const std::string& key) {
        ListRequest<PlaybackStream> r(this);
        auto* op = pa_context_get_sink_input_info_list(context, &onPlayback, &r);
        if (!await(lock, op, r.done) || !r.ok) return std::nullopt;
        std::erase_if(r.items, [&](const PlaybackStream& s) { return s.restoreKey != key || standIns.contains(s.id); });
        return std::move(r.items);
    }

    /// What PipeWire remembers for the group: how its first stream playing now is set, else what a stand-in
    /// last gave it.
    std::optional<StreamMemory> pipeWireMemory(Lock& lock, const std::string& key) {
        auto streams = groupStreams(lock, key);
        if (!streams) return std::nullopt;
        if (streams->empty()) {
            auto it = taught.find(key);
            if (it == taught.end()) return std::nullopt;
            return it->second;
        }
        // The streams of a group may be set differently; the first one listed speaks for all.
        const auto& s = streams->front();
        auto sink = byIndex(lock, AudioScope::output, s.output);
        // The lookup before may have dropped the connection, so it is checked before another
        // request is sent.
        auto fallback = context && ready ? defaultName(lock, AudioScope::output) : std::nullopt;
        if (!context || !ready) return std::nullopt; // the server stopped answering
        StreamMemory m;
        m.key = key;
        m.channels = s.channels;
        m.muted = s.muted;
        // On another output than the default it was moved there: that output is remembered.
        if (sink && !sink->name.empty() && sink->name != fallback.value_or(std::string())) m.output = sink->name;
        return m;
    }

    std::set<std::uint32_t> standIns; ///< our stand-in streams now playing

    /// Waits for `condition`, asking again every 20 ms, until `deadline`.
    template <class Condition> bool waitUntil(Lock& lock, SteadyClock::time_point deadline, Condition&& condition) {
        // `condition` may itself ask the server. The repeated asking is needed because not every
        // change wakes the waiter, while a notice on `wake` shortens the pause. It is tried at
        // least once, even when the deadline has passed.
        while (!condition()) {
            if (!ready || SteadyClock::now() >= deadline) return false;
            wake.wait_for(lock, std::chrono::milliseconds(20));
        }
        return true;
    }

    /// Gives PipeWire's memory of the group `memory`, through a silent stand-in of the group set to it: the
    /// group's latest change.
    bool teachPipeWire(Lock& lock, const StreamMemory& memory) {
        // The steps are: a second connection that carries the group's name, a silent stream on it,
        // a wait until the session manager has restored that stream, then setting it as wanted and
        // checking that the setting held.
        auto group = groupProperty(memory.key);
        if (!group) return false;
        const auto [property, value] = *group;
        // A memory without volumes is taught as two channels at full volume, which
        // `forgetStreamMemory` relies on.
        const auto channels = memory.channels.empty() ? std::vector<double>(2, 1.0) : memory.channels;
        pa_cvolume wanted;
        if (!toCVolume(channels, wanted)) return false;

        pa_proplist* clientProps = pa_proplist_new();
        pa_proplist_sets(clientProps, PA_PROP_APPLICATION_NAME,
                         property == std::string_view(PA_PROP_APPLICATION_NAME) ? value.c_str() : "Tavrix");
        // Set just for a group named by application id. An id comes before a name when the group
        // is chosen, so adding ours would file a name group's settings under the wrong key.
        if (property == std::string_view(PA_PROP_APPLICATION_ID))
            pa_proplist_sets(clientProps, PA_PROP_APPLICATION_ID, value.c_str());
        pa_context* standInContext = pa_context_new_with_proplist(api(), nullptr, clientProps);
        pa_proplist_free(clientProps);
        if (!standInContext) return false;
        // Declared ahead of `finish`, so that it can clean up from whatever point was reached: a
        // null stream is skipped, and erasing an index never inserted does nothing.
        pa_stream* stream = nullptr;
        std::uint32_t index = PA_INVALID_INDEX;
        // Every return from here on goes through this, which takes off the callbacks and closes
        // the stream before its connection. `taught` is updated on success alone, so
        // `pipeWireMemory` does not report a setting that did not hold.
        auto finish = [&](bool ok) {
            if (stream) {
                pa_stream_set_state_callback(stream, nullptr, nullptr);
                pa_stream_disconnect(stream);
                pa_stream_unref(stream);
            }
            standIns.erase(index);
            pa_context_set_state_callback(standInContext, nullptr, nullptr);
            pa_context_disconnect(standInContext);
            pa_context_unref(standInContext);
            if (ok) taught[memory.key] = memory;
            return ok;
        };
        // The callbacks just wake the waiting caller, which reads the state itself under the lock.
        auto notify = [](pa_context*, void* data) { static_cast<Impl*>(data)->wake.notify_all(); };
        pa_context_set_state_callback(standInContext, notify, this);
        // The session manager may be slow on a busy machine: a stand-in has a few seconds.
        const auto deadline =
            SteadyClock::now() + std::max<SteadyClock::duration>(timing.connect, std::chrono::seconds(4));
        // The wait also ends when the connection fails, so the state is checked once more
        // afterwards. `waitUntil` watches the main connection as well, since the later requests go
        // through it.
        if (pa_context_connect(standInContext, server.empty() ? nullptr : server.c_str(), PA_CONTEXT_NOAUTOSPAWN,
                               nullptr) < 0 ||
            !waitUntil(lock, deadline,
                       [&] {
                           auto state = pa_context_get_state(standInContext);
                           return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
                       }) ||
            pa_context_get_state(standInContext) != PA_CONTEXT_READY)
            return finish(false);

        // As many channels as the wanted volume has, because the two must match when the volume is
        // set.
        pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, 48000, wanted.channels};
        pa_channel_map map;
        // Fails for a number of channels that has no default layout; the group is then not taught.
        if (!pa_channel_map_init_auto(&map, spec.channels, PA_CHANNEL_MAP_DEFAULT)) return finish(false);
        pa_proplist* streamProps = pa_proplist_new();
        if (property == std::string_view(PA_PROP_MEDIA_ROLE))
            pa_proplist_sets(streamProps, PA_PROP_MEDIA_ROLE, value.c_str());
        stream = pa_stream_new_with_proplist(standInContext, "Tavrix", &spec, &map, streamProps);
        pa_proplist_free(streamProps);
        if (!stream) return finish(false);
        pa_stream_set_state_callback(
            stream, [](pa_stream*, void* data) { static_cast<Impl*>(data)->wake.notify_all(); }, this);
        // It starts at a volume no memory holds, so that the session manager's restore shows.
        pa_cvolume marker;
        // 65536 / 97 is 675, or about 0.0103 of full volume: nearly silent, and unlikely to be
        // anyone's setting.
        pa_cvolume_set(&marker, spec.channels, pa_volume_t(PA_VOLUME_NORM / 97));
        // Started corked, so it plays nothing and needs no samples. Connecting and becoming ready
        // share the deadline set above.
        if (pa_stream_connect_playback(stream, nullptr, nullptr, PA_STREAM_START_CORKED, &marker, nullptr) < 0 ||
            !waitUntil(lock, deadline,
                       [&] {
                           auto state = pa_stream_get_state(stream);
                           return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
                       }) ||
            pa_stream_get_state(stream) != PA_STREAM_READY)
            return finish(false);
        index = pa_stream_get_index(stream);
        standIns.insert(index);

        // The session manager gives a new stream of the group what it remembers: once that has happened, what
        // the stand-in is set to is what it remembers. (A group it remembers nothing of keeps the marker.)
        auto markerGone = [&] {
            auto now = playbackByIndex(lock, index);
            return !context || !ready ||
                   (now && !now->channels.empty() &&
                    std::abs(now->channels.front() - double(marker.values[0]) / double(PA_VOLUME_NORM)) > 1e-4);
        };
        // The result is not used: a group of which nothing is remembered keeps the marker, and
        // running out the two seconds is then the normal course.
        waitUntil(lock, SteadyClock::now() + std::chrono::seconds(2), markerGone);
        if (!context || !ready) return finish(false); // the server stopped answering
        // The default output stands in when none is remembered or the remembered one is not there
        // now. If even the default is unknown, the name stays empty and the stream is not moved.
        std::string output = defaultName(lock, AudioScope::output).value_or(std::string());
        if (memory.output && context && ready && byName(lock, AudioScope::output, *memory.output))
            output = *memory.output;
        if (!context || !ready) return finish(false);
        // The requests go one after another, and the first failure stops the rest: it may have
        // dropped the connection, and `context` would then be null for the next one.
        auto setUp = [&] {
            return perform(lock,
                           [&](SuccessRequest* r) {
                               return pa_context_set_sink_input_volume(context, index, &wanted, &onSuccess, r);
                           }) &&
                   perform(lock,
                           [&](SuccessRequest* r) {
                               return pa_context_set_sink_input_mute(context, index, memory.muted.value_or(false),
                                                                     &onSuccess, r);
                           }) &&
                   (output.empty() || perform(lock, [&](SuccessRequest* r) {
                        return pa_context_move_sink_input_by_name(context, index, output.c_str(), &onSuccess, r);
                    }));
        };
        auto settled = [&] {
            auto now = playbackByIndex(lock, index);
            auto channels = fractions(wanted);
            if (!now || now->channels.size() != channels.size() || !context || !ready) return false;
            for (std::size_t c = 0; c < channels.size(); ++c)
                if (std::abs(now->channels[c] - channels[c]) > 0.002) return false;
            auto sink = byIndex(lock, AudioScope::output, now->output);
            return output.empty() || (sink && sink->name == output);
        };
        // Set, then let the session manager file it; set again if a late restore undid it.
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!setUp()) return finish(false);
            // Gives up the loop's lock for at most 150 ms, so that events are handled and a late
            // restore can show before the check.
            wake.wait_for(lock, std::chrono::milliseconds(150));
            if (!context || !ready) return finish(false);
            if (settled()) return finish(true);
            if (!context || !ready) return finish(false);
        }
        // Three tries were undone, so the caller is told false and `taught` keeps what it had.
        return finish(false);
    }

    // --- Meters ------------------------------------------------------------------------------------------

    static void onMeterRead(pa_stream* stream, std::size_t, void* data) {
        // Runs on the loop thread when peaks have arrived. It takes all that is buffered and
        // reduces it to the highest absolute value.
        auto* meter = static_cast<Meter*>(data);
        const void* bytes = nullptr;
        std::size_t length = 0;
        // Below any real level, so that "nothing usable read" can be told from silence, which is 0
        // and must be stored.
        float level = -1;
        while (pa_stream_readable_size(stream) > 0) {
            if (pa_stream_peek(stream, &bytes, &length) < 0) return;
            if (length == 0) break; // nothing buffered
            // Null bytes with a length are a gap in the recording. There is nothing to read, but
            // the gap must still be dropped or the loop would meet it again.
            if (bytes) {
                const auto* samples = static_cast<const float*>(bytes);
                for (std::size_t i = 0; i < length / sizeof(float); ++i)
                    if (std::isfinite(samples[i])) level = std::max(level, std::fabs(samples[i]));
            }
            pa_stream_drop(stream);
        }
        if (level < 0) return;
        // Samples can exceed full scale, for example with an amplified stream; the level reported
        // ends at 1.
        level = std::min(level, 1.0f);
        meter->latest.store(level);
        float seen = meter->recent.load();
        // Raises `recent` to `level` unless it is already higher. With 0.3 stored, a level of 0.5
        // replaces it and 0.2 leaves it. A failed exchange reloads `seen`, so the comparison is
        // made again with the current value.
        while (level > seen && !meter->recent.compare_exchange_weak(seen, level)) {
        }
    }

    static void onMeterState(pa_stream* stream, void* data) {
        auto* meter = static_cast<Meter*>(data);
        const auto state = pa_stream_get_state(stream);
        // The server assigns the index, so it is known from this state on. It is noted so that
        // `onEvent` can ignore the events of this stream.
        if (state == PA_STREAM_READY) {
            meter->index = pa_stream_get_index(stream);
            meter->impl->ownStreams.insert(meter->index);
        } else if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) {
            // PulseAudio ends a stream's meters when the stream moves to another output.
            meter->latest.store(0);
            // The owner learns this through `takeMeterLevels` and must open a new meter to go on.
            meter->ended.store(true);
        }
    }
};

// -------------------------------------------------------------------------------------------------------------

LinuxAudioSystem::LinuxAudioSystem(std::string server, Timing timing) : impl_(std::make_unique<Impl>()) {
    // Makes the loop thread but no connection: the first call that needs the server connects.
    impl_->server = std::move(server);
    impl_->timing = timing;
    impl_->socketPath = localSocket(impl_->server);
    impl_->loop = pa_threaded_mainloop_new();
    // The object stays usable without a loop: requests report failure, and the watch methods
    // return 0.
    if (!impl_->loop) return;
    pa_threaded_mainloop_set_name(impl_->loop, "tavrix-audio");
    // Must be set before the first `Lock` is made, since the lock works through this pointer.
    impl_->loopLock.loop = impl_->loop;
    if (pa_threaded_mainloop_start(impl_->loop) < 0) {
        pa_threaded_mainloop_free(impl_->loop);
        impl_->loop = nullptr;
    }
}

// The timer, the socket event and the connection belong to the loop, so they are released under
// its lock while the loop still exists.
LinuxAudioSystem::~LinuxAudioSystem() {
    if (!impl_->loop) return;
    {
        Impl::Lock lock(impl_->loopLock);
        impl_->watchers.clear();
        impl_->cancelRetry();
        impl_->unwatchSocket();
        impl_->dropContext();
    }
    // Comes after the block above has given up the lock: stopping waits for the loop thread to
    // end, and that thread may need the lock to get there.
    pa_threaded_mainloop_stop(impl_->loop);
    pa_threaded_mainloop_free(impl_->loop);
}

bool LinuxAudioSystem::isReachable() {
    // Succeeds as soon as `talk` has a connection. A connection made earlier counts without asking
    // the server anything.
    return impl_->talk(false, [](Impl::Lock&) { return true; });
}

std::uint64_t LinuxAudioSystem::serverInstance() {
    // The server's random cookie, drawn at its start (PipeWire's PulseAudio-protocol server draws one too).
    return impl_->talk(std::uint64_t(0), [&](Impl::Lock& lock) -> std::uint64_t {
        // A caller that keeps the number can tell a restarted server by a different one; 0 means
        // that no answer came.
        Impl::ServerRequest r(impl_.get());
        if (!impl_->await(lock, pa_context_get_server_info(impl_->context, &Impl::onServer, &r), r.done) || !r.ok)
            return 0;
        return r.cookie;
    });
}

std::vector<AudioDevice> LinuxAudioSystem::devices(AudioScope scope) {
    // Monitors are left out, so the inputs listed are real ones. A server that cannot be reached
    // also gives an empty list.
    return impl_->talk(std::vector<AudioDevice>{}, [&](Impl::Lock& lock) {
        std::vector<AudioDevice> out;
        for (auto& info : impl_->list(lock, scope).value_or(std::vector<DeviceInfo>{}))
            if (!info.monitor) out.push_back(std::move(info.device));
        return out;
    });
}

std::optional<AudioDevice> LinuxAudioSystem::device(AudioScope scope, std::uint32_t id) {
    return impl_->talk(std::optional<AudioDevice>{}, [&](Impl::Lock& lock) -> std::optional<AudioDevice> {
        auto info = impl_->byIndex(lock, scope, id);
        if (!info) return std::nullopt;
        return info->device;
    });
}

std::optional<std::uint32_t> LinuxAudioSystem::defaultDevice(AudioScope scope) {
    return impl_->talk(std::optional<std::uint32_t>{}, [&](Impl::Lock& lock) -> std::optional<std::uint32_t> {
        // The server names its default, while callers use indexes, so a second request turns the
        // name into the device.
        auto name = impl_->defaultName(lock, scope);
        if (!name) return std::nullopt;
        auto info = impl_->byName(lock, scope, *name);
        // With no input of its own the server falls back to an output's monitor: that is no input.
        if (!info || info->monitor) return std::nullopt;
        return info->device.id;
    });
}

bool LinuxAudioSystem::setDefaultDevice(AudioScope scope, std::uint32_t id) {
    return impl_->talk(false, [&](Impl::Lock& lock) {
        // libpulse takes the default device by name, so the index has to be looked up first; a
        // device without a name cannot be chosen.
        auto info = impl_->byIndex(lock, scope, id);
        if (!info || info->name.empty()) return false;
        if (!impl_->perform(lock, [&](Impl::SuccessRequest* r) {
                return scope == AudioScope::output
                           ? pa_context_set_default_sink(impl_->context, info->name.c_str(), &Impl::onSuccess, r)
                           : pa_context_set_default_source(impl_->context, info->name.c_str(), &Impl::onSuccess, r);
            }))
            return false;
        // PipeWire acknowledges the request before its session manager has made the device the default: until
        // the server says so, a reading would still give the old one.
        impl_->waitUntil(lock, SteadyClock::now() + std::chrono::seconds(2),
                         [&] { return impl_->defaultName(lock, scope) == info->name; });
        // The wait's result is not used: the server has accepted the request, so this is true even
        // if the new default has not shown within two seconds.
        return true;
    });
}

std::vector<double> LinuxAudioSystem::channelVolumes(AudioScope scope, std::uint32_t id) {
    return impl_->talk(std::vector<double>{}, [&](Impl::Lock& lock) {
        auto info = impl_->byIndex(lock, scope, id);
        // Empty for a device that is gone, an unreachable server or an invalid volume.
        return info ? info->channels : std::vector<double>{};
    });
}

bool LinuxAudioSystem::setVolume(AudioScope scope, std::uint32_t id, double fraction) {
    // Clamping leaves a NaN as it is, and rounding one to an integer has no defined value, so it
    // is refused here.
    if (!std::isfinite(fraction)) return false;
    return impl_->talk(false, [&](Impl::Lock& lock) {
        auto info = impl_->byIndex(lock, scope, id);
        if (!info || info->channelCount == 0) return false;
        pa_cvolume volume;
        // All channels get the same value, so any balance between them is lost. The fraction ends
        // at 1: 0.5 becomes 32768, and 1.7 becomes 65536. The device is looked up first for its
        // number of channels.
        pa_cvolume_set(&volume, info->channelCount,
                       pa_volume_t(std::lround(std::clamp(fraction, 0.0, 1.0) * double(PA_VOLUME_NORM))));
        return impl_->perform(lock, [&](Impl::SuccessRequest* r) {
            return scope == AudioScope::output
                       ? pa_context_set_sink_volume_by_index(impl_->context, id, &volume, &Impl::onSuccess, r)
                       : pa_context_set_source_volume_by_index(impl_->context, id, &volume, &Impl::onSuccess, r);
        });
    });
}

std::optional<bool> LinuxAudioSystem::isMuted(AudioScope scope, std::uint32_t id) {
    return impl_->talk(std::optional<bool>{}, [&](Impl::Lock& lock) -> std::optional<bool> {
        auto info = impl_->byIndex(lock, scope, id);
        // Nothing is distinct from "not muted": the device is gone or the server gave no answer.
        if (!info) return std::nullopt;
        return info->muted;
    });
}

bool LinuxAudioSystem::setMuted(AudioScope scope, std::uint32_t id, bool muted) {
    return impl_->talk(false, [&](Impl::Lock& lock) {
        // Sent without looking up the device first; the server turns down an index it does not
        // know, which gives false.
        return impl_->perform(lock, [&](Impl::SuccessRequest* r) {
            return scope == AudioScope::output
                       ? pa_context_set_sink_mute_by_index(impl_->context, id, muted, &Impl::onSuccess, r)
                       : pa_context_set_source_mute_by_index(impl_->context, id, muted, &Impl::onSuccess, r);
        });
    });
}

std::vector<CaptureStream> LinuxAudioSystem::captureStreams() {
    return impl_->talk(std::vector<CaptureStream>{}, [&](Impl::Lock& lock) {
        std::vector<CaptureStream> out;
        // The sources are needed to know the monitors. Without them no stream is reported, as a
        // recording of an output could be taken for a microphone in use.
        auto sources = impl_->list(lock, AudioScope::input);
        if (!sources) return out;
        std::set<std::uint32_t> monitors;
        for (const auto& s : *sources)
            if (s.monitor) monitors.insert(s.device.id);

        Impl::StreamRequest r(impl_.get());
        auto* op = pa_context_get_source_output_info_list(impl_->context, &Impl::onStream, &r);
        if (!impl_->await(lock, op, r.done) || !r.ok) return out;
        // A native PipeWire recorder states its process (and often its name) on its client only.
        std::map<std::uint32_t, AudioClient> clients;
        // The clients are asked for just when a stream with a client lacks its process or name,
        // which saves a request in the common case.
        if (std::any_of(r.streams.begin(), r.streams.end(),
                        [](const auto& s) { return s.second.client && (!s.second.pid || s.second.name.empty()); })) {
            Impl::ListRequest<AudioClient> listed(impl_.get());
            auto* clientOp = pa_context_get_client_info_list(impl_->context, &Impl::onClient, &listed);
            // Failing here is tolerated: the streams are still returned, with the process or name
            // left out.
            if (impl_->await(lock, clientOp, listed.done) && listed.ok)
                for (auto& c : listed.items)
                    clients.emplace(c.id, std::move(c));
        }
        // What the stream says of itself wins, and its client fills the gaps. A stream named
        // "Recorder" without a process id keeps its name and takes the id from its client.
        for (auto& [source, stream] : r.streams) {
            stream.onMonitor = monitors.contains(source);
            if (stream.client) {
                if (auto c = clients.find(*stream.client); c != clients.end()) {
                    if (!stream.pid) stream.pid = c->second.pid;
                    if (stream.name.empty()) stream.name = c->second.name;
                }
            }
            out.push_back(stream);
        }
        return out;
    });
}

std::uint64_t LinuxAudioSystem::watchDevices(ChangeHandler handler) {
    if (!impl_->loop) return 0;
    std::lock_guard<std::mutex> turn(impl_->callMutex);
    Impl::Lock lock(impl_->loopLock);
    // Registered before connecting, so that `onState` already finds this watcher if the connection
    // is made during this call, and subscribes for it.
    auto token = impl_->nextToken++;
    impl_->watchers.emplace(token, std::move(handler));
    if (impl_->connect(lock)) {
        if (!impl_->subscribed) impl_->subscribe();
    } else {
        // The watcher is then told of the device list when the server first answers, since it
        // could not read one now.
        impl_->noticeWhenReady = true;
        impl_->scheduleRetry();
    }
    return token;
}

void LinuxAudioSystem::unwatchDevices(std::uint64_t token) {
    if (!impl_->loop) return;
    Impl::Lock lock(impl_->loopLock);
    impl_->watchers.erase(token);
    if (impl_->watchers.empty()) {
        impl_->unsubscribe();
        impl_->cancelRetry();
        impl_->noticeWhenReady = false;
    }
}

// --- Clients and streams ---------------------------------------------------------------------------------------

std::vector<AudioClient> LinuxAudioSystem::clients() {
    return impl_->talk(std::vector<AudioClient>{}, [&](Impl::Lock& lock) {
        Impl::ListRequest<AudioClient> r(impl_.get());
        auto* op = pa_context_get_client_info_list(impl_->context, &Impl::onClient, &r);
        // An empty list can mean that nothing is connected or that the server did not answer.
        if (!impl_->await(lock, op, r.done) || !r.ok) return std::vector<AudioClient>{};
        return std::move(r.items);
    });
}

std::vector<PlaybackStream> LinuxAudioSystem::playbackStreams() {
    return impl_->talk(std::vector<PlaybackStream>{}, [&](Impl::Lock& lock) {
        Impl::ListRequest<PlaybackStream> r(impl_.get());
        auto* op = pa_context_get_sink_input_info_list(impl_->context, &Impl::onPlayback, &r);
        if (!impl_->await(lock, op, r.done) || !r.ok) return std::vector<PlaybackStream>{};
        return std::move(r.items);
    });
}

std::optional<PlaybackStream> LinuxAudioSystem::playbackStream(std::uint32_t id) {
    // The invalid index names no stream, so the server need not be asked.
    if (id == PA_INVALID_INDEX) return std::nullopt;
    return impl_->talk(std::optional<PlaybackStream>{},
                       [&](Impl::Lock& lock) { return impl_->playbackByIndex(lock, id); });
}

// Scales the given base volumes and not the stream's current ones, so repeated calls do not pile
// up. The gain is held between 0 and 1 and can therefore only lower the base.
bool LinuxAudioSystem::setStreamGain(std::uint32_t stream, const std::vector<double>& base, float gain) {
    pa_cvolume volume;
    if (!std::isfinite(gain) || !toCVolume(base, volume)) return false;
    const auto factor = pa_volume_t(std::lround(double(std::clamp(gain, 0.0f, 1.0f)) * double(PA_VOLUME_NORM)));
    // A fixed-point product: a base of 0.5 (32768) with a gain of 0.5 (32768) gives 16384, a
    // quarter of the normal volume.
    for (std::uint8_t c = 0; c < volume.channels; ++c)
        volume.values[c] = pa_sw_volume_multiply(volume.values[c], factor);
    return impl_->talk(false, [&](Impl::Lock& lock) {
        return impl_->perform(lock, [&](Impl::SuccessRequest* r) {
            return pa_context_set_sink_input_volume(impl_->context, stream, &volume, &Impl::onSuccess, r);
        });
    });
}

bool LinuxAudioSystem::setStreamChannels(std::uint32_t stream, const std::vector<double>& channels) {
    pa_cvolume volume;
    // Each channel is set on its own, so a balance survives. Up to four times the normal volume is
    // accepted, as `toCVolume` limits it.
    if (!toCVolume(channels, volume)) return false;
    return impl_->talk(false, [&](Impl::Lock& lock) {
        return impl_->perform(lock, [&](Impl::SuccessRequest* r) {
            return pa_context_set_sink_input_volume(impl_->context, stream, &volume, &Impl::onSuccess, r);
        });
    });
}

bool LinuxAudioSystem::setStreamMuted(std::uint32_t stream, bool muted) {
    return impl_->talk(false, [&](Impl::Lock& lock) {
        return impl_->perform(lock, [&](Impl::SuccessRequest* r) {
            return pa_context_set_sink_input_mute(impl_->context, stream, muted, &Impl::onSuccess, r);
        });
    });
}

bool LinuxAudioSystem::moveStream(std::uint32_t stream, std::uint32_t output) {
    // Both indexes are checked by the server: a stream or output that has gone in the meantime
    // gives false.
    return impl_->talk(false, [&](Impl::Lock& lock) {
        return impl_->perform(lock, [&](Impl::SuccessRequest* r) {
            return pa_context_move_sink_input_by_index(impl_->context, stream, output, &Impl::onSuccess, r);
        });
    });
}

std::optional<StreamMemory> LinuxAudioSystem::streamMemory(const std::string& key) {
    if (key.empty()) return std::nullopt;
    return impl_->talk(std::optional<StreamMemory>{}, [&](Impl::Lock& lock) -> std::optional<StreamMemory> {
        // The two servers need different ways: PulseAudio's memory can be read entry by entry,
        // while PipeWire's has to be inferred from the group's streams.
        if (impl_->isPipeWire(lock)) return impl_->pipeWireMemory(lock, key);
        if (!impl_->context || !impl_->ready) return std::nullopt; // the server stopped answering
        Impl::MemoryRequest r(impl_.get(), key);
        if (!impl_->await(lock, pa_ext_stream_restore_read(impl_->context, &Impl::onMemory, &r), r.done) || !r.ok)
            return std::nullopt;
        // May be empty although the request went well, which means that the server has no entry
        // for this key.
        return std::move(r.found);
    });
}

bool LinuxAudioSystem::setStreamMemory(const StreamMemory& memory) {
    if (memory.key.empty()) return false;
    // Holds bare pointers into `memory`, which is fine as the call below does not return before
    // the request is finished or cancelled.
    pa_ext_stream_restore_info info{};
    info.name = memory.key.c_str();
    pa_cvolume_init(&info.volume);
    pa_channel_map_init(&info.channel_map);
    // The channel map must have as many channels as the volume. An empty list leaves both at zero
    // channels, which makes an entry that remembers no volume.
    if (toCVolume(memory.channels, info.volume) &&
        !pa_channel_map_init_auto(&info.channel_map, info.volume.channels, PA_CHANNEL_MAP_DEFAULT)) {
        pa_cvolume_init(&info.volume);
        pa_channel_map_init(&info.channel_map);
    }
    info.device = memory.output ? memory.output->c_str() : nullptr;
    info.mute = memory.muted.value_or(false);
    return impl_->talk(false, [&](Impl::Lock& lock) {
        if (impl_->isPipeWire(lock)) return impl_->teachPipeWire(lock, memory);
        if (!impl_->context || !impl_->ready) return false;
        return impl_->perform(lock, [&](Impl::SuccessRequest* r) {
            // Replaces the entry with this key and leaves others alone. The 0 before the callback
            // means that streams already playing keep their settings and just later ones take the
            // new entry.
            return pa_ext_stream_restore_write(impl_->context, PA_UPDATE_REPLACE, &info, 1, 0, &Impl::onSuccess, r);
        });
    });
}

bool LinuxAudioSystem::forgetStreamMemory(const std::string& key) {
    if (key.empty()) return false;
    // libpulse expects the list of names to end with a null pointer.
    const char* names[] = {key.c_str(), nullptr};
    return impl_->talk(false, [&](Impl::Lock& lock) {
        // PipeWire's memory forgets nothing: a group starts afresh at full volume on the default output.
        if (impl_->isPipeWire(lock)) return impl_->teachPipeWire(lock, StreamMemory{key, std::nullopt, {}, false});
        if (!impl_->context || !impl_->ready) return false;
        return impl_->perform(lock, [&](Impl::SuccessRequest* r) {
            return pa_ext_stream_restore_delete(impl_->context, names, &Impl::onSuccess, r);
        });
    });
}

std::uint64_t LinuxAudioSystem::watchStreams(std::function<void()> handler) {
    if (!impl_->loop) return 0;
    std::lock_guard<std::mutex> turn(impl_->callMutex);
    Impl::Lock lock(impl_->loopLock);
    auto token = impl_->nextToken++;
    impl_->streamWatchers.emplace(token, std::move(handler));
    if (impl_->connect(lock)) {
        // On a connection that is already subscribed this adds the stream events to the mask, so
        // device watchers keep theirs.
        impl_->resubscribe();
    } else {
        impl_->noticeWhenReady = true;
        impl_->scheduleRetry();
    }
    return token;
}

void LinuxAudioSystem::unwatchStreams(std::uint64_t token) {
    if (!impl_->loop) return;
    Impl::Lock lock(impl_->loopLock);
    impl_->streamWatchers.erase(token);
    // Narrows the mask when device watchers remain, and unsubscribes when nobody is left. The
    // retry timer is likewise stopped just in the second case.
    impl_->resubscribe();
    if (!impl_->anyWatchers()) {
        impl_->cancelRetry();
        impl_->noticeWhenReady = false;
    }
}

std::uint64_t LinuxAudioSystem::openMeter(std::uint32_t stream) {
    // Three steps: find the output the stream plays on, find that output's monitor and sample
    // format, then record from the monitor, limited to this one stream.
    return impl_->talk(std::uint64_t(0), [&](Impl::Lock& lock) -> std::uint64_t {
        auto playback = impl_->playbackByIndex(lock, stream);
        if (!playback) return 0;
        // The sink's monitor source carries what the stream plays, after its volume and mute.
        Impl::DeviceRequest r(impl_.get());
        auto* op = pa_context_get_sink_info_by_index(
            impl_->context, playback->output,
            [](pa_context*, const pa_sink_info* info, int eol, void* data) {
                auto* request = static_cast<Impl::DeviceRequest*>(data);
                if (eol != 0 || !info) {
                    request->done = true;
                    request->ok = eol > 0;
                    request->impl->wake.notify_all();
                    return;
                }
                // `DeviceInfo` merely carries two numbers here: the index of the monitor goes in
                // the id and the meter's floor in the first channel.
                DeviceInfo d;
                d.device.id = info->monitor_source;
                d.channels = {meterFloor(info->sample_spec.format)}; // the step of the output's samples
                request->items.push_back(d);
            },
            &r);
        if (!impl_->await(lock, op, r.done) || !r.ok || r.items.empty()) return 0;
        // The server accepts a decimal index where a device name is expected.
        const auto monitor = std::to_string(r.items.front().device.id);
        const float floor = float(r.items.front().channels.front());

        // One channel at 25 samples a second. With peak detection each sample is the highest value
        // of its 40 ms, so for an output at 48000 Hz it stands for 1920 frames.
        pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, 25, 1};
        pa_proplist* props = pa_proplist_new();
        pa_proplist_sets(props, PA_PROP_MEDIA_ROLE, std::string(meterStreamRole).c_str());
        pa_proplist_sets(props, PA_PROP_MEDIA_NAME, "Tavrix level meter");
        pa_stream* s = pa_stream_new_with_proplist(impl_->context, "Tavrix level meter", &spec, nullptr, props);
        pa_proplist_free(props);
        if (!s) return 0;
        auto meter = std::make_unique<Impl::Meter>();
        meter->impl = impl_.get();
        meter->stream = s;
        meter->floor = floor;
        // The callbacks keep this bare pointer. It stays valid when the meter moves into `meters`,
        // because the map takes over the unique_ptr and the object itself stays where it is.
        pa_stream_set_read_callback(s, &Impl::onMeterRead, meter.get());
        pa_stream_set_state_callback(s, &Impl::onMeterState, meter.get());
        // Restricts the recording to the one playback stream, and must be set before the stream is
        // connected.
        pa_stream_set_monitor_stream(s, stream);
        pa_buffer_attr attr{};
        attr.maxlength = std::uint32_t(-1);
        // A fragment of a single sample has each peak sent as it is made; larger ones would
        // deliver several peaks late and at once.
        attr.fragsize = sizeof(float);
        // DONT_MOVE ties the meter to this monitor, the one its stream plays through, so the
        // server does not carry it over to another source.
        auto flags = pa_stream_flags_t(PA_STREAM_DONT_MOVE | PA_STREAM_PEAK_DETECT | PA_STREAM_ADJUST_LATENCY);
        if (pa_stream_connect_record(s, monitor.c_str(), &attr, flags) < 0) {
            // Takes off the callbacks before `meter` is destroyed at the return.
            impl_->dropMeterStream(*meter);
            return 0;
        }
        // The connection of the stream is still under way at this point. If it fails later, the
        // token stays valid and the meter reads as ended.
        auto token = impl_->nextMeter++;
        impl_->meters.emplace(token, std::move(meter));
        return token;
    });
}

MeterLevels LinuxAudioSystem::takeMeterLevels(std::uint64_t token) {
    if (!impl_->loop) return {};
    Impl::Lock lock(impl_->loopLock);
    auto it = impl_->meters.find(token);
    // An unknown or closed token reads as silent and ended, so a caller's loop over its meters
    // needs no special case.
    if (it == impl_->meters.end()) return MeterLevels{0, 0, 1.0f / 32768, true};
    // Taking `recent` sets it back to 0, so a meter should have one reader: a second would miss
    // the peaks the first took. After a short peak of 0.8 followed by 0.1, this call gives 0.1 as
    // latest and 0.8 as recent, and the next one no longer shows the 0.8.
    return MeterLevels{it->second->latest.load(), it->second->recent.exchange(0.0f), it->second->floor,
                       it->second->ended.load()};
}

void LinuxAudioSystem::closeMeter(std::uint64_t token) {
    if (!impl_->loop) return;
    Impl::Lock lock(impl_->loopLock);
    auto it = impl_->meters.find(token);
    if (it == impl_->meters.end()) return;
    // The stream is let go before the meter is destroyed, since its callbacks point to the meter.
    // An unknown token was ignored above.
    impl_->dropMeterStream(*it->second);
    impl_->meters.erase(it);
}

// -------------------------------------------------------------------------------------------------------------

AudioSystem& systemAudioSystem() {
    // Made on the first call, which C++ keeps to one thread, and shared by all callers until the
    // program ends.
    static LinuxAudioSystem system;
    return system;
}

std::string processName(std::int32_t pid) {
    if (pid <= 0) return {};
    // The kernel cuts this name to 15 characters, so a longer program name comes out shortened. A
    // process that has ended gives an empty name.
    return cleanName(linux_text::readLine("/proc/" + std::to_string(pid) + "/comm").value_or(std::string()));
}

// Process ids are used again, so an id together with its start time identifies a process. The
// number counts clock ticks since the system started and is meant for comparing.
std::optional<std::uint64_t> userProcessStart(std::int32_t pid) {
    if (pid <= 0) return std::nullopt;
    const std::string folder = "/proc/" + std::to_string(pid);
    struct stat info {};
    // A folder that cannot be read means that the process is gone. One of another user is treated
    // the same way and gives nothing.
    if (::stat(folder.c_str(), &info) != 0 || info.st_uid != ::getuid()) return std::nullopt;
    auto stat = linux_text::readLine(folder + "/stat");
    if (!stat) return std::nullopt;
    // The name sits between the first "(" and the last ")"; the start time is field 22, the 20th after it.
    auto close = stat->rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::string_view rest = std::string_view(*stat).substr(close + 1);
    // `rest` begins with the blank before field 3. Each pass cuts it at the next blank, so after
    // one pass it begins before field 4 and after 19 before field 22.
    for (int field = 0; field < 19; ++field) {
        // Searching from position 1 skips the blank that `rest` begins with; from 0 the loop would
        // never move on.
        auto space = rest.find(' ', 1);
        if (space == std::string_view::npos) return std::nullopt;
        rest = rest.substr(space);
    }
    // Drops the blank in front of the field, so that the number parsed next starts with its first
    // digit and ends before the following blank.
    rest.remove_prefix(1);
    return linux_text::parseNumber<std::uint64_t>(rest.substr(0, rest.find(' ')));
}

} // namespace tavrix::platform
