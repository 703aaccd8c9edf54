/*
 * Checks that device changes reach a watcher's callback one by one, away from the thread that
 * reports them, and stop once the watcher is gone. The first tests emit changes by hand from a
 * fake audio system; the live ones need a sound server and either load sinks into it or run a
 * private server of their own. Calls arrive on another thread, so results are kept in atomics or
 * under a mutex and are awaited with a time limit.
 */
#include "Support/FakeAudioSystem.hpp"
#include "Support/SoundServerTestSupport.hpp"
#include "TavrixKit/Audio/AudioDeviceWatcher.hpp"
#include "TavrixKit/Audio/SoundController.hpp"
#include "TavrixKit/Platform/Linux/LinuxAudioSystem.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

using namespace tavrix;
using namespace std::chrono_literals;
using platform::AudioDeviceChange;
using platform::LinuxAudioSystem;
using test::FakeAudioSystem;

TEST(AudioDeviceWatcher, callsOncePerChangeOnItsOwnThreadWithoutDebouncing) {
    FakeAudioSystem audio;
    std::mutex mutex;
    std::vector<std::thread::id> threads;
    // The mutex and the list are declared before the watcher, so they outlive it and a late call
    // still finds them.
    AudioDeviceWatcher watcher(
        [&] {
            std::lock_guard<std::mutex> lock(mutex);
            threads.push_back(std::this_thread::get_id());
        },
        {}, audio);

    // A new device that also becomes the default output and the default input.
    audio.emit(AudioDeviceChange::deviceList);
    audio.emit(AudioDeviceChange::defaultOutput);
    audio.emit(AudioDeviceChange::defaultInput);
    ASSERT_TRUE(test::eventually(
        [&] {
            std::lock_guard<std::mutex> lock(mutex);
            return threads.size() >= 3;
        },
        2s));
    // Leaves time for a fourth call, which would be wrong, to show up before the count is checked.
    std::this_thread::sleep_for(50ms);
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(threads.size(), 3u);
    for (auto id : threads)
        EXPECT_NE(id, std::this_thread::get_id()) << "ran on the audio system's thread";
}

// With an executor the watcher hands over each call instead of making it, and nothing happens
// until the executor runs it. posted rises before the call is run, so once called is 2, posted can
// be read without waiting.
TEST(AudioDeviceWatcher, theExecutorDeliversEveryCall) {
    FakeAudioSystem audio;
    std::atomic<int> posted = 0, called = 0;
    AudioDeviceWatcher watcher([&] { ++called; },
                               [&](std::function<void()> call) {
                                   ++posted;
                                   call();
                               },
                               audio);
    audio.emit(AudioDeviceChange::deviceList);
    audio.emit(AudioDeviceChange::deviceList);
    ASSERT_TRUE(test::eventually([&] { return called == 2; }, 2s));
    EXPECT_EQ(posted, 2);
}

TEST(AudioDeviceWatcher, stopsWatchingWhenDestroyedEvenFromItsOwnCall) {
    FakeAudioSystem audio;
    std::atomic<int> called = 0;
    {
        AudioDeviceWatcher watcher([&] { ++called; }, {}, audio);
        EXPECT_EQ(audio.watcherCount(), 1u);
    }
    EXPECT_EQ(audio.watcherCount(), 0u);
    // Nobody is watching any more, so this change must not be counted; the total of 1 at the end
    // comes from the second watcher alone.
    audio.emit(AudioDeviceChange::deviceList);

    std::atomic<bool> done = false;
    std::unique_ptr<AudioDeviceWatcher> watcher;
    // The callback destroys the very watcher that is running it. A destructor that waited for the
    // running call to end would wait for itself, and done would not be set within the two seconds.
    watcher = std::make_unique<AudioDeviceWatcher>(
        [&] {
            ++called;
            watcher.reset();
            done = true;
        },
        AudioDeviceWatcher::Executor{}, audio);
    audio.emit(AudioDeviceChange::defaultOutput);
    ASSERT_TRUE(test::eventually([&] { return done.load(); }, 2s));
    EXPECT_EQ(called, 1);
    EXPECT_EQ(audio.watcherCount(), 0u);
}

