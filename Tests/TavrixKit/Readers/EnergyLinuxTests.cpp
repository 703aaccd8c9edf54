/*
 * Checks the way from RAPL counters in the Linux powercap tree to watts. Text helpers turn zone
 * names and counter files into numbers, LinuxEnergyReport reads a tree into named energy channels,
 * and EnergyModelReader divides the rise between two samples by the time between them. Fixture
 * trees stand in for the system's, and one test edits a temporary copy under a virtual clock. The
 * last test uses the real machine and accepts that it may have nothing to read.
 */
#include "TavrixKit/Platform/Linux/LinuxEnergyReport.hpp"
#include "TavrixKit/Readers/EnergyModelReader.hpp"

#include "Support/VirtualClock.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

using namespace tavrix;
using namespace tavrix::platform;

namespace {
// Gives the root of a tree, not the zone directory; the zones lie below it in sys/class/powercap.
std::filesystem::path fixture(const char* name) {
    return std::filesystem::path(TAVRIX_FIXTURES) / "power" / name;
}
} // namespace

TEST(EnergyLinux, zoneNamesAndCounters) {
    // Each number is one level of nesting. Kept as numbers, zone 2 sorts before zone 10, which it
    // would not as text.
    EXPECT_EQ(parseRaplZoneId("intel-rapl:0"), (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(parseRaplZoneId("intel-rapl:1:2"), (std::vector<std::uint32_t>{1, 2}));
    // Every colon needs plain digits after it, so signs, hex and empty parts are refused. So is
    // the mmio prefix, whose zones repeat the same counters.
    for (auto bad : {"intel-rapl", "intel-rapl:", "intel-rapl:0:", "intel-rapl::0", "intel-rapl-mmio:0",
                     "intel-rapl:+1", "intel-rapl:0x1"})
        EXPECT_EQ(parseRaplZoneId(bad), std::nullopt) << bad;
    // The package number is dropped from the channel name, and a name without a mapping, such as
    // psys, passes through unchanged.
    EXPECT_EQ(raplChannelName("package-1"), "CPU Energy");
    EXPECT_EQ(raplChannelName("uncore"), "GPU Energy");
    EXPECT_EQ(raplChannelName("dram"), "DRAM");
    EXPECT_EQ(raplChannelName("psys"), "psys");
    // The files end in a line break, which is accepted. The value is signed, so the largest
    // unsigned number is refused instead of turning into -1.
    EXPECT_EQ(parseEnergyMicrojoules("262143328850\n"), 262143328850);
    EXPECT_EQ(parseEnergyMicrojoules("-1"), std::nullopt);
    EXPECT_EQ(parseEnergyMicrojoules("18446744073709551615"), std::nullopt);
}

TEST(EnergyLinux, readableZonesInIdOrderWithoutMmioCopiesOrLockedCounters) {
    auto report = LinuxEnergyReport::open(fixture("rapl"));
    ASSERT_TRUE(report);
    auto channels = report->sample();
    ASSERT_TRUE(channels);
    EXPECT_EQ(*channels, (std::vector<EnergyChannel>{{"CPU Energy", "uJ", 73015648371},
                                                     {"core", "uJ", 30211874528},
                                                     {"GPU Energy", "uJ", 1029457118},
                                                     {"DRAM", "uJ", 8432117},
                                                     {"psys", "uJ", 118034229718}}));
    // A tree in which no counter can be read and a tree that does not exist both give null, so
    // callers need one check.
    EXPECT_EQ(LinuxEnergyReport::open(fixture("rapl-locked")), nullptr);
    EXPECT_EQ(LinuxEnergyReport::open(fixture("no-such-tree")), nullptr);
}

TEST(EnergyLinux, wattsFromTwoReadingsAndAWrapIsNoRise) {
    auto root = std::filesystem::temp_directory_path() / ("tavrix-rapl-" + std::to_string(::getpid()));
    // Process ids are reused, so an earlier run that stopped halfway may have left this directory
    // behind.
    std::filesystem::remove_all(root);
    std::filesystem::copy(fixture("rapl"), root, std::filesystem::copy_options::recursive);
    // The ASSERT leaves just this lambda, not the test. Opening with "w" truncates, so no digits
    // of a longer old value remain.
    auto set = [&](const char* zone, const char* uj) {
        std::FILE* f = std::fopen((root / "sys/class/powercap" / zone / "energy_uj").c_str(), "w");
        ASSERT_TRUE(f);
        std::fputs(uj, f);
        std::fclose(f);
    };
    // Declared before the reader, which goes on using it: advancing the clock later changes the
    // time the reader sees.
    test::VirtualClock clock;
    auto reader = EnergyModelReader::create(LinuxEnergyReport::open(root), clock);
    ASSERT_TRUE(reader);
    // One reading has nothing to be compared with; it serves as the baseline for the next.
    EXPECT_EQ(reader->sample(), std::nullopt);

    set("intel-rapl:0", "73030648371\n"); // +15 J
    set("intel-rapl:0:1", "1029457118\n");
    set("intel-rapl:0:2", "8000000\n"); // wrapped
    clock.advance(2.0);
    auto p = reader->sample();
    ASSERT_TRUE(p);
    // The package counter rose by 15,000,000 microjoules in 2 seconds, which is 7.5 W.
    EXPECT_DOUBLE_EQ(*p->cpu(), 7.5);
    // The GPU counter did not move and the memory counter fell from 8432117 to 8000000. Neither is
    // a rise, so both are absent rather than zero or negative, while the CPU figure stands.
    EXPECT_EQ(p->gpu(), std::nullopt);
    EXPECT_EQ(p->memory(), std::nullopt);

    std::filesystem::remove(root / "sys/class/powercap/intel-rapl:0:0/energy_uj");
    clock.advance(1.0);
    EXPECT_EQ(reader->sample(), std::nullopt); // one counter gone: the whole sample fails
    std::filesystem::remove_all(root);
}

TEST(EnergyLinux, liveMachineGivesNoReaderOrPlausibleWatts) {
    auto reader = EnergyModelReader::create(LinuxEnergyReport::open());
    if (!reader) return; // no RAPL, or its counters are closed to this user
    // Taken for the baseline alone; its result is dropped. The wait after it is real time, as no
    // virtual clock is passed in.
    reader->sample();
    ::usleep(200'000);
    auto p = reader->sample();
    if (!p) return;
    // Channels without a rise are left out, so each one present must be above zero. The upper
    // bound is loose and would catch a mistake in units.
    for (const auto& [name, watts] : p->watts) {
        EXPECT_GT(watts, 0) << name;
        EXPECT_LT(watts, 2000) << name;
    }
}
