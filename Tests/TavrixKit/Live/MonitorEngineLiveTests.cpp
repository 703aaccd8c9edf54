// Two real full samples on the machine running the tests, checked against /proc and /sys read here.

#include "TavrixKit/Live/MonitorEngine.hpp"
#include "TavrixKit/Platform/Linux/LinuxText.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

using namespace tavrix;
namespace fs = std::filesystem;

namespace {

/// One line of /proc/meminfo in bytes; 0 when it is missing.
std::uint64_t meminfoBytes(std::string_view key) {
    auto text = linux_text::readFile("/proc/meminfo").value_or("");
    std::uint64_t value = 0;
    linux_text::forEachLine(text, [&](std::string_view line) {
        auto kv = linux_text::splitKeyValue(line);
        if (kv && kv->first == key) {
            std::string_view v = kv->second;
            // The first token is the number and the unit after it is ignored. The kernel counts in
            // units of 1024 bytes, so "2048 kB" becomes 2097152.
            value = linux_text::parseU64(linux_text::nextToken(v)).value_or(0) * 1024;
        }
    });
    return value;
}

std::uint64_t memTotalBytes() {
    return meminfoBytes("MemTotal");
}

std::size_t processDirectories() {
    std::size_t n = 0;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        auto name = entry.path().filename().string();
        // Only names made wholly of digits are processes; entries such as "self" or "meminfo" are
        // passed over.
        if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos) ++n;
    }
    return n;
}

/// A TCP connection over loopback inside this process; open while the object lives.
struct LoopbackConnection {
    // -1 marks a descriptor that was never opened, so the destructor can run after the constructor
    // has returned early at any step.
    int listener = -1, client = -1, server = -1;

    LoopbackConnection() {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        // The port stays zero, which lets the kernel pick a free one; getsockname then writes it
        // back into `address` for the connect below.
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener, 1) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return;
        // One thread can do both ends because the kernel completes the connection in the listen
        // queue, before accept is called.
        server = ::accept(listener, nullptr, nullptr);
    }
    ~LoopbackConnection() {
        for (int fd : {client, server, listener})
            if (fd >= 0) ::close(fd);
    }

    /// Sends `bytes` from the client to the server; the number of bytes that arrived.
    std::uint64_t move(std::size_t bytes) {
        if (client < 0 || server < 0) return 0;
        std::vector<char> chunk(16384, 'x');
        std::uint64_t moved = 0;
        // Whole chunks are sent, so the result may exceed `bytes`: 200000 takes 13 chunks of
        // 16384, or 212992.
        while (moved < bytes) {
            ssize_t sent = ::send(client, chunk.data(), chunk.size(), 0);
            if (sent <= 0) break;
            std::size_t got = 0;
            // Each chunk is drained before the next send. Both sockets block and share this
            // thread, so unread data filling the buffers would leave send waiting for ever.
            while (got < static_cast<std::size_t>(sent)) {
                ssize_t n = ::recv(server, chunk.data(), chunk.size(), 0);
                if (n <= 0) return moved + got;
                got += static_cast<std::size_t>(n);
            }
            moved += got;
        }
        return moved;
    }
};

} // namespace

