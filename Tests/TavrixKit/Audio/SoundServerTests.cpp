// The sound controller over the real PulseAudio server of the test run, and over servers that are missing or
// do not answer.

#include "Support/SoundServerTestSupport.hpp"
#include "TavrixKit/Audio/AudioDeviceWatcher.hpp"
#include "TavrixKit/Audio/SoundController.hpp"
#include "TavrixKit/Platform/Linux/LinuxAudioSystem.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace tavrix;
using namespace std::chrono_literals;
using platform::AudioScope;
using platform::LinuxAudioSystem;

namespace {

// Returns a copy, so the result stays valid when the list is a temporary, as in the calls that
// pass SoundController::inputs(audio) directly. Gives nothing when no device has the uid.
std::optional<AudioOutput> withUID(const std::vector<AudioOutput>& list, std::string_view uid) {
    auto it = std::find_if(list.begin(), list.end(), [&](const AudioOutput& d) { return d.uid == uid; });
    if (it == list.end()) return std::nullopt;
    return *it;
}

std::chrono::milliseconds elapsedSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

/// A socket at `path` that takes each connection and closes it at once, as a server that turns us away
/// would, counting them; gone with the object.
class RefusingServer {
public:
    // Any failure leaves ok_ false and starts no thread, so callers must check ok() before they
    // rely on the server.
    explicit RefusingServer(std::string path) : path_(std::move(path)) {
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The path has to be shorter than sun_path. The address is zeroed, so the byte after the
        // copied path then ends the string.
        if (listener_ < 0 || path_.size() >= sizeof address.sun_path) return;
        std::copy(path_.begin(), path_.end(), address.sun_path);
        // bind() creates the socket file at the path, and the thread starts only once the socket
        // is listening.
        ok_ = ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
              ::listen(listener_, 8) == 0;
        if (ok_)
            thread_ = std::thread([this] {
                while (!stop_) {
                    pollfd ready{listener_, POLLIN, 0};
                    // The wait is cut into slices of 20 ms, so the thread sees stop_ soon after it
                    // is set, even when no client connects.
                    if (::poll(&ready, 1, 20) <= 0) continue;
                    if (int connection = ::accept(listener_, nullptr, nullptr); connection >= 0) {
                        // Counted before the close, so a client that has seen the connection end
                        // is already in the count.
                        ++accepted;
                        ::close(connection);
                    }
                }
            });
    }
    // The thread is joined before the descriptor is closed, because it polls and accepts on that
    // descriptor until it ends. The socket file goes last, which lets a new server bind the same
    // path.
    ~RefusingServer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (listener_ >= 0) ::close(listener_);
        ::unlink(path_.c_str());
    }
    // The thread holds a pointer to this object, and the descriptor and socket file have one
    // owner, so it can be neither copied nor moved.
    RefusingServer(const RefusingServer&) = delete;
    RefusingServer& operator=(const RefusingServer&) = delete;

    bool ok() const { return ok_; }
    // Atomic because the test reads it while the server's thread counts.
    std::atomic<int> accepted = 0;

private:
    std::string path_;
    int listener_ = -1;
    bool ok_ = false;
    std::atomic<bool> stop_ = false;
    std::thread thread_;
};

} // namespace

TEST(SoundServer, listsOutputsAndInputsWithoutMonitorsOrOurOwnDevices) {
    TAVRIX_REQUIRE_SOUND_SERVER();
    // Gives the server an output with our own name prefix, so that the check for hidden devices
    // has something to find.
    test::LoadedModule own("module-null-sink sink_name=com.ferrowind.tavrix.test-tap");
    ASSERT_TRUE(own.loaded());
    LinuxAudioSystem audio;

    auto outputs = SoundController::outputs(audio);
    auto speakers = withUID(outputs, "speakers");
    ASSERT_TRUE(speakers);
    EXPECT_EQ(speakers->name, "Speakers");
    // The speakers read as virtual and are still listed, so being virtual is not enough to hide an
    // output.
    EXPECT_EQ(speakers->transport, AudioOutput::Transport::virtual_);
    EXPECT_TRUE(withUID(outputs, "headphones"));
    for (const auto& d : outputs)
        EXPECT_FALSE(d.uid.starts_with("com.ferrowind.tavrix.")) << d.uid;

    auto inputs = SoundController::inputs(audio);
    auto microphone = withUID(inputs, "microphone");
    ASSERT_TRUE(microphone);
    EXPECT_EQ(microphone->name, "Microphone");
    // PulseAudio offers each output's monitor as a source, named after the output with ".monitor"
    // added. None of them may show up as an input.
    for (const auto& d : inputs)
        EXPECT_FALSE(d.uid.ends_with(".monitor")) << d.uid;
}

