/*
 * Feeds made-up accelerator properties through a fake registry and checks the snapshot read from
 * them. The first service with readable properties is used, its percentages become fractions, and
 * a missing figure becomes zero. Without an accelerator or a dictionary of statistics there is no
 * snapshot at all.
 */
#include "TavrixKit/Readers/GPUReader.hpp"

#include "Support/FakeRegistry.hpp"

#include <gtest/gtest.h>

using tavrix::GPUSnapshot;
using tavrix::platform::Properties;
namespace GPUReader = tavrix::GPUReader;

TEST(GPUReader, readsThePerformanceStatisticsOfTheFirstAccelerator) {
    tavrix::test::FakeRegistry registry;
    registry.classes["IOAccelerator"] = std::vector<std::optional<Properties>>{
        std::nullopt, // properties that cannot be read: the next service is used
        Properties{{"gpu-core-count", 10},
                   {"PerformanceStatistics",
                    {{"Device Utilization %", 42},
                     {"Renderer Utilization %", 40},
                     {"In use system memory", 1'073'741'824u},
                     {"Alloc system memory", 2'147'483'648u},
                     {"gpu-core-count", 99}}}},
        Properties{{"PerformanceStatistics", {{"Device Utilization %", 99}}}},
    };
    auto snapshot = GPUReader::read(registry);
    ASSERT_TRUE(snapshot);
    // 42 % becomes 0.42. A value of 0.99 would mean that the later accelerator had been taken.
    EXPECT_DOUBLE_EQ(snapshot->device, 0.42);
    EXPECT_DOUBLE_EQ(snapshot->renderer, 0.40);
    EXPECT_DOUBLE_EQ(snapshot->tiler, 0.0); // missing
    EXPECT_EQ(snapshot->memoryInUse, 1'073'741'824u);
    EXPECT_EQ(snapshot->memoryAllocated, 2'147'483'648u);
    EXPECT_EQ(snapshot->cores, 10);            // from the accelerator itself, not its statistics
    EXPECT_FALSE(snapshot->hasRendererShares); // the tiler share is missing

    registry.classes["IOAccelerator"] = std::vector<std::optional<Properties>>{
        Properties{{"PerformanceStatistics", {{"Renderer Utilization %", 0}, {"Tiler Utilization %", 3}}}}};
    snapshot = GPUReader::read(registry);
    ASSERT_TRUE(snapshot);
    // Presence decides, not size: a renderer share of 0 beside a tiler share of 3 % still counts
    // as having both.
    EXPECT_TRUE(snapshot->hasRendererShares);
    EXPECT_DOUBLE_EQ(snapshot->tiler, 0.03);
}

TEST(GPUReader, absentWithoutAcceleratorOrStatistics) {
    tavrix::test::FakeRegistry registry;
    EXPECT_FALSE(GPUReader::read(registry));

    registry.classes["IOAccelerator"] = std::vector<std::optional<Properties>>{Properties{{"gpu-core-count", 8}}};
    EXPECT_FALSE(GPUReader::read(registry));

    // Text in place of the dictionary counts as no statistics.
    registry.classes["IOAccelerator"] =
        std::vector<std::optional<Properties>>{Properties{{"PerformanceStatistics", "busy"}}};
    EXPECT_FALSE(GPUReader::read(registry));

    registry.classes["IOAccelerator"] =
        std::vector<std::optional<Properties>>{Properties{{"PerformanceStatistics", Properties::object()}}};
    // An empty dictionary is still a dictionary, so a snapshot comes back with its default figures
    // instead of nothing.
    EXPECT_EQ(GPUReader::read(registry), GPUSnapshot{});
}
