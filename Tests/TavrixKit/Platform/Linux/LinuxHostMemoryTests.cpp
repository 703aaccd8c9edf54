/*
 * Checks how meminfo figures and the memory used by zram are turned into page counts that add up
 * to the machine's total. The first test compares whole fixture trees, the second feeds made-up
 * figures through parseMeminfo and vmStatistics and applies the memory reader's formula, and the
 * third covers malformed lines and zram text. The rule behind them is that internal, wired,
 * compressor, external and free pages share out the total, even when the kernel's figures
 * contradict each other.
 */
#include "TavrixKit/Platform/Linux/LinuxHostMemory.hpp"

#include "Support/LinuxFixtures.hpp"

#include <gtest/gtest.h>

using namespace tavrix::platform;
using tavrix::test::linuxFixture;

namespace {
constexpr std::uint64_t kPage = 4096;
// Rounds down to whole pages: 50772 kB is 12693 pages. Where the expected values convert a sum in
// one call, splitting it could lose a page to rounding.
std::uint64_t pages(std::uint64_t kilobytes) {
    return kilobytes * 1024 / kPage;
}
} // namespace

TEST(LinuxHostMemory, pageCountsOfFixtures) {
    struct Case {
        const char* fixture;
        VMStatistics expected;
    };
    const Case cases[] = {
        // MemTotal 24729976, MemFree 22369924, MemAvailable 23526304; SUnreclaim 44316 + KernelStack 3088 +
        // PageTables 3368 + SecPageTables 0; no Zswap, zram0 empty.
        {"virtual-machine",
         {.internalPages = pages(24729976) - pages(23526304) - pages(44316 + 3088 + 3368),
          .purgeablePages = 0,
          .wiredPages = pages(44316 + 3088 + 3368),
          .compressorPages = 0,
          .externalPages = pages(23526304) - pages(22369924)}},
        // MemTotal 16119960, MemFree 1203448, MemAvailable 7345112; Zswap 131072 kB and zram0 mem_used_total
        // 285212672 bytes.
        {"laptop",
         {.internalPages = pages(16119960) - pages(7345112) - (131072 * 1024 + 285212672) / kPage -
                           pages(322224 + 24576 + 81920 + 2048),
          .purgeablePages = 0,
          .wiredPages = pages(322224 + 24576 + 81920 + 2048),
          .compressorPages = (131072 * 1024 + 285212672) / kPage,
          .externalPages = pages(7345112) - pages(1203448)}},
        // An older kernel: no Zswap or SecPageTables lines.
        {"hybrid-desktop",
         {.internalPages = pages(32631612) - pages(27012344) - pages(212344 + 18432 + 45056),
          .purgeablePages = 0,
          .wiredPages = pages(212344 + 18432 + 45056),
          .compressorPages = 0,
          .externalPages = pages(27012344) - pages(20123456)}},
    };
    for (const auto& c : cases) {
        LinuxHostMemory memory(linuxFixture(c.fixture), kPage);
        EXPECT_EQ(memory.statistics(), c.expected) << c.fixture;
        EXPECT_EQ(memory.pageSize(), kPage);
    }
    EXPECT_FALSE(LinuxHostMemory(linuxFixture("missing"), kPage).statistics());
    // A page size of 0 is reported as absent, so that nobody divides by it.
    EXPECT_FALSE(LinuxHostMemory(linuxFixture("laptop"), 0).pageSize());
}