// The only live test that changes the server's defaults, so that tests running side by side do not disturb it.
TEST(SoundServer, defaultsVolumesAndMuteReadBackAndEveryDefaultChangeIsWatched) {
    TAVRIX_REQUIRE_SOUND_SERVER();
    LinuxAudioSystem audio;
    auto outputs = SoundController::outputs(audio);
    auto speakers = withUID(outputs, "speakers"), headphones = withUID(outputs, "headphones");
    auto microphone = withUID(SoundController::inputs(audio), "microphone");
    ASSERT_TRUE(speakers && headphones && microphone);
    // Sets a known start before the watcher exists, so that the switch to the headphones below is
    // a real change of default.
    SoundController::setOutput(*speakers, audio);
    SoundController::setInput(*microphone, audio);

    // Atomic because the callback may run on another thread, and declared before the watcher so
    // that it outlives it.
    std::atomic<int> changes = 0;
    AudioDeviceWatcher watcher([&] { ++changes; }, {}, audio);

    SoundController::setOutput(*headphones, audio);
    auto snapshot = SoundController::read(audio);
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->output, headphones);
    EXPECT_EQ(SoundController::defaultOutputUID(audio), "headphones");
    EXPECT_TRUE(test::eventually([&] { return changes >= 1; }, 2s)) << "no change for the default output";

    SoundController::setVolume(0.3, audio);
    // The server keeps volumes as integers, so 0.3 comes back only nearly the same. A missing
    // volume becomes -1 and fails the comparison instead of throwing.
    EXPECT_NEAR(SoundController::read(audio)->volume.value_or(-1), 0.3, 1e-3);
    SoundController::setVolume(1.7, audio);
    // 1.7 is clamped to full volume, which must read back as exactly 1.
    EXPECT_EQ(SoundController::read(audio)->volume, 1.0);
    SoundController::setMuted(true, audio);
    EXPECT_TRUE(SoundController::read(audio)->isMuted);
    SoundController::setMuted(false, audio);
    EXPECT_FALSE(SoundController::read(audio)->isMuted);

    SoundController::setInputVolume(0.25, microphone->id, audio);
    EXPECT_NEAR(SoundController::inputVolume(microphone->id, audio).value_or(-1), 0.25, 1e-3);
    SoundController::setInputMuted(true, microphone->id, audio);
    EXPECT_EQ(SoundController::isInputMuted(microphone->id, audio), true);
    SoundController::setInputMuted(false, microphone->id, audio);
    SoundController::setInputVolume(1, microphone->id, audio);

    // An output's monitor as the server's default source is no default input. A server with a session manager
    // (PipeWire's) takes the new default in its own time, so the old one may still be read at first.
    ASSERT_EQ(std::system("pactl set-default-source speakers.monitor >/dev/null 2>&1"), 0);
    // The test is for a missing value, not for id 0, which is a valid input.
    EXPECT_TRUE(test::eventually([&] { return !SoundController::defaultInputID(audio); }, 2s))
        << "the monitor as default source reads as input " << SoundController::defaultInputID(audio).value_or(0);

    // Earlier switches have already raised the count, so the wait below is for one more than the
    // count at this point.
    int before = changes;
    SoundController::setInput(*microphone, audio);
    EXPECT_EQ(SoundController::defaultInputID(audio), microphone->id);
    SoundController::setOutput(*speakers, audio);
    EXPECT_TRUE(test::eventually([&] { return changes >= before + 1; }, 2s)) << "no change for the default output";
    EXPECT_EQ(SoundController::read(audio)->output, speakers);
}

