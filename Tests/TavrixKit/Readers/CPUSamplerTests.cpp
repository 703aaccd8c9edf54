/*
 * Checks the load shares that CPUSampler derives from per-core tick counters. The sampler
 * remembers the last readable counters, and each call divides the rise since then into user,
 * system and idle; the first call counts from zero. Tests drive it by setting ticks, sampling,
 * then setting ticks again, so the order of calls is part of each case. No real time is involved:
 * the counters alone decide the result.
 */
#include "TavrixKit/Readers/CPUSampler.hpp"

#include "Support/FakeCPUTicks.hpp"
#include "Support/FakeSystemValues.hpp"

#include <gtest/gtest.h>

using tavrix::CPUSampler;
using tavrix::CPUSnapshot;
using tavrix::platform::CoreTicks;

namespace {

struct CPUSamplerTest : ::testing::Test {
    tavrix::test::FakeCPUTicks ticks;
    tavrix::test::FakeSystemValues values;
    // Declared last because it keeps using the two fakes: ticks changed after construction are
    // seen by the next sample.
    CPUSampler sampler{ticks, values};
};

} // namespace

TEST_F(CPUSamplerTest, firstSampleCoversTheTimeSinceBoot) {
    //                         user system idle nice
    ticks.ticks = {{CoreTicks{60, 20, 100, 20}, CoreTicks{10, 10, 180, 0}}};
    ticks.load = {{1.5, 1.25, 1.0}};
    values.setInt32("hw.perflevel0.logicalcpu", 8);
    values.setInt32("hw.perflevel1.logicalcpu", 4);

    auto snapshot = sampler.sample();
    ASSERT_TRUE(snapshot);
    // Nice time counts as user time: 60 + 20 from the first core and 10 + 0 from the second make
    // 90. Each core has 200 ticks, so the whole is 400.
    EXPECT_DOUBLE_EQ(snapshot->user, 90.0 / 400);
    EXPECT_DOUBLE_EQ(snapshot->system, 30.0 / 400);
    EXPECT_DOUBLE_EQ(snapshot->idle, 280.0 / 400);
    EXPECT_NEAR(snapshot->user + snapshot->system + snapshot->idle, 1.0, 1e-12);
    EXPECT_DOUBLE_EQ(snapshot->total(), 120.0 / 400);
    ASSERT_EQ(snapshot->perCore.size(), 2u);
    // A core's figure is its share of ticks that were not idle: 100 of 200 for the first, 20 of
    // 200 for the second.
    EXPECT_DOUBLE_EQ(snapshot->perCore[0], 0.5);
    EXPECT_DOUBLE_EQ(snapshot->perCore[1], 0.1);
    EXPECT_EQ(snapshot->loadAverage, (CPUSnapshot::LoadAverage{1.5, 1.25, 1.0}));
    EXPECT_EQ(snapshot->performanceCores, 8);
    EXPECT_EQ(snapshot->efficiencyCores, 4);
}

TEST_F(CPUSamplerTest, missingLoadAndCoreCountsGiveZeros) {
    // Only ticks are set. Load and core counts are extras, so their absence must not cost the
    // caller the snapshot.
    ticks.ticks = {{CoreTicks{1, 1, 1, 1}}};
    auto snapshot = sampler.sample();
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->loadAverage, (CPUSnapshot::LoadAverage{0, 0, 0}));
    EXPECT_EQ(snapshot->performanceCores, 0);
    EXPECT_EQ(snapshot->efficiencyCores, 0);
}

TEST_F(CPUSamplerTest, noElapsedTickGivesAbsentAndTheNextCallCountsFromThere) {
    ticks.ticks = {{CoreTicks{100, 100, 100, 100}}};
    ASSERT_TRUE(sampler.sample());
    // The same counters again leave a total of zero to divide by, so there is no snapshot instead
    // of a NaN.
    EXPECT_FALSE(sampler.sample());

    ticks.ticks = {{CoreTicks{130, 110, 160, 100}}};
    auto snapshot = sampler.sample();
    ASSERT_TRUE(snapshot);
    // Deltas of 30 user, 10 system and 60 idle make 100 ticks.
    EXPECT_DOUBLE_EQ(snapshot->user, 0.3);
    EXPECT_DOUBLE_EQ(snapshot->system, 0.1);
    EXPECT_DOUBLE_EQ(snapshot->idle, 0.6);
}

