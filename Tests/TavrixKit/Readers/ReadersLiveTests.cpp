// The CPU, memory, disk and GPU readers over this machine's own /proc and /sys.

#include "TavrixKit/Platform/Linux/LinuxHostMemory.hpp"
#include "TavrixKit/Platform/Linux/LinuxText.hpp"
#include "TavrixKit/Readers/CPUSampler.hpp"
#include "TavrixKit/Readers/DiskReader.hpp"
#include "TavrixKit/Readers/GPUReader.hpp"
#include "TavrixKit/Readers/MemoryReader.hpp"

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <unistd.h>

namespace {

// Burns CPU until the deadline instead of sleeping, so the counters behind the next sample have
// busy time to show. The volatile sink keeps the compiler from dropping the additions as dead
// code.
void spin(std::chrono::milliseconds duration) {
    volatile std::uint64_t sink = 0;
    auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end)
        for (int i = 0; i < 10000; ++i)
            sink = sink + static_cast<std::uint64_t>(i);
}

} // namespace

TEST(ReadersLive, cpuSharesAddUpToOne) {
    // One sampler serves all three rounds, and the first round must already give a snapshot,
    // before any spin has run.
    tavrix::CPUSampler sampler;
    for (int round = 0; round < 3; ++round) {
        auto snapshot = sampler.sample();
        ASSERT_TRUE(snapshot) << "round " << round;
        EXPECT_NEAR(snapshot->user + snapshot->system + snapshot->idle, 1.0, 0.01);
        EXPECT_FALSE(snapshot->perCore.empty());
        for (double core : snapshot->perCore) {
            EXPECT_GE(core, 0.0);
            EXPECT_LE(core, 1.0);
        }
        EXPECT_GE(snapshot->loadAverage.one, 0.0);
        EXPECT_GE(snapshot->performanceCores, 0);
        spin(std::chrono::milliseconds(150)); // at least one tick elapses before the next call
    }
}

TEST(ReadersLive, memoryTotalIsMemTotal) {
    auto meminfo = tavrix::linux_text::readFile("/proc/meminfo");
    ASSERT_TRUE(meminfo);
    auto memTotal = tavrix::platform::parseMeminfo(*meminfo).memTotal;
    ASSERT_TRUE(memTotal);

    auto snapshot = tavrix::MemoryReader::read();
    ASSERT_TRUE(snapshot);
    // /proc/meminfo counts in units of 1024 bytes while the snapshot counts bytes, so a memTotal
    // of 1000 has to appear as 1024000.
    EXPECT_EQ(snapshot->total, *memTotal * 1024);
    EXPECT_GT(snapshot->app, 0u);
    EXPECT_LE(snapshot->used(), snapshot->total);
    ASSERT_TRUE(snapshot->freeLevel);
    EXPECT_GE(*snapshot->freeLevel, 0);
    EXPECT_LE(*snapshot->freeLevel, 100);
    EXPECT_LE(snapshot->swapUsed, snapshot->swapTotal);
    // The pressure file is missing on kernels without pressure stall information, so a level is
    // demanded only where the file can be read.
    if (tavrix::linux_text::readFile("/proc/pressure/memory")) {
        EXPECT_NE(snapshot->pressure, tavrix::MemoryPressure::unknown);
    }
}

TEST(ReadersLive, diskCountersNeverFall) {
    char path[] = "/tmp/tavrix-disk-XXXXXX";
    // mkstemp overwrites the X's in path with the name it chose. The array must therefore be
    // writable, and the same buffer later names the file to unlink.
    int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    std::string block(64 * 1024, 'x');

    auto previous = tavrix::DiskReader::read("/", false);
    for (int round = 0; round < 20; ++round) {
        // Writing and syncing 64 KiB each round gives the write counter a reason to move between
        // reads. The checks below still accept equal values, because /tmp need not lie on the disk
        // being counted.
        ASSERT_EQ(::write(fd, block.data(), block.size()), static_cast<ssize_t>(block.size()));
        ::fsync(fd);
        auto current = tavrix::DiskReader::read("/", false);
        EXPECT_GE(current.bytesRead, previous.bytesRead) << "round " << round;
        EXPECT_GE(current.bytesWritten, previous.bytesWritten) << "round " << round;
        previous = current;
    }
    ::close(fd);
    ::unlink(path);

    auto root = tavrix::DiskReader::read("/", true);
    // Asserted rather than expected, because the lines below dereference these optionals.
    ASSERT_TRUE(root.capacity && root.available && root.purgeable && root.name);
    EXPECT_GT(*root.capacity, 0);
    EXPECT_LE(*root.available, *root.capacity);
    EXPECT_EQ(*root.purgeable, 0);
    EXPECT_FALSE(root.name->empty());

    std::set<std::string> paths;
    for (const auto& volume : tavrix::DiskReader::volumes()) {
        EXPECT_GT(volume.capacity, 0);
        EXPECT_LE(volume.available, volume.capacity);
        EXPECT_FALSE(volume.name.empty());
        // insert reports false in second for a path already in the set, so a volume listed twice
        // fails here.
        EXPECT_TRUE(paths.insert(volume.path).second) << volume.path;
    }
}

TEST(ReadersLive, gpuIsAbsentExactlyWhenNoDriverOffersFigures) {
    // A reading needs a card whose driver offers the load and both memory figures.
    bool offered = false;
    std::error_code error;
    // The error_code overloads do not throw. Where /sys/class/drm is missing, the iterator starts
    // out equal to end, offered stays false and the reader must return nothing.
    for (std::filesystem::directory_iterator it("/sys/class/drm", error), end; !error && it != end;
         it.increment(error)) {
        // The three figures must come from the same entry: one card with only the load and another
        // with only the memory sizes do not add up to an offer.
        bool all = true;
        for (const char* file : {"gpu_busy_percent", "mem_info_vram_used", "mem_info_vram_total"})
            all = all && tavrix::linux_text::readInteger(it->path() / "device" / file).has_value();
        offered = offered || all;
    }
    auto snapshot = tavrix::GPUReader::read();
    // Checked in both directions: a reading without a capable card fails just as a capable card
    // without a reading does.
    ASSERT_EQ(snapshot.has_value(), offered);
    if (!snapshot) return;
    EXPECT_GE(snapshot->device, 0.0);
    EXPECT_LE(snapshot->device, 1.0);
    EXPECT_LE(snapshot->memoryInUse, snapshot->memoryAllocated);
}
