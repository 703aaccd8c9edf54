/*
 * Checks how sound server clients are gathered into apps, how those apps are ordered, and how a
 * watcher merges a burst of stream changes into one call. The app tests fill an AudioTestWorld
 * with clients, streams and processes, take a process lookup from it and compare what AudioApps
 * returns with an expected list. The collation tests call the sort directly with a locale handed
 * in, so the result does not hang on the language of the machine. The watcher test runs on a
 * virtual clock, so its fifty milliseconds pass without waiting.
 */
#include "AudioTestWorld.hpp"
#include "Support/VirtualScheduler.hpp"
#include "TavrixKit/Audio/AudioActivityWatcher.hpp"
#include "TavrixKit/Audio/AudioApps.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include <unistd.h>

using namespace tavrix;
using test::AudioTestWorld;

// Seven clients go in and two apps come out. Clients 7 and 3 belong to processes 100 and 101, both
// Music, so they merge into one entry with its objects in ascending order, {3, 7}; it counts as
// playing because one of its two streams plays. calendar is listed although it is silent, and only
// playing() leaves it out.
TEST(AudioApps, groupsClientsByAppAndListsOnlyOtherUsersApps) {
    AudioTestWorld world;
    world.addApp(100, "Music", 7, 70, false);
    world.addApp(101, "Music", 3, 30, true); // a second process of the same app
    world.addApp(102, "calendar", 5, 0);
    world.audio.audioClients.push_back({9, 200, false});                       // a tool with no stream
    world.audio.audioClients.push_back({10, std::int32_t(::getpid()), false}); // this program
    // Carries the pid of a Music process, so only its last field keeps it out: grouped by pid
    // alone it would turn Music's objects into {3, 7, 11}.
    world.audio.audioClients.push_back({11, 101, true});                       // our own connection
    world.audio.audioClients.push_back({12, std::nullopt, false});             // no pid stated
    auto lookup = world.lookup();

    auto apps = AudioApps::all(world.audio, *lookup);
    ASSERT_EQ(apps.size(), 2u);
    EXPECT_EQ(apps[0], (AudioApp{world.id("Music"), "Music", world.id("Music"), {3, 7}, true}));
    EXPECT_EQ(apps[1].name, "calendar");
    EXPECT_FALSE(apps[1].isPlaying);
    EXPECT_EQ(AudioApps::playing(world.audio, *lookup).size(), 1u);
}

