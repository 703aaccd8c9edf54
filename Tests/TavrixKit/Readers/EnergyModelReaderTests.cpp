/*
 * Turns readings of energy counters into watts, using a fake report and a clock that moves only
 * when told. The reader keeps the last reading of each channel with its time, so tests first take
 * a baseline sample, then advance the clock and sample again. Watts are the growth of a counter,
 * scaled to joules, divided by the seconds in between.
 */
#include "TavrixKit/Readers/EnergyModelReader.hpp"

#include "Support/FakeEnergyReport.hpp"
#include "Support/VirtualClock.hpp"

#include <gtest/gtest.h>

using namespace tavrix;
using platform::EnergyChannel;

namespace {
// The reader is built from the clock and the state, so both must be declared before it. The state
// is shared with the fake report, which the reader owns, so a test can still change the channels
// afterwards.
struct Energy {
    test::VirtualClock clock;
    std::shared_ptr<test::FakeEnergyReport::State> state = std::make_shared<test::FakeEnergyReport::State>();
    std::unique_ptr<EnergyModelReader> reader =
        EnergyModelReader::create(std::make_unique<test::FakeEnergyReport>(state), clock);

    std::optional<ComponentPower> sample(std::vector<EnergyChannel> channels) {
        state->channels = std::move(channels);
        return reader->sample();
    }
};
} // namespace

TEST(EnergyModelReader, isAbsentWithoutCounters) {
    EXPECT_EQ(EnergyModelReader::create(nullptr), nullptr);
}

TEST(EnergyModelReader, firstSampleHasNoRateTheSecondAverageWatts) {
    Energy e;
    EXPECT_EQ(e.sample({{"CPU Energy", "mJ", 1000}}), std::nullopt);
    e.clock.advance(1.0);
    auto p = e.sample({{"CPU Energy", "mJ", 3000}});
    ASSERT_TRUE(p);
    EXPECT_DOUBLE_EQ(*p->cpu(), 2.0);
}

TEST(EnergyModelReader, channelsAddUpByNameAndUnitsScale) {
    Energy e;
    e.sample({{"CPU Energy", "mJ", 0},
              {"CPU Energy", "mJ", 0},
              {"GPU", " \u00b5J ", 0},
              {"DRAM", "nJ", 0},
              {"ANE", "kJ", 0},
              {std::nullopt, "mJ", 0}});
    e.clock.advance(2.0);
    auto p = e.sample({{"CPU Energy", "mJ", 1000},
                       {"CPU Energy", "mJ", 3000},
                       {"GPU", " \u00b5J ", 4'000'000},
                       {"DRAM", "nJ", 1'000'000'000},
                       {"ANE", "kJ", 5},
                       {std::nullopt, "mJ", 99999}});
    ASSERT_TRUE(p);
    // The two CPU channels grow by 1,000 + 3,000 mJ, which is 4 J over 2 s. DRAM grows by 1e9 nJ,
    // or 1 J, hence 0.5 W. The nameless channel is dropped, which leaves three entries.
    EXPECT_DOUBLE_EQ(*p->cpu(), 2.0);
    EXPECT_DOUBLE_EQ(*p->gpu(), 2.0);
    EXPECT_DOUBLE_EQ(*p->memory(), 0.5);
    EXPECT_EQ(p->neuralEngine(), std::nullopt); // unknown unit: counted as 0, which never grows
    EXPECT_EQ(p->watts.size(), 3u);
}

TEST(EnergyModelReader, componentSumsMatchExactNames) {
    ComponentPower p{{{"GPU", 1.5}, {"GPU Energy", 0.5}, {"GPU Energy 2", 9}, {"CPU Energy", 3}}};
    // 1.5 + 0.5; a match by prefix would add "GPU Energy 2" and give 11.
    EXPECT_DOUBLE_EQ(*p.gpu(), 2.0);
    EXPECT_DOUBLE_EQ(*p.cpu(), 3.0);
    EXPECT_EQ(p.neuralEngine(), std::nullopt);
    EXPECT_EQ(p.memory(), std::nullopt);
}

TEST(EnergyModelReader, unitScales) {
    EXPECT_EQ(energyUnitScale("mJ"), 0.001);
    EXPECT_EQ(energyUnitScale("uJ"), 0.000001);
    EXPECT_EQ(energyUnitScale(" \u00b5J\t"), 0.000001);
    EXPECT_EQ(energyUnitScale("nJ"), 0.000000001);
    EXPECT_EQ(energyUnitScale("J"), 0);
    EXPECT_EQ(energyUnitScale(""), 0);
}

TEST(EnergyModelReader, newStalledAndWrappedChannelsGetNoWatts) {
    Energy e;
    e.sample({{"CPU Energy", "mJ", 5000}, {"DRAM", "mJ", 100}});
    e.clock.advance(1.0);
    auto second = e.sample({{"CPU Energy", "mJ", 200}, {"DRAM", "mJ", 100}, {"GPU", "mJ", 50}});
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->watts.empty()); // wrapped, stood still, first seen
    e.clock.advance(1.0);
    auto third = e.sample({{"CPU Energy", "mJ", 1200}, {"DRAM", "mJ", 100}, {"GPU", "mJ", 150}});
    ASSERT_TRUE(third);
    EXPECT_EQ(third->watts.size(), 2u);
    // Measured from the 200 mJ read after the wrap: 1,000 mJ in 1 s. GPU now has a baseline of 50
    // mJ, so its 100 mJ give 0.1 W.
    EXPECT_DOUBLE_EQ(*third->cpu(), 1.0);
    EXPECT_DOUBLE_EQ(*third->gpu(), 0.1);
}

TEST(EnergyModelReader, noIntervalKeepsTheNewerReadingAFailedSampleTheOlder) {
    Energy g;
    g.sample({{"CPU Energy", "mJ", 1000}});
    EXPECT_EQ(g.sample({{"CPU Energy", "mJ", 2000}}), std::nullopt); // same instant
    g.clock.advance(1.0);
    EXPECT_DOUBLE_EQ(*g.sample({{"CPU Energy", "mJ", 5000}})->cpu(), 3.0); // from the newer 2,000 mJ

    Energy f;
    f.sample({{"CPU Energy", "mJ", 1000}});
    f.clock.advance(1.0);
    f.state->channels.reset();
    // Asks the reader directly, because sample() would fill in the channels again.
    EXPECT_EQ(f.reader->sample(), std::nullopt);
    f.clock.advance(1.0);
    EXPECT_DOUBLE_EQ(*f.sample({{"CPU Energy", "mJ", 5000}})->cpu(), 2.0); // over both seconds since 1,000 mJ
}

TEST(EnergyModelReader, intervalsFollowTheMonotonicClockNotTheWallClock) {
    Energy e;
    e.sample({{"CPU Energy", "mJ", 0}});
    e.clock.advance(2.0);
    e.clock.setWall(1'000'000'000.0); // the wall clock is set back by years
    auto p = e.sample({{"CPU Energy", "mJ", 4000}});
    ASSERT_TRUE(p);
    EXPECT_DOUBLE_EQ(*p->cpu(), 2.0);
}