TEST(MonitorEngineLive, loopbackTrafficOfThisProcessCountsUnderItsApp) {
    LoopbackConnection connection;
    MonitorEngine engine(makeSystemEngineSources());
    // The connection already exists here, so this sample is the baseline; waiting for it keeps the
    // traffic below between the two samples.
    engine.sample(SampleDetail::full, 40, false).get();
    ASSERT_GE(connection.move(200'000), 200'000u);
    auto snapshot = engine.sample(SampleDetail::full, 40, false).get();
    // The test does not know which row its own process falls under, so it takes the largest total
    // of any row.
    std::uint64_t best = 0;
    for (const auto& app : snapshot.networkApps)
        best = std::max(best, app.networkInTotal + app.networkOutTotal);
    if (snapshot.networkApps.empty()) GTEST_SKIP() << "per-connection statistics are not readable here";
    EXPECT_GE(best, 200'000u);
}

TEST(MonitorEngineLive, freeAndAvailableMemoryAreTheKernelsWithinATenthOfAPercent) {
    MonitorEngine engine(makeSystemEngineSources());
    // The kernel's figures move between two reads: take the ones just before and just after the sample.
    auto within = [](std::uint64_t ours, std::uint64_t before, std::uint64_t after) {
        // Either reading may be the larger, hence min and max. With 1000 before and 990 after,
        // values from 989.01 to 1001 pass.
        const double low = static_cast<double>(std::min(before, after)) * 0.999;
        const double high = static_cast<double>(std::max(before, after)) * 1.001;
        return static_cast<double>(ours) >= low && static_cast<double>(ours) <= high;
    };
    const std::uint64_t freeBefore = meminfoBytes("MemFree"), availableBefore = meminfoBytes("MemAvailable");
    auto memory = engine.sampleNow(SampleDetail::light, 0, false).memory;
    const std::uint64_t freeAfter = meminfoBytes("MemFree"), availableAfter = meminfoBytes("MemAvailable");
    ASSERT_TRUE(memory);
    EXPECT_PRED3(within, memory->free(), freeBefore, freeAfter);
    EXPECT_PRED3(within, memory->available(), availableBefore, availableAfter);
}

TEST(MonitorEngineLive, twoFullSamplesAgreeWithTheSystem) {
    MonitorEngine engine(makeSystemEngineSources());
    auto first = engine.sample(SampleDetail::full, 40, true).get();
    // The rates need a measurable interval between the two samples.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    auto second = engine.sample(SampleDetail::full, 40, true).get();

    ASSERT_TRUE(second.cpu);
    EXPECT_NEAR(second.cpu->user + second.cpu->system + second.cpu->idle, 1.0, 0.01);
    EXPECT_EQ(second.cpu->perCore.size(), std::thread::hardware_concurrency());

    ASSERT_TRUE(second.memory);
    EXPECT_EQ(second.memory->total, memTotalBytes());

    // Cumulative counters never fall between two reads a second apart, and the rates follow them.
    EXPECT_GE(second.diskReadTotal, first.diskReadTotal);
    EXPECT_GE(second.diskWrittenTotal, first.diskWrittenTotal);
    EXPECT_GE(second.networkInTotal, first.networkInTotal);
    EXPECT_GE(second.diskReadPerSecond, 0);
    // At least a second lies between the samples, so the rate should not exceed the byte
    // difference by much. A difference of 3000 allows up to 4501, and the added 1 leaves room when
    // nothing was read.
    EXPECT_LE(second.diskReadPerSecond, static_cast<double>(second.diskReadTotal - first.diskReadTotal) * 1.5 + 1);

    // The process count is that of /proc, within what starts and ends meanwhile.
    auto counted = static_cast<double>(processDirectories());
    // With 200 directories counted, the tolerance is 200 * 0.1 + 10 = 30 processes either way.
    EXPECT_NEAR(static_cast<double>(second.processCount), counted, counted * 0.1 + 10);
    EXPECT_GT(second.appCount, 0);
    EXPECT_FALSE(second.apps.empty());
    EXPECT_LE(second.apps.size(), 40u);
    EXPECT_LE(second.memoryHeavyApps.size(), 3u);
    for (std::size_t i = 1; i < second.apps.size(); ++i)
        EXPECT_GE(second.apps[i - 1].cpu, second.apps[i].cpu);
    // The list is capped at 40 rows, so the processes of apps cut from it are missing here; the
    // sum is bounded by the process count, not equal to it.
    std::int64_t inApps = 0;
    for (const auto& app : second.apps)
        inApps += app.processCount;
    EXPECT_LE(inApps, second.processCount);

    // "/" was read with its free space.
    ASSERT_TRUE(second.diskCapacity && second.diskAvailable);
    EXPECT_GT(*second.diskCapacity, 0);
    // Free space may pass the capacity only by the purgeable amount, which counts as zero when it
    // is unknown.
    EXPECT_LE(*second.diskAvailable, *second.diskCapacity + (second.diskPurgeable ? *second.diskPurgeable : 0));
}