// Called without an audio system, read() must reach the same server as the other live tests, which
// its speakers show.
TEST(SoundServer, theSessionServerIsTheDefault) {
    TAVRIX_REQUIRE_SOUND_SERVER();
    auto snapshot = SoundController::read();
    ASSERT_TRUE(snapshot);
    EXPECT_TRUE(withUID(snapshot->outputs, "speakers"));
}

// The socket doesn't exist, so connecting fails without a wait. The 600 ms cover all four calls
// together, the dropped write included.
TEST(SoundServer, aMissingServerGivesNoSoundStateAtOnce) {
    LinuxAudioSystem audio("unix:/nonexistent/tavrix-test/native");
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(SoundController::read(audio));
    EXPECT_TRUE(SoundController::outputs(audio).empty());
    EXPECT_FALSE(SoundController::defaultOutputUID(audio));
    SoundController::setVolume(0.5, audio);
    EXPECT_LT(elapsedSince(start), 600ms);
}

TEST(SoundServer, aServerThatNeverAnswersCostsOneConnectTimeThenNothingUntilTheRetry) {
    // A socket that accepts connections into its backlog and never says a word.
    auto folder = std::filesystem::temp_directory_path() / ("tavrix-silent-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    auto path = (folder / "native").string();
    int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::copy(path.begin(), path.end(), address.sun_path);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 8), 0);

    // Short times keep the test quick, and the retry pause of 2 s is long enough for the second
    // round of calls to fall inside it.
    LinuxAudioSystem::Timing timing;
    timing.connect = 300ms;
    timing.request = 100ms;
    timing.retry = 2s;
    LinuxAudioSystem audio("unix:" + path, timing);

    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(SoundController::read(audio));
    auto first = elapsedSince(start);
    // The first read must really wait for the connect time of 300 ms. The lower bound leaves 50 ms
    // of slack, and the upper one allows for a slow machine.
    EXPECT_GE(first, 250ms);
    EXPECT_LT(first, 1000ms);

    // These calls come within the retry pause, so they must return without connecting. Another
    // attempt would cost 300 ms, twice the limit for both calls.
    start = std::chrono::steady_clock::now();
    EXPECT_FALSE(SoundController::read(audio));
    EXPECT_TRUE(SoundController::inputs(audio).empty());
    EXPECT_LT(elapsedSince(start), 150ms);

    ::close(listener);
    std::filesystem::remove_all(folder);
}

TEST(SoundServer, aWatchedServerThatFailsIsTriedEverLessOftenUntilItsSocketIsMadeAnew) {
    auto folder = std::filesystem::temp_directory_path() / ("tavrix-refusing-" + std::to_string(::getpid()));
    // A folder left behind under the same process id could still hold a socket file, and bind()
    // would then fail.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const auto path = (folder / "native").string();
    auto server = std::make_unique<RefusingServer>(path);
    ASSERT_TRUE(server->ok());

    LinuxAudioSystem::Timing timing;
    // The first pause between attempts, which the later ones grow from.
    timing.retry = 100ms;
    LinuxAudioSystem audio("unix:" + path, timing);
    // The test makes no controller calls, so the attempts counted below come from the watched
    // system on its own.
    AudioDeviceWatcher watcher([] {}, {}, audio);

    // Each failed attempt doubles the pause: the seventh comes after 0.1 + 0.2 + 0.4 + 0.8 + 1.6 + 3.2 s, where a
    // fixed pause would have made it within a second.
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(test::eventually([&] { return server->accepted >= 7; }, 60s));
    // The six pauses add up to 6.3 s, so the bound leaves 0.3 s of slack.
    EXPECT_GE(elapsedSince(start), 6s);

    // The socket made anew is tried at once, not after the 6.4 s now due, and the pauses are short again.
    server.reset();
    // The old server has to be gone first, as its destructor removes the socket file and would
    // otherwise take the new one's. The new server counts from 0 again.
    server = std::make_unique<RefusingServer>(path);
    ASSERT_TRUE(server->ok());
    start = std::chrono::steady_clock::now();
    EXPECT_TRUE(test::eventually([&] { return server->accepted >= 3; }, 20s));
    // With the pauses reset, three attempts need about 0.1 + 0.2 s. If the old pause had stayed,
    // the second attempt alone would break the limit.
    EXPECT_LT(elapsedSince(start), 3s);

    server.reset();
    std::filesystem::remove_all(folder);
}
