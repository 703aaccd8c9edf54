/*
 * Checks how page counts and named system values become a memory snapshot. Page counts are
 * multiplied by the page size, while the total, swap, pressure and free level come from the named
 * values. Only missing page counts make the reading fail; any other missing source leaves its
 * figures at their defaults.
 */
#include "TavrixKit/Readers/MemoryReader.hpp"

#include "Support/FakeHostMemory.hpp"
#include "Support/FakeSystemValues.hpp"

#include <gtest/gtest.h>

using tavrix::MemoryPressure;
using tavrix::MemorySnapshot;
namespace MemoryReader = tavrix::MemoryReader;

namespace {

struct MemoryReaderTest : ::testing::Test {
    tavrix::test::FakeHostMemory memory;
    tavrix::test::FakeSystemValues values;

    void SetUp() override {
        memory.size = 16384;
        memory.stats = tavrix::platform::VMStatistics{.internalPages = 1000,
                                                      .purgeablePages = 100,
                                                      .wiredPages = 200,
                                                      .compressorPages = 300,
                                                      .externalPages = 400};
    }
};

} // namespace

TEST_F(MemoryReaderTest, figuresComeFromPagesAndNamedValues) {
    values.setInt64("hw.memsize", 17'179'869'184);
    values.setSwap(2'147'483'648, 536'870'912);
    values.setInt32("kern.memorystatus_vm_pressure_level", 2);
    values.setInt32("kern.memorystatus_level", 37);

    auto snapshot = MemoryReader::read(memory, values);
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->total, 17'179'869'184u);
    // App memory is internal less purgeable pages, 1000 - 100. Purgeable pages count as cache
    // instead, with the external ones: 100 + 400 = 500.
    EXPECT_EQ(snapshot->app, 900u * 16384);
    EXPECT_EQ(snapshot->wired, 200u * 16384);
    EXPECT_EQ(snapshot->compressed, 300u * 16384);
    EXPECT_EQ(snapshot->cached, 500u * 16384);
    EXPECT_EQ(snapshot->purgeable, 100u * 16384);
    EXPECT_EQ(snapshot->swapTotal, 2'147'483'648u);
    EXPECT_EQ(snapshot->swapUsed, 536'870'912u);
    EXPECT_EQ(snapshot->pressure, MemoryPressure::warning);
    EXPECT_EQ(snapshot->freeLevel, 37);
    // Used is app, wired and compressed: 900 + 200 + 300 pages. Free takes the 500 cached pages
    // off the total as well, hence 1900.
    EXPECT_EQ(snapshot->used(), 1400u * 16384);
    EXPECT_EQ(snapshot->free(), 17'179'869'184u - 1900u * 16384);
}

TEST_F(MemoryReaderTest, pressureLevelsMapToCases) {
    const std::pair<std::optional<std::int32_t>, MemoryPressure> cases[] = {
        {1, MemoryPressure::normal},
        {2, MemoryPressure::warning},
        {3, MemoryPressure::unknown},
        {4, MemoryPressure::critical},
        {0, MemoryPressure::unknown},
        {-1, MemoryPressure::unknown},
        {std::nullopt, MemoryPressure::unknown},
    };
    for (auto [level, expected] : cases) {
        // The values last from row to row, so the old level is erased; otherwise the row without a
        // level would still read -1.
        values.values.erase("kern.memorystatus_vm_pressure_level");
        if (level) values.setInt32("kern.memorystatus_vm_pressure_level", *level);
        auto snapshot = MemoryReader::read(memory, values);
        ASSERT_TRUE(snapshot);
        EXPECT_EQ(snapshot->pressure, expected) << (level ? *level : -999);
    }
}

TEST_F(MemoryReaderTest, morePurgeableThanInternalPagesGivesNoAppMemory) {
    memory.stats->internalPages = 50;
    memory.stats->purgeablePages = 80;
    auto snapshot = MemoryReader::read(memory, values);
    ASSERT_TRUE(snapshot);
    // 50 - 80 would wrap in unsigned arithmetic, so the difference stops at 0. The cache still
    // takes all 80 purgeable pages: 400 + 80.
    EXPECT_EQ(snapshot->app, 0u);
    EXPECT_EQ(snapshot->cached, 480u * 16384);
}

TEST_F(MemoryReaderTest, missingSourcesGiveZerosUnknownAndAbsent) {
    // Without a page size the counts cannot be turned into bytes, so they give 0 although they are
    // present.
    memory.size.reset();
    values.values["vm.swapusage"] = tavrix::platform::RawValue(40, 0xFF); // longer than the record
    auto snapshot = MemoryReader::read(memory, values);
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(*snapshot, MemorySnapshot{}); // every page figure 0, no total, no swap, pressure unknown, no level

    memory.stats.reset();
    EXPECT_FALSE(MemoryReader::read(memory, values));
}

TEST(MemorySnapshot, freeNeverWrapsAndAvailableIsThenTheCache) {
    MemorySnapshot snapshot;
    snapshot.total = 1000;
    snapshot.app = 600;
    snapshot.wired = 200;
    snapshot.compressed = 100;
    snapshot.cached = 300;
    // Used 900 and cached 300 exceed the total of 1000, so free stops at 0. Available is free plus
    // cached, here 0 + 300 and below 50 + 50.
    EXPECT_EQ(snapshot.free(), 0u);
    EXPECT_EQ(snapshot.available(), 300u);
    snapshot.cached = 50;
    EXPECT_EQ(snapshot.free(), 50u);
    EXPECT_EQ(snapshot.available(), 100u);
}