TEST(LinuxHostMemory, freeAndAvailableAreTheKernelsOwn) {
    // The memory reader's formula over the page counts: used = internal + wired + compressor,
    // free = total − used − external, available = free + external.
    struct Case {
        const char* what;
        const char* meminfo; // kB
        std::uint64_t zram;
        std::uint64_t free, available; // kB
    } cases[] = {
        {"ordinary", "MemTotal: 1000 kB\nMemFree: 300 kB\nMemAvailable: 700 kB\nSlab: 50 kB\n", 0, 300, 700},
        {"no MemAvailable line", "MemTotal: 1000 kB\nMemFree: 300 kB\nBuffers: 20 kB\nCached: 200 kB\nShmem: 40 kB\n",
         0, 300, 480},
        {"more kernel and compressed memory than is used",
         "MemTotal: 1000 kB\nMemFree: 300 kB\nMemAvailable: 900 kB\nZswap: 60 kB\nSlab: 400 kB\n", 64 * 1024, 300, 900},
        {"MemAvailable below MemFree", "MemTotal: 1000 kB\nMemFree: 300 kB\nMemAvailable: 200 kB\n", 0, 300, 300},
        {"MemFree above MemTotal", "MemTotal: 1000 kB\nMemFree: 1200 kB\nMemAvailable: 1300 kB\n", 0, 1000, 1000},
    };
    // A page of 1024 bytes makes every page count equal to its kB figure. Without MemAvailable it
    // is estimated as 300 + 20 + 200 - 40 = 480. With 900 available only 100 kB are in use, so the
    // 400 of slab, 60 of Zswap and 64 of zram have to be cut to fit. MemAvailable is raised to
    // MemFree when it is lower, and both are limited to MemTotal.
    for (const auto& c : cases) {
        auto stats = vmStatistics(parseMeminfo(c.meminfo), c.zram, 1024);
        ASSERT_TRUE(stats) << c.what;
        const std::uint64_t used = stats->internalPages + stats->wiredPages + stats->compressorPages;
        // The counts are unsigned, so parts that exceeded the total would wrap to a huge number
        // and fail this check. The 1000 is the MemTotal shared by all cases.
        EXPECT_EQ(1000 - used - stats->externalPages, c.free) << c.what;
        EXPECT_EQ(c.free + stats->externalPages, c.available) << c.what;
    }
}

TEST(LinuxHostMemory, meminfoParsing) {
    // A line that cannot be used loses only its own field and the others are still read; the space
    // after the colon is optional, as in "Buffers:2 kB".
    auto info = parseMeminfo("MemTotal:  100 kB\nCached: 7 kB\nAnonPages: x kB\nShmem: 5 MB\nHugePages_Total: 3\n"
                             "Buffers:2 kB\nSlab: 9 kB extra\nSUnreclaim: 4 kB\nnonsense\n");
    EXPECT_EQ(info.memTotal, 100u);
    EXPECT_EQ(info.cached, 7u);
    EXPECT_EQ(info.buffers, 2u);
    EXPECT_EQ(info.sUnreclaim, 4u);
    EXPECT_FALSE(info.anonPages);               // not a number
    EXPECT_FALSE(info.shmem);                   // not in kB
    EXPECT_FALSE(info.slab);                    // trailing text
    EXPECT_FALSE(vmStatistics(info, 0, kPage)); // MemFree is needed

    info.memFree = 20;
    info.shmem = 50; // more shared memory than the file cache holds: the cache is 0, not a wrapped figure
    // 8192 bytes of zram at 1024 bytes a page are 8 compressor pages. With no Slab figure, the
    // wired pages come from SUnreclaim alone, 4, which leaves 100 - 20 - 8 - 4 = 68 internal
    // pages.
    auto stats = vmStatistics(info, 8192, 1024);
    ASSERT_TRUE(stats);
    EXPECT_EQ(stats->externalPages, 0u);
    EXPECT_EQ(stats->compressorPages, 8u);
    EXPECT_EQ(stats->wiredPages, 4u);
    EXPECT_EQ(stats->internalPages, 100u - 20 - 8 - 4);

    // The memory used is the third number of the line, so text with only two numbers gives no
    // value.
    EXPECT_EQ(parseZramMemoryUsed("1073741824 268435456 285212672 0 301989888 1234 0 567 890\n"), 285212672u);
    EXPECT_FALSE(parseZramMemoryUsed("12 34"));
}
