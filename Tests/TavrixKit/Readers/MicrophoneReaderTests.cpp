#include "Support/FakeAudioSystem.hpp"
#include "Support/SoundServerTestSupport.hpp"
#include "TavrixKit/Readers/MicrophoneReader.hpp"
#include "TavrixKit/Platform/Linux/LinuxAudioSystem.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

using namespace tavrix;
using namespace std::chrono_literals;
using platform::CaptureStream;
using test::FakeAudioSystem;

namespace {

CaptureStream stream(std::optional<std::int32_t> pid, bool running = true, bool onMonitor = false,
                     bool isMeter = false) {
    return {pid, running, onMonitor, isMeter, {}};
}

bool contains(const std::vector<std::int32_t>& pids, std::int32_t pid) {
    return std::find(pids.begin(), pids.end(), pid) != pids.end();
}

} // namespace

TEST(MicrophoneReader, onlyRunningStreamsOnInputDevicesCount) {
    FakeAudioSystem audio;
    audio.streams = {
        stream(101),                    // recording the microphone
        stream(102, false),             // paused
        stream(103, true, true),        // recording what an output plays
        stream(104, true, false, true), // one of our level meters
        stream(std::nullopt),           // a client that gives no pid
        stream(105),
        stream(101), // a second stream of the same process
    };
    EXPECT_EQ(MicrophoneReader::pidsUsingInput(audio), (std::vector<std::int32_t>{101, 105, 101}));
    audio.reachable = false;
    EXPECT_TRUE(MicrophoneReader::pidsUsingInput(audio).empty());
}

TEST(MicrophoneReader, appsAreNamedOnceSortedAndWithoutThisProgramOrUnnamedProcesses) {
    FakeAudioSystem audio;
    const auto self = std::int32_t(::getpid());
    audio.streams = {stream(30), stream(10), stream(self), stream(20), stream(40), stream(50)};
    std::map<std::int32_t, std::string> names = {
        {10, "Video Call"}, {20, "Recorder"}, {30, "Video Call"}, {40, ""}, {self, "Tavrix"}};
    auto nameFor = [&](std::int32_t pid) {
        auto it = names.find(pid);
        return it == names.end() ? std::string() : it->second; // 50 has gone, 40 is a system process
    };
    EXPECT_EQ(MicrophoneReader::appsUsingInput(nameFor, audio), (std::vector<std::string>{"Recorder", "Video Call"}));

    audio.streams.clear();
    EXPECT_TRUE(MicrophoneReader::appsUsingInput(nameFor, audio).empty());
}

TEST(MicrophoneReader, processesAreNamedAfterTheirAppAndTheSystemIsLeftOut) {
    using tavrix::AppIdentity;
    using Kind = AppIdentity::Kind;
    const std::string acme = TAVRIX_FIXTURES "/apps/names/acme-studio.desktop";
    struct Case {
        std::optional<platform::ProcessOrigin> origin;
        std::string name;
    } cases[] = {
        {std::nullopt, ""}, // gone, or its path could not be read
        {platform::ProcessOrigin{"/usr/libexec/audiod", std::nullopt}, ""},
        {platform::ProcessOrigin{"/opt/rec/bin/recorder", std::nullopt}, "recorder"},
        {platform::ProcessOrigin{"/Applications/Some.app/Contents/MacOS/Helper", std::nullopt}, "Some"},
        {platform::ProcessOrigin{"/usr/bin/pipewire", AppIdentity::system()}, ""},
        {platform::ProcessOrigin{"/usr/bin/acme-studio", AppIdentity{Kind::app, acme}}, "Acme Studio"},
        {platform::ProcessOrigin{"/home/u/bin/rec", AppIdentity{Kind::tool, "rec"}}, "rec"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MicrophoneReader::appName(c.origin), c.name) << (c.origin ? c.origin->path : "none");

    // A running process is classified as the sampler classifies it; one that is not running has no name.
    auto self = platform::processOrigin(::getpid());
    ASSERT_TRUE(self && self->app);
    EXPECT_EQ(self->path, std::filesystem::read_symlink("/proc/self/exe").string());
    EXPECT_EQ(MicrophoneReader::appName(std::int32_t(::getpid())), MicrophoneReader::appName(self));
    if (self->app->kind != Kind::system) {
        EXPECT_FALSE(MicrophoneReader::appName(std::int32_t(::getpid())).empty());
    }
    EXPECT_FALSE(platform::processOrigin(-1));
    EXPECT_EQ(MicrophoneReader::appName(std::int32_t(-1)), "");
}

TEST(MicrophoneReaderLive, aRecordingOfTheMicrophoneCountsAndMonitorsAndMetersDoNot) {
    TAVRIX_REQUIRE_SOUND_SERVER();
    platform::LinuxAudioSystem audio;
    test::Subprocess monitor({"pacat", "--record", "--device=speakers.monitor", "--client-name=tavrix-test-monitor"});
    test::Subprocess meter({"pacat", "--record", "--device=microphone", "--client-name=tavrix-test-meter",
                            "--property=media.role=" + std::string(platform::meterStreamRole)});
    test::Subprocess recorder({"pacat", "--record", "--device=microphone", "--client-name=tavrix-test-recorder"});
    ASSERT_GT(monitor.pid(), 0);
    ASSERT_GT(meter.pid(), 0);
    ASSERT_GT(recorder.pid(), 0);

    // A new capture stream may be reported paused for a moment before it records (PipeWire's server reports
    // a stream corked until its node is linked and running): every stream is taken once it records, so the
    // monitor and the meter are left out for what they are, not for being paused.
    std::map<std::int32_t, CaptureStream> streams;
    ASSERT_TRUE(test::eventually(
        [&] {
            streams.clear();
            for (const auto& s : audio.captureStreams())
                if (s.pid) streams[*s.pid] = s;
            for (auto pid : {monitor.pid(), meter.pid(), recorder.pid()})
                if (!streams.contains(pid) || !streams[pid].running) return false;
            return true;
        },
        20s))
        << "the recording clients did not show up recording";
    EXPECT_TRUE(streams[monitor.pid()].onMonitor);
    EXPECT_TRUE(streams[meter.pid()].isMeter);
    EXPECT_EQ(streams[recorder.pid()], (CaptureStream{recorder.pid(), true, false, false, {}}));

    auto pids = MicrophoneReader::pidsUsingInput(audio);
    EXPECT_TRUE(contains(pids, recorder.pid()));
    EXPECT_FALSE(contains(pids, monitor.pid()));
    EXPECT_FALSE(contains(pids, meter.pid()));

    auto apps = MicrophoneReader::appsUsingInput(&platform::processName, audio);
    EXPECT_NE(std::find(apps.begin(), apps.end(), "pacat"), apps.end());
    // By default a process is named after whom it counts under: pacat run by us is a tool of that name
    // (unless this runs as a system service, whose processes are the system's and left out).
    auto recorderOrigin = platform::processOrigin(recorder.pid());
    ASSERT_TRUE(recorderOrigin && recorderOrigin->app);
    apps = MicrophoneReader::appsUsingInput([](std::int32_t pid) { return MicrophoneReader::appName(pid); }, audio);
    bool listed = std::find(apps.begin(), apps.end(), "pacat") != apps.end();
    EXPECT_EQ(listed, recorderOrigin->app->kind != AppIdentity::Kind::system);

    const auto ended = recorder.pid();
    recorder.stop();
    EXPECT_TRUE(test::eventually([&] { return !contains(MicrophoneReader::pidsUsingInput(audio), ended); }, 20s));
}
