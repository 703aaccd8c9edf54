/*
 * Checks the named system values on Linux against fixture folders, then two text parsers on their
 * own. A LinuxSystemValues is built for one fixture, and its answers are compared as raw bytes, as
 * integers through sysctlInt, or as a snapshot that MemoryReader puts together from it and a
 * LinuxHostMemory. The pressure and CPU list tests use no fixture and feed text straight to the
 * parsers. Expected byte counts are written as kilobytes times 1024.
 */
#include "TavrixKit/Platform/Linux/LinuxSystemValues.hpp"

#include "TavrixKit/Platform/Linux/LinuxHostMemory.hpp"
#include "TavrixKit/Readers/MemoryReader.hpp"
#include "TavrixKit/Readers/SystemValues.hpp"

#include "Support/LinuxFixtures.hpp"

#include <cstring>
#include <gtest/gtest.h>

using namespace tavrix::platform;
using tavrix::sysctlInt;
using tavrix::test::linuxFixture;

namespace {

// Gives nullopt both for a missing value and for one of the wrong size, so a caller cannot tell
// the two apart. The size check must come before memcpy, which copies a full record whatever the
// buffer holds.
std::optional<SwapUsageRecord> swapRecord(SystemValues& values) {
    auto raw = values.read("vm.swapusage");
    if (!raw || raw->size() != sizeof(SwapUsageRecord)) return std::nullopt;
    SwapUsageRecord record;
    std::memcpy(&record, raw->data(), sizeof record);
    return record;
}

} // namespace

TEST(LinuxSystemValues, namedValuesOfFixtures) {
    LinuxSystemValues machine(linuxFixture("virtual-machine"));
    EXPECT_EQ(machine.read("hw.memsize")->size(), 8u);
    EXPECT_EQ(sysctlInt("hw.memsize", machine), 24729976LL * 1024);
    EXPECT_EQ(machine.read("kern.memorystatus_vm_pressure_level")->size(), 4u);
    EXPECT_EQ(sysctlInt("kern.memorystatus_vm_pressure_level", machine), 1);
    EXPECT_EQ(sysctlInt("kern.memorystatus_level", machine), 95); // 23526304 × 100 ÷ 24729976 = 95.1
    // A machine with no swap still yields a full record with a total of 0, not a missing value.
    EXPECT_EQ(swapRecord(machine)->total, 0u);
    EXPECT_FALSE(sysctlInt("hw.perflevel0.logicalcpu", machine));
    EXPECT_FALSE(sysctlInt("hw.perflevel1.logicalcpu", machine));
    EXPECT_FALSE(machine.read("kern.unknown"));

    LinuxSystemValues laptop(linuxFixture("laptop"));
    auto swap = swapRecord(laptop);
    ASSERT_TRUE(swap);
    EXPECT_EQ(swap->total, 8388604ULL * 1024);
    EXPECT_EQ(swap->available, 7340028ULL * 1024);
    // Used swap is total minus available: 8388604 − 7340028 = 1048576 kB, which is 1 GiB. The
    // memory reader test below expects the same amount from this fixture.
    EXPECT_EQ(swap->used, (8388604ULL - 7340028) * 1024);
    EXPECT_EQ(sysctlInt("kern.memorystatus_vm_pressure_level", laptop), 2); // some avg10 12.50
    // The quotient is about 45.6, and the level is cut down to 45, not rounded up.
    EXPECT_EQ(sysctlInt("kern.memorystatus_level", laptop), 45);            // 7345112 × 100 ÷ 16119960

    LinuxSystemValues hybrid(linuxFixture("hybrid-desktop"));
    EXPECT_EQ(sysctlInt("hw.perflevel0.logicalcpu", hybrid), 8);
    EXPECT_EQ(sysctlInt("hw.perflevel1.logicalcpu", hybrid), 4);
    EXPECT_FALSE(hybrid.read("kern.memorystatus_vm_pressure_level")); // no PSI

    LinuxSystemValues missing(linuxFixture("missing"));
    for (const char* name : {"hw.memsize", "vm.swapusage", "kern.memorystatus_level"})
        EXPECT_FALSE(missing.read(name)) << name;
}

