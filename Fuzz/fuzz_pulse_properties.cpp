// The sound server's properties of capture streams, written from the input: each stream's property list is
// a block of "key=value" lines (the value stored as text) and "key~bytes" lines (stored as bytes without a
// terminating NUL, as a client may set them), blocks separated by a "--" line. The streams are decoded as the
// audio backend decodes them and passed through the microphone reader: every pid it reports is a positive
// one that a running, non-monitor, non-meter stream stated.
#include "FuzzCheck.hpp"
#include "TavrixKit/Platform/Linux/LinuxAudioSystem.hpp"
#include "TavrixKit/Readers/MicrophoneReader.hpp"

#include <pulse/proplist.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

using namespace tavrix;
using namespace tavrix::platform;

namespace {

// An audio system whose only content is the capture streams put into it; everything else answers
// as empty, absent or refused, so the reader's results can come only from those streams.
class Streams final : public AudioSystem {
public:
    std::vector<CaptureStream> streams;

    bool isReachable() override { return true; }
    std::vector<AudioDevice> devices(AudioScope) override { return {}; }
    std::optional<AudioDevice> device(AudioScope, std::uint32_t) override { return std::nullopt; }
    std::optional<std::uint32_t> defaultDevice(AudioScope) override { return std::nullopt; }
    bool setDefaultDevice(AudioScope, std::uint32_t) override { return false; }
    std::vector<double> channelVolumes(AudioScope, std::uint32_t) override { return {}; }
    bool setVolume(AudioScope, std::uint32_t, double) override { return false; }
    std::optional<bool> isMuted(AudioScope, std::uint32_t) override { return std::nullopt; }
    bool setMuted(AudioScope, std::uint32_t, bool) override { return false; }
    std::vector<CaptureStream> captureStreams() override { return streams; }
    std::uint64_t watchDevices(ChangeHandler) override { return 0; }
    void unwatchDevices(std::uint64_t) override {}
    std::vector<AudioClient> clients() override { return {}; }
    std::vector<PlaybackStream> playbackStreams() override { return {}; }
    std::optional<PlaybackStream> playbackStream(std::uint32_t) override { return std::nullopt; }
    bool setStreamGain(std::uint32_t, const std::vector<double>&, float) override { return false; }
    bool setStreamChannels(std::uint32_t, const std::vector<double>&) override { return false; }
    bool setStreamMuted(std::uint32_t, bool) override { return false; }
    bool moveStream(std::uint32_t, std::uint32_t) override { return false; }
    std::optional<StreamMemory> streamMemory(const std::string&) override { return std::nullopt; }
    bool setStreamMemory(const StreamMemory&) override { return false; }
    bool forgetStreamMemory(const std::string&) override { return false; }
    std::uint64_t watchStreams(std::function<void()>) override { return 0; }
    void unwatchStreams(std::uint64_t) override {}
    std::uint64_t openMeter(std::uint32_t) override { return 0; }
    MeterLevels takeMeterLevels(std::uint64_t) override { return {}; }
    void closeMeter(std::uint64_t) override {}
};

/// What the block stated as application.process.id, when it was stored as text.
std::optional<std::string> statedPid(const pa_proplist* list) {
    const char* value = pa_proplist_gets(list, PA_PROP_APPLICATION_PROCESS_ID);
    if (!value) return std::nullopt;
    return std::string(value);
}

} // namespace

// Builds one stream per block, then compares the reader's pids with a count made here from the
// same streams.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    Streams audio;
    std::size_t index = 0;
    // The cap bounds the work for one input; blocks after the 64th are ignored.
    while (!text.empty() && audio.streams.size() < 64) {
        auto end = text.find("\n--\n");
        std::string_view block = text.substr(0, end);
        // Skips the block and the four bytes of its separator: "a=1\n--\nb=2" leaves "b=2".
        // Without a separator the block was the whole rest, and emptying the text ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 4);

        pa_proplist* list = pa_proplist_new();
        while (!block.empty()) {
            auto nl = block.find('\n');
            std::string_view line = block.substr(0, nl);
            block.remove_prefix(nl == std::string_view::npos ? block.size() : nl + 1);
            // The first of the two marks splits the line, so a value may contain either one. Lines
            // with no mark or an empty key are dropped.
            auto split = line.find_first_of("=~");
            if (split == std::string_view::npos || split == 0) continue;
            std::string key(line.substr(0, split));
            std::string value(line.substr(split + 1));
            // c_str() would end at an embedded NUL and set a different, shorter key, so such keys
            // are skipped before the library sees them.
            if (key.find('\0') != std::string::npos || !pa_proplist_key_valid(key.c_str())) continue;
            // The terminating NUL is counted in the stored size, and it is what lets
            // pa_proplist_gets read the value as text. A "~" value goes in without one.
            if (line[split] == '=') value += '\0';
            pa_proplist_set(list, key.c_str(), value.data(), value.size());
        }

        // Streams 3, 7, 11 and so on are not running, so both states occur once an input has four
        // blocks.
        bool running = index % 4 != 3;
        CaptureStream stream = captureStreamOf(list, running);
        require(stream.running == running);
        if (stream.pid) {
            // Only a text property holding the whole number gives a pid.
            auto stated = statedPid(list);
            // The pid must come from the text property and equal what parseClientPid makes of it;
            // a stream with a pid but no text property fails.
            require(stated && *stream.pid > 0 && parseClientPid(*stated) == stream.pid);
        }
        // Freed only after the checks above, since statedPid still reads the list. The stream is
        // used long after this point.
        pa_proplist_free(list);

        // Streams 4, 9, 14 and so on record a monitor. The periods of 4 and 5 differ, so stream 19
        // is the first to be both stopped and on a monitor.
        stream.onMonitor = index % 5 == 4;
        audio.streams.push_back(stream);
        ++index;
    }
    // A missing property list must leave every field at its default except the running flag.
    require(captureStreamOf(nullptr, true) == CaptureStream{.running = true});

    // The pids must follow stream order, one per counting stream. Two streams of one process
    // therefore give its pid twice. The size check after the loop catches surplus pids at the end.
    auto pids = MicrophoneReader::pidsUsingInput(audio);
    std::size_t counting = 0;
    for (const auto& stream : audio.streams) {
        if (!stream.running || stream.onMonitor || stream.isMeter || !stream.pid) continue;
        require(counting < pids.size() && pids[counting] == *stream.pid);
        ++counting;
    }
    require(counting == pids.size());

    auto apps = MicrophoneReader::appsUsingInput(
        [](std::int32_t pid, const std::string&) {
            // Pids divisible by 3 have no name, and the others share seven names: 1 and 8 both
            // become "App 1". This exercises the dropping of empty names and the merging of equal
            // ones.
            return pid % 3 == 0 ? std::string() : "App " + std::to_string(pid % 7);
        },
        audio);
    require(std::is_sorted(apps.begin(), apps.end()));
    // In a sorted list equal names are neighbours, so this proves that each app is listed once.
    require(std::adjacent_find(apps.begin(), apps.end()) == apps.end());
    for (const auto& app : apps)
        require(!app.empty());
    return 0;
}
