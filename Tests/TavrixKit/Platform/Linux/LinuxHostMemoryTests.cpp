#include "TavrixKit/Platform/Linux/LinuxHostMemory.hpp"

#include "Support/LinuxFixtures.hpp"

#include <gtest/gtest.h>

using namespace tavrix::platform;
using tavrix::test::linuxFixture;

namespace {
constexpr std::uint64_t kPage = 4096;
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
        // AnonPages 507472 + Shmem 12044; Slab 195092 + KernelStack 3088 + PageTables 3368 + SecPageTables 0;
        // no Zswap, zram0 empty; Buffers 22844 + Cached 1288716 − Shmem 12044.
        {"virtual-machine",
         {.internalPages = pages(507472 + 12044),
          .purgeablePages = 0,
          .wiredPages = pages(195092 + 3088 + 3368),
          .compressorPages = 0,
          .externalPages = pages(22844 + 1288716 - 12044)}},
        // Zswap 131072 kB and zram0 mem_used_total 285212672 bytes.
        {"laptop",
         {.internalPages = pages(5212344 + 823456),
          .purgeablePages = 0,
          .wiredPages = pages(834568 + 24576 + 81920 + 2048),
          .compressorPages = (131072 * 1024 + 285212672) / kPage,
          .externalPages = pages(412356 + 6012344 - 823456)}},
        // An older kernel: no Zswap or SecPageTables lines.
        {"hybrid-desktop",
         {.internalPages = pages(3456788 + 234560),
          .purgeablePages = 0,
          .wiredPages = pages(612344 + 18432 + 45056),
          .compressorPages = 0,
          .externalPages = pages(123456 + 6543210 - 234560)}},
    };
    for (const auto& c : cases) {
        LinuxHostMemory memory(linuxFixture(c.fixture), kPage);
        EXPECT_EQ(memory.statistics(), c.expected) << c.fixture;
        EXPECT_EQ(memory.pageSize(), kPage);
    }
    EXPECT_FALSE(LinuxHostMemory(linuxFixture("missing"), kPage).statistics());
    EXPECT_FALSE(LinuxHostMemory(linuxFixture("laptop"), 0).pageSize());
}

TEST(LinuxHostMemory, meminfoParsing) {
    auto info = parseMeminfo("MemTotal:  100 kB\nCached: 7 kB\nAnonPages: x kB\nShmem: 5 MB\nHugePages_Total: 3\n"
                             "Buffers:2 kB\nSlab: 9 kB extra\nnonsense\n");
    EXPECT_EQ(info.memTotal, 100u);
    EXPECT_EQ(info.cached, 7u);
    EXPECT_EQ(info.buffers, 2u);
    EXPECT_FALSE(info.anonPages);               // not a number
    EXPECT_FALSE(info.shmem);                   // not in kB
    EXPECT_FALSE(info.slab);                    // trailing text
    EXPECT_FALSE(vmStatistics(info, 0, kPage)); // AnonPages is needed

    info.anonPages = 10;
    info.shmem = 50; // more shared memory than the file cache holds: the cache is 0, not a wrapped figure
    auto stats = vmStatistics(info, 8192, 1024);
    ASSERT_TRUE(stats);
    EXPECT_EQ(stats->externalPages, 0u);
    EXPECT_EQ(stats->internalPages, 60u);
    EXPECT_EQ(stats->compressorPages, 8u);

    EXPECT_EQ(parseZramMemoryUsed("1073741824 268435456 285212672 0 301989888 1234 0 567 890\n"), 285212672u);
    EXPECT_FALSE(parseZramMemoryUsed("12 34"));
}