TEST(LinuxSystemValues, memoryReaderOverFixtures) {
    LinuxHostMemory memory(linuxFixture("laptop"), 4096);
    LinuxSystemValues values(linuxFixture("laptop"));
    auto snapshot = tavrix::MemoryReader::read(memory, values);
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->total, 16119960ULL * 1024);
    EXPECT_EQ(snapshot->free(), 1203448ULL * 1024);      // MemFree
    EXPECT_EQ(snapshot->available(), 7345112ULL * 1024); // MemAvailable
    EXPECT_EQ(snapshot->purgeable, 0u);
    EXPECT_EQ(snapshot->swapUsed, 1048576ULL * 1024);
    EXPECT_EQ(snapshot->pressure, tavrix::MemoryPressure::warning);
    EXPECT_EQ(snapshot->freeLevel, 45);

    LinuxHostMemory hybridMemory(linuxFixture("hybrid-desktop"), 4096);
    LinuxSystemValues hybridValues(linuxFixture("hybrid-desktop"));
    snapshot = tavrix::MemoryReader::read(hybridMemory, hybridValues);
    ASSERT_TRUE(snapshot);
    // Without a pressure value the snapshot is still produced; only its pressure becomes unknown.
    EXPECT_EQ(snapshot->pressure, tavrix::MemoryPressure::unknown);
}

TEST(LinuxSystemValues, pressureThresholds) {
    struct Case {
        const char* text;
        std::optional<std::int32_t> level;
    };
    // The avg10 figures decide: the second case stays at 1 although avg60 is 50.00. The step from
    // 1 to 2 includes its limit, as "some" at 9.99 gives 1 and at 10.00 gives 2. A text is
    // rejected when it has no "some" line, no avg10, or an avg10 that is not a number or exceeds
    // 100.
    const Case cases[] = {
        {"some avg10=0.00 avg60=0.00 avg300=0.00 total=0\nfull avg10=0.00 avg60=0.00 avg300=0.00 total=0\n", 1},
        {"some avg10=9.99 avg60=50.00 avg300=0.00 total=0\nfull avg10=9.99 avg60=0 avg300=0 total=0\n", 1},
        {"some avg10=10.00 avg60=0.00 avg300=0.00 total=0\nfull avg10=2.00 avg60=0 avg300=0 total=0\n", 2},
        {"some avg10=60.00 avg60=0.00 avg300=0.00 total=0\nfull avg10=10.00 avg60=0 avg300=0 total=0\n", 4},
        {"some avg10=35.50 avg60=0.00 avg300=0.00 total=0\n", 2}, // no "full" line: "some" alone decides
        {"full avg10=50.00 avg60=0.00 avg300=0.00 total=0\n", std::nullopt},
        {"some avg60=1.00 total=0\n", std::nullopt},
        {"some avg10=abc avg60=0.00\n", std::nullopt},
        {"some avg10=101.00\n", std::nullopt},
        {"some avg10=nan\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        auto stall = parseMemoryPressure(c.text);
        // Stays empty when the text is rejected, so one comparison covers both the levels and the
        // failures.
        std::optional<std::int32_t> level;
        if (stall) level = memoryPressureLevel(*stall);
        EXPECT_EQ(level, c.level) << c.text;
    }
}

TEST(LinuxSystemValues, cpuListCounts) {
    // Ranges include both ends, so "0-3,8,10-11" counts 4 + 1 + 2 = 7. An empty list is a valid
    // count of 0, unlike a malformed one. The range 0-1048575 gives 1048576 and is accepted, but
    // one more entry after it makes the whole list fail.
    const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
        {"0-7\n", 8},
        {"16-23", 8},
        {"0-3,8,10-11\n", 7},
        {"", 0},
        {"\n", 0},
        {"5", 1},
        {"3-1", std::nullopt},
        {"0-", std::nullopt},
        {"a-b", std::nullopt},
        {"0,,1", std::nullopt},
        {"-1", std::nullopt},
        {"0-18446744073709551615", std::nullopt},
        {"0-1048575", 1 << 20},
        {"0-1048575,0", std::nullopt},
    };
    for (auto [text, count] : cases)
        EXPECT_EQ(parseCPUListCount(text), count) << text;
}
