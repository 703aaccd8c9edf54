/*
 * Checks how the per-core lines of /proc/stat and the load average become CoreTicks and three
 * numbers, first from fixture trees, then from literal text that covers the edge cases. The last
 * test puts LinuxCPUTicks and LinuxSystemValues together under CPUSampler and checks the resulting
 * snapshot.
 */
#include "TavrixKit/Platform/Linux/LinuxCPUTicks.hpp"

#include "TavrixKit/Platform/Linux/LinuxSystemValues.hpp"
#include "TavrixKit/Readers/CPUSampler.hpp"

#include "Support/LinuxFixtures.hpp"

#include <gtest/gtest.h>

using namespace tavrix::platform;
using tavrix::test::linuxFixture;

TEST(LinuxCPUTicks, perCoreLinesOfFixtures) {
    // cpu0 10610 0 1633 112585 335 0 1485 58 0 0 (steal 58 is left out)
    LinuxCPUTicks machine(linuxFixture("virtual-machine"));
    auto ticks = machine.perCoreTicks();
    ASSERT_TRUE(ticks);
    ASSERT_EQ(ticks->size(), 8u);
    // The columns are user, nice, system, idle, iowait, irq, softirq, steal. Interrupt time is
    // added to system, 1633 + 0 + 1485 = 3118, and iowait to idle, 112585 + 335 = 112920.
    EXPECT_EQ((*ticks)[0], (CoreTicks{.user = 10610, .system = 1633 + 1485, .idle = 112585 + 335, .nice = 0}));

    // cpu0 45012 310 15201 598734 1012 0 1530 230 0 0
    LinuxCPUTicks laptop(linuxFixture("laptop"));
    ticks = laptop.perCoreTicks();
    ASSERT_TRUE(ticks);
    ASSERT_EQ(ticks->size(), 4u);
    EXPECT_EQ((*ticks)[0], (CoreTicks{.user = 45012, .system = 15201 + 1530, .idle = 598734 + 1012, .nice = 310}));
    EXPECT_EQ(laptop.loadAverage(), (std::array<double, 3>{1.25, 0.97, 0.80}));

    EXPECT_EQ(LinuxCPUTicks(linuxFixture("hybrid-desktop")).perCoreTicks()->size(), 12u);
    EXPECT_FALSE(LinuxCPUTicks(linuxFixture("missing")).perCoreTicks());
    EXPECT_FALSE(LinuxCPUTicks(linuxFixture("missing")).loadAverage());
}

TEST(LinuxCPUTicks, procStatParsing) {
    struct Case {
        const char* text;
        std::optional<std::vector<CoreTicks>> expected;
    };
    // The expected values follow the field order user, system, idle, nice, so "1 2 3 4" becomes
    // {1, 3, 4, 2}. The summary line "cpu" and names such as "cpufreq" are skipped, and text
    // without core lines gives an empty list. A core line with fewer than four numbers, or with a
    // bad one, makes the whole result absent.
    const Case cases[] = {
        {"cpu 1 2 3 4\ncpu0 1 2 3 4\n", std::vector<CoreTicks>{{1, 3, 4, 2}}},
        {"cpu0 1 2 3 4 5 6 7 8 9 10\ncpu1 0 0 0 1", std::vector<CoreTicks>{{1, 3 + 6 + 7, 4 + 5, 2}, {0, 0, 1, 0}}},
        {"cpu0 4294967301 0 0 4294967296\n", std::vector<CoreTicks>{{5, 0, 0, 0}}}, // kept modulo 2^32
        {"intr 1 2\ncpufreq 1 2 3 4\n", std::vector<CoreTicks>{}},
        {"", std::vector<CoreTicks>{}},
        {"cpu0 1 2 3\n", std::nullopt},
        {"cpu0 1 2 x 4\n", std::nullopt},
        {"cpu0 1 2 -3 4\n", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseProcStat(c.text), c.expected) << c.text;
}

TEST(LinuxCPUTicks, loadAverageParsing) {
    EXPECT_EQ(parseLoadAverage("0.64 0.84 0.51 1/177 32683\n"), (std::array<double, 3>{0.64, 0.84, 0.51}));
    EXPECT_FALSE(parseLoadAverage("0.64 0.84"));
    // Number parsers commonly accept "nan", so it has to be refused separately, as does a negative
    // load.
    EXPECT_FALSE(parseLoadAverage("0.64 nan 0.51"));
    EXPECT_FALSE(parseLoadAverage("-1 0 0"));
}

TEST(LinuxCPUTicks, samplerOverHybridFixtureCountsCoreKinds) {
    LinuxCPUTicks ticks(linuxFixture("hybrid-desktop"));
    LinuxSystemValues values(linuxFixture("hybrid-desktop"));
    tavrix::CPUSampler sampler(ticks, values);
    auto snapshot = sampler.sample();
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->performanceCores, 8);
    EXPECT_EQ(snapshot->efficiencyCores, 4);
    EXPECT_EQ(snapshot->perCore.size(), 12u);
    EXPECT_EQ(snapshot->loadAverage, (tavrix::CPUSnapshot::LoadAverage{3.10, 2.75, 2.02}));
    // The shares are fractions of the whole and are compared with a tolerance because they are
    // rounded floating-point values.
    EXPECT_NEAR(snapshot->user + snapshot->system + snapshot->idle, 1.0, 1e-9);
}