TEST_F(CPUSamplerTest, unreadableTicksKeepThePreviousReading) {
    ticks.ticks = {{CoreTicks{100, 100, 100, 100}}};
    ASSERT_TRUE(sampler.sample());
    ticks.ticks.reset();
    EXPECT_FALSE(sampler.sample());

    ticks.ticks = {{CoreTicks{110, 100, 130, 100}}};
    auto snapshot = sampler.sample();
    ASSERT_TRUE(snapshot);
    // The failed call must not clear the stored counters. Against the reading before it, user rose
    // 10 and idle 30, so 10 / 40 is 0.25; counting from zero would give 210 / 440.
    EXPECT_DOUBLE_EQ(snapshot->user, 0.25);
    EXPECT_DOUBLE_EQ(snapshot->idle, 0.75);
}

TEST_F(CPUSamplerTest, wrappedCounterGivesItsSmallDelta) {
    ticks.ticks = {{CoreTicks{0xFFFF'FFF0u, 5, 0xFFFF'FFFFu, 0}}};
    ASSERT_TRUE(sampler.sample());
    // The subtraction is unsigned and 32 bits wide, so 0x10 - 0xFFFFFFF0 is 0x20, or 32, instead
    // of a huge or negative number.
    ticks.ticks = {{CoreTicks{0x10u, 5, 31, 0}}}; // user +32, idle +32 across the wrap
    auto snapshot = sampler.sample();
    ASSERT_TRUE(snapshot);
    EXPECT_DOUBLE_EQ(snapshot->user, 0.5);
    EXPECT_DOUBLE_EQ(snapshot->idle, 0.5);
    EXPECT_DOUBLE_EQ(snapshot->perCore[0], 0.5);
}

TEST_F(CPUSamplerTest, stalledCoreReadsZeroWhileOthersAreComputed) {
    ticks.ticks = {{CoreTicks{10, 10, 10, 10}, CoreTicks{10, 10, 10, 10}}};
    ASSERT_TRUE(sampler.sample());
    ticks.ticks = {{CoreTicks{10, 10, 10, 10}, CoreTicks{40, 10, 20, 10}}};
    auto snapshot = sampler.sample();
    ASSERT_TRUE(snapshot);
    // The first core has no new ticks and reads 0 instead of dividing by zero. The second rose 30
    // user and 10 idle, hence 0.75. The stalled core adds nothing to the total, so the overall
    // share is 0.75 too.
    EXPECT_EQ(snapshot->perCore, (std::vector<double>{0.0, 0.75}));
    EXPECT_DOUBLE_EQ(snapshot->user, 0.75);
}

TEST_F(CPUSamplerTest, changedCoreCountCountsFromBootAgain) {
    ticks.ticks = {{CoreTicks{100, 0, 100, 0}}};
    ASSERT_TRUE(sampler.sample());
    ticks.ticks = {{CoreTicks{150, 0, 150, 0}, CoreTicks{20, 0, 180, 0}}};
    auto snapshot = sampler.sample();
    ASSERT_TRUE(snapshot);
    // Old counters cannot be matched to a different set of cores, so both are counted from zero:
    // 150 + 20 of 300 + 200. Keeping the first core's old reading would give 70 / 300.
    EXPECT_DOUBLE_EQ(snapshot->user, 170.0 / 500);
    EXPECT_EQ(snapshot->perCore, (std::vector<double>{0.5, 0.1}));
}

TEST_F(CPUSamplerTest, noProcessorsGivesAbsent) {
    // An empty list is a successful reading of no cores, a different path from the unreadable
    // ticks above, with the same outcome.
    ticks.ticks = std::vector<CoreTicks>{};
    EXPECT_FALSE(sampler.sample());
}