TEST(AudioDeviceWatcherLive, reportsDevicesComingAndGoingAndMayReadTheServerFromItsCall) {
    TAVRIX_REQUIRE_SOUND_SERVER();
    LinuxAudioSystem audio;
    // The pid keeps the sink's name apart from those of other test processes that use the same
    // server.
    const std::string name = "tavrix-watch-" + std::to_string(::getpid());
    std::atomic<bool> seen = false, gone = false;
    AudioDeviceWatcher watcher(
        [&] {
            // A call does not say what changed, so each one reads the output list and notes
            // whether the sink is in it.
            bool listed = false;
            for (const auto& d : SoundController::outputs(audio))
                listed = listed || d.uid == name;
            (listed ? seen : gone) = true;
        },
        {}, audio);
    {
        test::LoadedModule sink("module-null-sink sink_name=" + name);
        ASSERT_TRUE(sink.loaded());
        EXPECT_TRUE(test::eventually([&] { return seen.load(); }, 3s));
        // A call made before the sink was listed may have set this already. It is cleared while
        // the sink is still there, so only its removal at the end of the block can count.
        gone = false;
    }
    EXPECT_TRUE(test::eventually([&] { return gone.load(); }, 3s));
}

TEST(AudioDeviceWatcherLive, ourOwnDevicesComeAndGoUnreported) {
    TAVRIX_REQUIRE_SOUND_SERVER();
    LinuxAudioSystem audio;
    std::atomic<int> changes = 0;
    AudioDeviceWatcher watcher([&] { ++changes; }, {}, audio);
    // Other tests may change the shared server meanwhile: one quiet attempt out of eight is enough.
    bool quiet = false;
    for (int attempt = 0; attempt < 8 && !quiet; ++attempt) {
        // Each attempt starts from zero, so noise in an earlier one does not spoil it.
        changes = 0;
        {
            // Apart from the pid, the name with its prefix is what sets this sink apart from the
            // one in the test above, and it makes the sink count as ours.
            test::LoadedModule own("module-null-sink sink_name=com.ferrowind.tavrix.watch-" +
                                   std::to_string(::getpid()));
            ASSERT_TRUE(own.loaded());
            // Waits after loading and again after unloading, so that a report of either has time
            // to arrive and be counted.
            std::this_thread::sleep_for(300ms);
        }
        std::this_thread::sleep_for(300ms);
        quiet = changes == 0;
    }
    EXPECT_TRUE(quiet);
}

TEST(AudioDeviceWatcherLive, reportsTheServerGoingAwayAndComingBack) {
    TAVRIX_REQUIRE_SOUND_SERVER(); // for the pulseaudio program
    auto folder = std::filesystem::temp_directory_path() / ("tavrix-private-pulse-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "runtime");
    // The XDG rules ask for a runtime folder that only its owner can enter.
    std::filesystem::permissions(folder / "runtime", std::filesystem::perms::owner_all);
    const auto socket = (folder / "native").string();
    // With -n the server skips its default startup script, so it has just the two modules named
    // here and a single output. The idle time of -1 keeps it running while no client is connected.
    auto startServer = [&] {
        return std::make_unique<test::Subprocess>(
            std::vector<std::string>{"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                                     "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket,
                                     "--load=module-null-sink sink_name=private"},
            // Its own folders, and off the test's session bus, where the shared server holds the sound server's name.
            std::vector<std::string>{"HOME=" + folder.string(), "XDG_RUNTIME_DIR=" + (folder / "runtime").string(),
                                     "PULSE_RUNTIME_PATH=" + (folder / "runtime").string(),
                                     "DBUS_SESSION_BUS_ADDRESS=", "DISPLAY="});
    };
    auto server = startServer();
    ASSERT_TRUE(test::eventually([&] { return std::filesystem::exists(socket); }, 5s));

    LinuxAudioSystem::Timing timing;
    // A short retry lets the returned server be noticed soon.
    timing.retry = 200ms;
    LinuxAudioSystem audio("unix:" + socket, timing);
    std::atomic<int> changes = 0;
    AudioDeviceWatcher watcher([&] { ++changes; }, {}, audio);
    // The connection has to stand before the server is stopped, or there would be no loss to
    // report.
    ASSERT_TRUE(audio.isReachable());

    server->stop();
    EXPECT_TRUE(test::eventually([&] { return changes == 1; }, 20s)) << "server loss not reported";
    // Clears away a socket file the stopped server may have left, so that the new one can take the
    // same path.
    std::filesystem::remove(socket);
    server = startServer();
    EXPECT_TRUE(test::eventually([&] { return changes == 2; }, 20s)) << "server return not reported";
    // The private sink is the only output, so a size of 1 shows that the list really comes from
    // the restarted server.
    EXPECT_TRUE(test::eventually([&] { return SoundController::outputs(audio).size() == 1; }, 20s));

    // The server goes first, as its home, runtime folder and socket are all in the folder deleted
    // next.
    server.reset();
    std::filesystem::remove_all(folder);
}