// Process 200 has no desktop entry, so only a stream makes it an app. Its name is the stream's if
// there is one, then the client's, then the program's, and it has no bundle path.
TEST(AudioApps, aProgramWithoutADesktopEntryThatHasAStreamIsAnAppOfItsOwn) {
    struct Case {
        const char* what;
        std::string clientName;
        bool hasStream;
        // Empty when the client must not be listed at all.
        std::optional<std::string> listedAs;
    } cases[] = {
        {"named by the client", "mpv", true, "mpv"},
        {"named by its stream first", "pw-cat", true, "pw-play"},
        {"else by its program", "", true, "tool200"},
        {"a paused stream counts", "mpv", true, "mpv"},
        {"no stream: not a sound app", "mpv", false, std::nullopt},
    };
    for (const auto& c : cases) {
        AudioTestWorld world;
        world.audio.audioClients.push_back({9, 200, false, c.clientName});
        // The paused case is told apart by its label, so rewording that label in the table would
        // turn its stream into a playing one.
        if (c.hasStream) world.addStream(9, 90, std::string(c.what) != "a paused stream counts");
        // Names the stream just added, so this has to follow addStream(); with no stream, back()
        // would have nothing to refer to.
        if (c.clientName == "pw-cat") world.audio.playback.back().name = "pw-play";
        auto lookup = world.lookup();
        auto apps = AudioApps::all(world.audio, *lookup);
        if (!c.listedAs) {
            EXPECT_TRUE(apps.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(apps.size(), 1u) << c.what;
        EXPECT_EQ(apps[0].name, *c.listedAs) << c.what;
        EXPECT_EQ(apps[0].processObjects, (std::vector<std::uint32_t>{9})) << c.what;
        EXPECT_FALSE(apps[0].bundlePath) << c.what;
    }
}

TEST(AudioApps, sortsPlayingFirstThenByNameIgnoringCase) {
    struct Case {
        bool musicPlays;
        std::vector<std::string> order;
    } cases[] = {{true, {"Music", "calendar"}}, {false, {"calendar", "Music"}}};
    // The second case fails if case counts: bytewise, the capital M of Music comes before the
    // small c of calendar. The first shows that playing outranks the name.
    for (const auto& c : cases) {
        AudioTestWorld world;
        world.addApp(100, "Music", 1, 10, c.musicPlays);
        world.addApp(101, "calendar", 2, 20, false);
        auto lookup = world.lookup();
        auto apps = AudioApps::all(world.audio, *lookup);
        ASSERT_EQ(apps.size(), 2u);
        EXPECT_EQ((std::vector<std::string>{apps[0].name, apps[1].name}), c.order);
    }
}

namespace {

/// American English collation: the system's, else one compiled from the system's locale sources into a
/// temporary folder (glibc reads LOCPATH while the locale is made); none where neither can be had.
std::optional<std::locale> americanCollation() {
    // The constructor throws for a locale the system does not have, which here only means that the
    // next way is tried.
    try {
        return std::locale("en_US.UTF-8");
    } catch (const std::exception&) {
    }
    namespace fs = std::filesystem;
    if (!fs::exists("/usr/bin/localedef") || !fs::exists("/usr/share/i18n/locales/en_US")) return std::nullopt;
    // mkdtemp writes the folder's real name over the six X characters, so the path has to be in a
    // string that can be changed.
    std::string pattern = (fs::temp_directory_path() / "tavrix-locale-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return std::nullopt;
    const fs::path folder = pattern;
    std::optional<std::locale> made;
    const std::string command =
        "/usr/bin/localedef -i en_US -f UTF-8 '" + (folder / "en_US.UTF-8").string() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) == 0) {
        // The old value is copied before setenv runs, since the pointer from getenv may no longer
        // hold it afterwards.
        const char* before = std::getenv("LOCPATH");
        const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
        setenv("LOCPATH", folder.c_str(), 1);
        try {
            made = std::locale("en_US.UTF-8");
        } catch (const std::exception&) {
        }
        // An unset variable and an empty one are not the same, so it is removed again if it was
        // not there before.
        if (saved)
            setenv("LOCPATH", saved->c_str(), 1);
        else
            unsetenv("LOCPATH");
    }
    // With an error code, remove_all reports a failure there instead of throwing, so a folder that
    // cannot be deleted does not cost the test its locale.
    std::error_code ec;
    fs::remove_all(folder, ec);
    return made;
}

// Builds bare apps from the names, sorts them and returns the names in their new order. The app
// whose name equals playing is marked as playing; the empty default marks none, as long as no name
// is empty.
std::vector<std::string> sortedNames(std::vector<std::string> names, const std::locale& collation,
                                     const std::string& playing = {}) {
    std::vector<AudioApp> apps;
    for (auto& name : names)
        apps.push_back({"id:" + name, name, std::nullopt, {}, name == playing});
    AudioApps::sort(apps, collation);
    std::vector<std::string> order;
    for (const auto& app : apps)
        order.push_back(app.name);
    return order;
}

} // namespace

TEST(AudioApps, namesSortInTheUsersCollationIgnoringCase) {
    // Without a collation of its own the classic locale orders the lower-cased names bytewise, so accented
    // names fall behind z; a real collation files them with their letters.
    const std::vector<std::string> names{"zoom", "Audacity", "ärger", "Élan", "banana", "Chrome"};
    // In UTF-8 ä is C3 A4, É is C3 89 and é is C3 A9. Élan therefore lands behind ärger only if
    // its É is lower-cased too; folding just the ASCII letters would put it first.
    EXPECT_EQ(sortedNames(names, std::locale::classic()),
              (std::vector<std::string>{"Audacity", "banana", "Chrome", "zoom", "ärger", "Élan"}));
    EXPECT_EQ(sortedNames({"b", "B", "a", "A"}, std::locale::classic()),
              (std::vector<std::string>{"a", "A", "b", "B"})); // equal names keep their order
    // The user's collation can always be had: the classic one stands in for a locale this system lacks.
    EXPECT_NO_THROW(std::use_facet<std::collate<char>>(AudioApps::userCollation()));

    auto american = americanCollation();
    // Skipping leaves the test here, so the classic checks above have run on every machine and
    // only the ones below depend on the locale.
    if (!american) GTEST_SKIP() << "no American English locale can be made here";
    // Accents and case must not outweigh letters. In the second row Écho precedes éclair because h
    // comes before l, and Eagle precedes both because a comes before c.
    struct Case {
        std::vector<std::string> names;
        std::string playing;
        std::vector<std::string> order;
    } cases[] = {
        {names, "", {"ärger", "Audacity", "banana", "Chrome", "Élan", "zoom"}},
        {{"éclair", "Eagle", "Écho", "ember"}, "", {"Eagle", "Écho", "éclair", "ember"}},
        {{"Zed", "apple", "Mpv"}, "Zed", {"Zed", "apple", "Mpv"}}, // those that play stay first
    };
    for (const auto& c : cases)
        EXPECT_EQ(sortedNames(c.names, *american, c.playing), c.order);
}

// The lookup remembers a process by its pid and start time together. Five passes over the same
// process ask for its origin once; a new start time for pid 100 makes the remembered answer stale,
// so the sixth pass asks again. The pid alone would give a reused pid the old app's identity.
TEST(AudioApps, looksEachProcessUpOncePerStartTime) {
    AudioTestWorld world;
    world.addApp(100, "Music", 1, 10);
    auto lookup = world.lookup();
    for (int i = 0; i < 5; ++i)
        AudioApps::all(world.audio, *lookup);
    EXPECT_EQ(world.origins, 1);
    world.starts[100] = 2; // the pid now belongs to another process
    AudioApps::all(world.audio, *lookup);
    EXPECT_EQ(world.origins, 2);
}

TEST(AudioApps, userAppFolders) {
    struct Case {
        const char* path;
        bool user;
    } cases[] = {
        {"/Applications/Music.app", true},
        {"/System/Applications/Music.app", true},
        {"/home/ana/Applications/Tool.app", true},
        {"/System/Volumes/Preboot/Cryptexes/App/System/Applications/Safari.app", true},
        {"/Library/Apps/Tool.app", false},
        {"/home/ana/Apps/Tool.app", false},
        {"/home/anabel/Applications/Tool.app", false},
    };
    // The home folder has to match as a whole path part: /home/anabel begins with the text
    // /home/ana but is another user's home.
    for (const auto& c : cases)
        EXPECT_EQ(AudioApps::isUserApp(c.path, "/home/ana"), c.user) << c.path;
}

// A stream counts when it is running, records a real input, is not one of our meters and belongs
// to a client of the app. The last row keeps pid 100 but names client 5, while the app only has
// client 4, so the client decides and not the pid.
TEST(AudioApps, inputUseCountsOnlyRecordingOfAnInput) {
    AudioTestWorld world;
    world.addApp(100, "Call", 4, 40);
    auto lookup = world.lookup();
    auto app = AudioApps::all(world.audio, *lookup).at(0);
    struct Case {
        platform::CaptureStream stream;
        bool using_;
    } cases[] = {
        {{100, true, false, false, 4}, true},  {{100, false, false, false, 4}, false}, // paused
        {{100, true, true, false, 4}, false},                                          // records an output's monitor
        {{100, true, false, true, 4}, false},                                          // one of our meters
        {{100, true, false, false, 5}, false},                                         // another client
    };
    for (const auto& c : cases) {
        world.audio.streams = {c.stream};
        EXPECT_EQ(AudioApps::isUsingInput(app, world.audio), c.using_);
    }
    // The stream of the last case is still in place here; an app without process objects matches
    // none.
    EXPECT_FALSE(AudioApps::isUsingInput(AudioApp{}, world.audio));
}

TEST(AudioActivityWatcher, debouncesChangesIntoOneCallAfterFiftyMilliseconds) {
    test::FakeAudioSystem audio;
    test::VirtualScheduler scheduler;
    int calls = 0;
    {
        AudioActivityWatcher watcher([&] { ++calls; }, {}, scheduler, audio);
        // The changes come at 0, 4 and so on up to 36 ms, and the clock stands at 40 ms after the
        // loop. The wait runs from the first change, so the call is due at 50 ms. If each change
        // restarted it, the call would come at 86 ms and the check at 51 ms would find none.
        for (int i = 0; i < 10; ++i) {
            audio.emitStreams();
            scheduler.advance(0.004);
        }
        EXPECT_EQ(calls, 0);
        scheduler.advance(0.011); // 0.05 s after the first change
        EXPECT_EQ(calls, 1);
        scheduler.advance(1.0);
        EXPECT_EQ(calls, 1);
        audio.emitStreams(); // pending when destroyed
    }
    // Destroying the watcher must end its subscription and also drop the call still waiting on the
    // scheduler, which would otherwise raise the count to 2.
    EXPECT_EQ(audio.streamWatcherCount(), 0u);
    scheduler.advance(1.0);
    EXPECT_EQ(calls, 1);
}
