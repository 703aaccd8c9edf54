#include "Support/FakeAudioSystem.hpp"
#include "Support/SoundServerTestSupport.hpp"
#include "TavrixKit/Platform/Linux/LinuxAudioSystem.hpp"
#include "TavrixKit/Readers/MicrophoneReader.hpp"

#include <pulse/proplist.h>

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
    auto nameFor = [&](std::int32_t pid, const std::string&) {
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

    // A program no desktop entry names goes by the name its stream states; an app keeps its own name, and the
    // system stays out whatever it states.
    struct Stated {
        platform::ProcessOrigin origin;
        std::string stated;
        std::string name;
    } stated[] = {
        {{"/opt/pulse/bin/pacat", std::nullopt}, "parecord", "parecord"},
        {{"/usr/bin/pw-cat", AppIdentity{Kind::tool, "pw-cat"}}, "pw-record", "pw-record"},
        {{"/tmp/x/myrecorder", std::nullopt}, " My\nRecorder ", "My Recorder"},
        {{"/opt/pw/bin/pw-cat", std::nullopt}, "", "pw-cat"},
        {{"/usr/bin/acme-studio", AppIdentity{Kind::app, acme}}, "acme-rec", "Acme Studio"},
        {{"/usr/bin/pipewire", AppIdentity::system()}, "pipewire", ""},
    };
    for (const auto& c : stated)
        EXPECT_EQ(MicrophoneReader::appName(c.origin, c.stated), c.name) << c.origin.path;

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

    auto apps = MicrophoneReader::appsUsingInput(
        [](std::int32_t pid, const std::string&) { return platform::processName(pid); }, audio);
    EXPECT_NE(std::find(apps.begin(), apps.end(), "pacat"), apps.end());
    // By default a process is named after whom it counts under: pacat run by us is a tool, which goes by the
    // name its client states (unless this runs as a system service, whose processes are the system's and left
    // out).
    auto recorderOrigin = platform::processOrigin(recorder.pid());
    ASSERT_TRUE(recorderOrigin && recorderOrigin->app);
    apps = MicrophoneReader::appsUsingInput(
        [](std::int32_t pid, const std::string& stated) { return MicrophoneReader::appName(pid, stated); }, audio);
    bool listed = std::find(apps.begin(), apps.end(), "tavrix-test-recorder") != apps.end();
    EXPECT_EQ(listed, recorderOrigin->app->kind != AppIdentity::Kind::system);

    const auto ended = recorder.pid();
    recorder.stop();
    EXPECT_TRUE(test::eventually([&] { return !contains(MicrophoneReader::pidsUsingInput(audio), ended); }, 20s));
}

TEST(MicrophoneReader, aStreamOpenedOnlyToMeasurePeaksIsALevelMeterOnBothServers) {
    struct Case {
        std::vector<std::pair<const char*, const char*>> properties;
        const char* resampleMethod;
        bool meter;
    } cases[] = {
        {{{"application.name", "Recorder"}}, "speex-float-1", false},
        {{{"application.name", "Mixer"}}, "peaks", true},                             // PulseAudio's peak detection
        {{{"resample.peaks", "true"}, {"stream.monitor", "true"}}, "PipeWire", true}, // PipeWire's
        {{{"media.role", "com.ferrowind.tavrix.meter"}}, "", true},                   // ours
    };
    for (const auto& c : cases) {
        pa_proplist* list = pa_proplist_new();
        for (const auto& [key, value] : c.properties)
            pa_proplist_sets(list, key, value);
        const CaptureStream s = platform::captureStreamOf(list, true, c.resampleMethod);
        EXPECT_EQ(s.isMeter, c.meter) << c.resampleMethod;
        pa_proplist_free(list);
    }
}

TEST(MicrophoneReaderLive, everyRecorderIsListedByItsProcessAndStatedNameAndAPeakMeterIsNot) {
    TAVRIX_REQUIRE_SOUND_SERVER();
    platform::LinuxAudioSystem audio;
    const auto folder = std::filesystem::temp_directory_path() / ("tavrix-recorders-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    struct Remove {
        std::filesystem::path path;
        ~Remove() { std::filesystem::remove_all(path); }
    } remove{folder};
    // A renamed copy of the server's own recorder: its stream states no process (only its client does).
    const bool pipewire = test::testingPipeWire();
    const auto renamed = folder / "myrecorder";
    std::filesystem::copy_file(pipewire ? "/usr/bin/pw-cat" : "/usr/bin/pacat", renamed);

    std::vector<std::unique_ptr<test::Subprocess>> recorders;
    std::map<std::string, std::string> expected; // program → the name listed
    auto record = [&](std::vector<std::string> arguments, const std::string& name) {
        recorders.push_back(std::make_unique<test::Subprocess>(arguments));
        ASSERT_GT(recorders.back()->pid(), 0) << arguments.front();
        expected[arguments.front()] = name;
    };
    record({"parecord", "--device=microphone", "--raw"}, "parecord");
    if (pipewire) {
        record({"pw-record", "--target", "microphone", "/dev/null"}, "pw-record");
        record({renamed.string(), "--record", "--target", "microphone", "/dev/null"}, "myrecorder");
    } else {
        record({renamed.string(), "--record", "--device=microphone"}, "myrecorder");
    }
    // A mixer's level meter on the microphone: a peak-detecting capture, which is no recording.
    test::Subprocess meter({std::string(TAVRIX_TEST_HELPERS) + "/peak_meter", "microphone"});
    ASSERT_GT(meter.pid(), 0);

    auto self = platform::processOrigin(::getpid());
    if (self && self->app && self->app->kind == AppIdentity::Kind::system)
        GTEST_SKIP() << "running as a system service: its recorders are the system's";
    std::vector<std::string> names;
    const bool allListed = test::eventually(
        [&] {
            names = MicrophoneReader::appsUsingInput(
                MicrophoneReader::NameForPid(
                    [](std::int32_t pid, const std::string& stated) { return MicrophoneReader::appName(pid, stated); }),
                audio);
            for (const auto& [program, name] : expected)
                if (std::find(names.begin(), names.end(), name) == names.end()) return false;
            return true;
        },
        20s);
    std::string shown;
    for (const auto& n : names)
        shown += n + "; ";
    EXPECT_TRUE(allListed) << shown;
    auto pids = MicrophoneReader::pidsUsingInput(audio);
    for (const auto& r : recorders)
        EXPECT_TRUE(contains(pids, r->pid())) << shown;
    EXPECT_EQ(std::find(names.begin(), names.end(), "pw-cat"), names.end()) << shown;
    EXPECT_EQ(std::find(names.begin(), names.end(), "pacat"), names.end()) << shown;
    // The meter measures all along, and is never listed.
    ASSERT_TRUE(test::eventually(
        [&] {
            const auto streams = audio.captureStreams();
            return std::any_of(streams.begin(), streams.end(),
                               [&](const CaptureStream& s) { return s.pid == meter.pid() && s.running; });
        },
        20s));
    EXPECT_FALSE(contains(MicrophoneReader::pidsUsingInput(audio), meter.pid()));
    EXPECT_EQ(std::find(names.begin(), names.end(), "Level Meter"), names.end()) << shown;
}
