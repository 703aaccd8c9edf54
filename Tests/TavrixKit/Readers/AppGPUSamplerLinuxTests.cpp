// GPU time from DRM fdinfo: the parser over real fdinfo formats, and the clients over fixture /proc trees.
#include "TavrixKit/Platform/Linux/LinuxGPUClients.hpp"
#include "TavrixKit/Platform/Linux/LinuxText.hpp"
#include "TavrixKit/Readers/AppGPUSampler.hpp"

#include "Support/VirtualClock.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <unistd.h>

namespace tavrix::platform {
namespace {

namespace fs = std::filesystem;
using Key = LinuxProcessFiles::ProcessKey;

// Each folder below this one is a root with its own proc tree, so a test chooses its machine by
// folder name.
const fs::path kFixtures = fs::path(TAVRIX_FIXTURES) / "drm";

// An unreadable file is reported with EXPECT, because ASSERT cannot be used in a function that
// returns a value. The caller then gets an empty text and its loop goes on to the remaining cases.
std::string fixture(const std::string& relative) {
    auto text = linux_text::readFile(kFixtures / relative);
    EXPECT_TRUE(text) << relative;
    return text.value_or("");
}

TEST(AppGPUSamplerLinux, fdinfoOfEachDriverFormat) {
    struct Case {
        const char* file;
        std::optional<DrmClientUsage> expected;
    };
    // Engines are compared as a vector, so the expected lists also fix their order. An engine at 0
    // ns stays in the list, and a client without engine times is still a client, unlike nullopt.
    const Case cases[] = {
        {"amdgpu/proc/1850/fdinfo/13",
         DrmClientUsage{"amdgpu", "0000:0b:00.0", 5, {{"gfx", 81234567890}, {"dma", 1234000}}}},
        // A card node the compositor keeps open: a client, but no engine has run anything.
        {"amdgpu/proc/1850/fdinfo/12", DrmClientUsage{"amdgpu", "0000:0b:00.0", 4, {}}},
        {"amdgpu/proc/3022/fdinfo/10", DrmClientUsage{"amdgpu", "0000:0b:00.0", 12, {{"compute", 2500000000}}}},
        // "drm-engine-capacity-video: 2" is an engine count, not a time.
        {"i915/proc/2207/fdinfo/41",
         DrmClientUsage{"i915",
                        "0000:00:02.0",
                        7,
                        {{"render", 48502611993}, {"copy", 0}, {"video", 1503003}, {"video-enhance", 0}}}},
        // Xe counts cycles; those lines are not nanoseconds.
        {"i915/proc/2400/fdinfo/4", DrmClientUsage{"xe", "0000:00:02.0", 3, {}}},
        {"none/proc/4100/fdinfo/3", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseDrmFdinfo(fixture(c.file)), c.expected) << c.file;
}

TEST(AppGPUSamplerLinux, fdinfoLinesThatDoNotCount) {
    // The id has to be an unsigned number. Without one the whole text is no client, even when a
    // well-formed engine line follows.
    EXPECT_EQ(parseDrmFdinfo("drm-client-id:\tabc\ndrm-engine-gfx:\t5 ns\n"), std::nullopt);
    EXPECT_EQ(parseDrmFdinfo("drm-client-id:\t-1\n"), std::nullopt);

    // The client id comes last here, so the parser may not rely on line order. Another unit, no
    // unit, an empty engine name and text after the unit each drop their line. Of the two gfx
    // lines the first counts, 12 and not 99. The compute time is the largest 64-bit value and is
    // kept; the video time is one more and is dropped instead of wrapping to 0.
    auto usage = parseDrmFdinfo("drm-engine-gfx:\t12 ns\n"
                                "drm-engine-dma:\t12 us\n"
                                "drm-engine-enc:\t12\n"
                                "drm-engine-:\t12 ns\n"
                                "drm-engine-dec:\t12 ns extra\n"
                                "drm-engine-gfx:\t99 ns\n"
                                "drm-engine-compute:\t18446744073709551615 ns\n"
                                "drm-engine-video:\t18446744073709551616 ns\n"
                                "drm-client-id:\t8"); // no final line feed
    ASSERT_TRUE(usage);
    EXPECT_EQ(usage->clientId, 8u);
    EXPECT_EQ(usage->engines,
              (std::vector<DrmEngineTime>{{"gfx", 12}, {"compute", std::numeric_limits<std::uint64_t>::max()}}));
    // 12 plus the 64-bit maximum would wrap around to 11, so the sum stops at the maximum.
    EXPECT_EQ(usage->engineTime(), std::numeric_limits<std::uint64_t>::max());
}

/// A writable copy of a fixture tree, whose engine times a test can move on.
struct Tree {
    fs::path root;
    explicit Tree(const std::string& name) {
        // The process id keeps test programs that run at the same time apart. Two live trees of
        // the same name within one process would share a folder.
        root = fs::temp_directory_path() / ("tavrix-drm-" + std::to_string(::getpid()) + "-" + name);
        // Leftovers of an earlier run have to go first, since copy reports an error for a file
        // that already exists.
        fs::remove_all(root);
        // Links are copied as links. Without that option copy would follow them and fail where a
        // target does not exist.
        fs::copy(kFixtures / name, root, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    }
    ~Tree() { fs::remove_all(root); }

    /// Replaces "drm-engine-<engine>:\t<old> ns" by `ns` in /proc/PID/fdinfo/FD.
    void setEngine(int pid, int fd, const std::string& engine, std::uint64_t ns) const {
        auto path = root / "proc" / std::to_string(pid) / "fdinfo" / std::to_string(fd);
        std::string text = linux_text::readFile(path).value();
        // The colon and tab belong to the key, so "video" cannot match a "video-enhance" line.
        std::string key = "drm-engine-" + engine + ":\t";
        auto at = text.find(key);
        ASSERT_NE(at, std::string::npos) << path;
        // The line feed itself is kept. If the last line has none, end is npos and replace stops
        // at the end of the text.
        auto end = text.find('\n', at);
        text.replace(at, end - at, key + std::to_string(ns) + " ns");
        std::ofstream(path, std::ios::trunc) << text;
    }
};

std::shared_ptr<LinuxProcessFiles> filesAt(const fs::path& root) {
    LinuxProcessFiles::Options options;
    options.root = root;
    // A fixed user makes the result independent of the account that runs the tests.
    options.uid = 1000;
    options.bootTime = [] { return std::uint64_t{1} << 50; }; // every fixture process has settled
    return std::make_shared<LinuxProcessFiles>(options);
}

// Compositor, game, the game's child (sharing the game's client through an inherited fd) and root's X server.
const std::vector<Key> kAmdProcesses = {{1850, 100}, {3021, 5000}, {3022, 5100}, {977, 50}};

TEST(AppGPUSamplerLinux, eachClientCountsOnceForTheFirstStartedHolder) {
    Tree tree("amdgpu");
    auto files = filesAt(tree.root);
    // The clients take their processes from this list, so refresh has to come before gpuTime.
    files->refresh(kAmdProcesses);
    test::VirtualClock clock;
    LinuxGPUClients clients(files, clock);
    // Watching starts at 0; root's process is not ours.
    EXPECT_EQ(clients.gpuTime(), (GPUTimes{{1850, 0}, {3021, 0}, {3022, 0}}));

    clock.advance(1.0);
    tree.setEngine(1850, 13, "gfx", 81234567890 + 250'000'000); // fds 13 and 30 are one client
    tree.setEngine(1850, 30, "gfx", 81234567890 + 250'000'000);
    tree.setEngine(3021, 9, "gfx", 412000000000 + 400'000'000);
    // The child's copy of the shared client moves along with the game's, yet the 400 ms may show
    // up once. Process 3021 started at 5000 and 3022 at 5100, so they go to 3021, and 3022 gets
    // just the 100 ms of its own compute client.
    tree.setEngine(3022, 9, "gfx", 412000000000 + 400'000'000);
    tree.setEngine(3022, 10, "compute", 2500000000 + 100'000'000);
    EXPECT_EQ(clients.gpuTime(), (GPUTimes{{1850, 250'000'000}, {3021, 400'000'000}, {3022, 100'000'000}}));

    // The game ends; its child keeps the shared client, which now counts for the child, without a jump.
    files->refresh({{1850, 100}, {3022, 5100}, {977, 50}});
    clock.advance(1.0);
    tree.setEngine(3022, 9, "gfx", 412000000000 + 700'000'000);
    // The shared client went from 400 to 700 ms since the last reading, so the child gains 300 ms
    // on top of its 100. The 400 ms already counted for the game are not handed over.
    EXPECT_EQ(clients.gpuTime(), (GPUTimes{{1850, 250'000'000}, {3022, 400'000'000}}));
}

TEST(AppGPUSamplerLinux, aClientAddsAtMostTheTimeThatPassed) {
    Tree tree("amdgpu");
    auto files = filesAt(tree.root);
    files->refresh(kAmdProcesses);
    test::VirtualClock clock;
    LinuxGPUClients clients(files, clock);
    // The sampler gets clients of its own, so the direct gpuTime calls do not move the readings it
    // compares. Both take their first reading before the clock advances.
    AppGPUSampler sampler(std::make_shared<LinuxGPUClients>(files, clock), clock);
    clients.gpuTime();
    EXPECT_TRUE(sampler.sample().empty());

    // In one second the game's client kept graphics, compute and copy engines busy for 2.6 s together.
    clock.advance(1.0);
    tree.setEngine(3021, 9, "gfx", 412000000000 + 900'000'000);
    tree.setEngine(3021, 9, "compute", 1500000 + 900'000'000);
    tree.setEngine(3021, 9, "dma", 88000000 + 800'000'000);
    tree.setEngine(1850, 13, "gfx", 81234567890 + 250'000'000);
    // 900 + 900 + 800 ms make 2600 ms, which is cut to the 1000 ms that passed.
    EXPECT_EQ(clients.gpuTime().at(3021), 1'000'000'000u);
    auto shares = sampler.sample();
    EXPECT_DOUBLE_EQ(shares.at(3021), 1.0);
    EXPECT_DOUBLE_EQ(shares.at(1850), 0.25);
    // A process whose time did not grow has no entry, instead of a share of 0.
    EXPECT_EQ(shares.count(3022), 0u);
}

TEST(AppGPUSamplerLinux, aReusedPidIsLeftOutOnceInsteadOfComparedWithTheOldProcess) {
    Tree tree("amdgpu");
    auto files = filesAt(tree.root);
    test::VirtualClock clock;
    LinuxGPUClients clients(files, clock);
    files->refresh(kAmdProcesses);
    clients.gpuTime();
    clock.advance(1.0);
    tree.setEngine(3022, 10, "compute", 2500000000 + 500'000'000);
    EXPECT_EQ(clients.gpuTime().at(3022), 500'000'000u);

    // The start time changes from 5100 to 9000, and that alone tells the new process from the old
    // one.
    files->refresh({{1850, 100}, {3021, 5000}, {3022, 9000}, {977, 50}}); // same pid, another process
    clock.advance(1.0);
    // The pid is missing, not 0, for one call. That reading becomes the new starting point.
    EXPECT_EQ(clients.gpuTime().count(3022), 0u);
    clock.advance(1.0);
    tree.setEngine(3022, 10, "compute", 2500000000 + 600'000'000);
    // 600 - 500 = 100 ms, counted from the reading taken when the new process was first seen.
    EXPECT_EQ(clients.gpuTime().at(3022), 100'000'000u);
}

TEST(AppGPUSamplerLinux, clientsWithoutNanosecondEnginesAreLeftOut) {
    auto files = filesAt(kFixtures / "i915");
    files->refresh({{2207, 10}, {2290, 20}, {2400, 30}});
    test::VirtualClock clock;
    LinuxGPUClients clients(files, clock);
    // Process 2400 holds the Xe client, which has cycles but no nanoseconds. It is absent, while
    // the other two start at 0.
    EXPECT_EQ(clients.gpuTime(), (GPUTimes{{2207, 0}, {2290, 0}}));
}

TEST(AppGPUSamplerLinux, noDrmClientMeansNoGPUTime) {
    auto files = filesAt(kFixtures / "none");
    files->refresh({{4100, 10}});
    test::VirtualClock clock;
    auto clients = std::make_shared<LinuxGPUClients>(files, clock);
    // A process without a DRM client gets no entry at all, so the sampler has nothing to divide
    // even after time has passed.
    EXPECT_TRUE(clients->gpuTime().empty());
    AppGPUSampler sampler(clients, clock);
    sampler.sample();
    clock.advance(1.0);
    EXPECT_TRUE(sampler.sample().empty());
}

TEST(AppGPUSamplerLinux, liveSystemReadsCleanly) {
    auto files = std::make_shared<LinuxProcessFiles>();
    files->refresh(LinuxProcessFiles::readProcessKeys());
    AppGPUSampler sampler(std::make_shared<LinuxGPUClients>(files));
    EXPECT_TRUE(sampler.sample().empty());
    // The real clock is in use here, so real time has to pass between the two samples.
    usleep(20'000);
    auto shares = sampler.sample();
    if (!fs::exists("/dev/dri")) {
        EXPECT_TRUE(shares.empty());
    }
    for (const auto& [pid, share] : shares) {
        EXPECT_GT(pid, 0);
        EXPECT_GT(share, 0.0);
        // The limit of the elapsed time holds per client. A process with several clients can
        // therefore exceed 1.0, and the bound has to leave room for that.
        EXPECT_LT(share, 8.0);
    }
}

} // namespace
} // namespace tavrix::platform
