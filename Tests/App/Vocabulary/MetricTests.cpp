/*
 * Checks how each metric turns a LiveSnapshot into what the user sees. A reading has a value, a
 * unit and a detail line, and a status has a word and a tone. The tests fill in just the snapshot
 * fields a metric needs, then compare the result, first with a full fixture and then with sources
 * missing. The difference between a missing source and a real zero runs through the whole set: the
 * first usually gives a dash or no status, the second a number.
 */
#include "Fixtures.hpp"
#include "Vocabulary/Metric.hpp"
#include "Vocabulary/Palette.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace tavrix;
using namespace tavrix::app;

namespace {
// The defaults: rates in bytes and temperatures in Celsius.
constexpr DisplayUnits kBytes{};
}

// The order of allCases is part of the contract here, as the raw values are compared as a list.
TEST(Metric, casesInOrderWithTitlesSymbolsAndColours) {
    std::vector<std::string> raw;
    for (auto m : Metric::allCases)
        raw.emplace_back(Metric(m).rawValue());
    EXPECT_EQ(raw, (std::vector<std::string>{"cpu", "memory", "gpu", "power", "disk", "temperature", "network"}));
    EXPECT_EQ(Metric(Metric::gpu).title(), "GPU");
    EXPECT_EQ(Metric(Metric::temperature).symbol(), "thermometer.medium");
    EXPECT_EQ(Metric(Metric::cpu).color(), AdaptiveColor::adaptive(0x2772AF, 0x5FB0F2));
    // Channels are bytes divided by 255, so 0x80 becomes 128 / 255, and alpha is 1.
    EXPECT_EQ(Metric(Metric::network).color().resolve(true), (Rgba{0x80 / 255.0, 0x79 / 255.0, 1.0, 1.0}));
    EXPECT_EQ(Metric::uploadColor(), AdaptiveColor::adaptive(0xD98BB5, 0xF2A6CF));
    EXPECT_EQ(Metric::fromRawValue("network"), Metric(Metric::network));
    // Raw values are matched exactly, including case, so text that differs gives no metric.
    EXPECT_FALSE(Metric::fromRawValue("Network"));
}

// With a battery in the fixture, power shows the charge in percent and the time left. Disk and
// network each pair two sources: free space with disk traffic, and the download rate with the
// upload rate.
TEST(Metric, readingsOfTheFixture) {
    LiveSnapshot s = test::fixtureSnapshot();
    struct Case {
        Metric::Kind metric;
        Reading reading;
    } cases[] = {
        {Metric::cpu, {"32", "%", "Load 2.5 of 8"}},
        {Metric::memory, {"8.5", "/ 16 GB", "Normal"}},
        {Metric::gpu, {"42", "%", "1.2 GB"}},
        {Metric::power, {"76", "%", "4 h 23 m left"}},
        {Metric::disk, {"187", "GB free", "3.7 MB/s"}},
        {Metric::temperature, {"86", "°C", "1.9k rpm"}},
        {Metric::network, {"2.7", "MB/s", "↑ 88 KB/s"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Metric(c.metric).reading(s, kBytes), c.reading) << Metric(c.metric).rawValue();
}

// An absent source gives a dash, but the rates of disk and network read 0. Power has no battery
// here and changes its unit from percent to watts.
TEST(Metric, readingsWithoutTheirSources) {
    LiveSnapshot s;
    // Memory is present but all zero, so it shows numbers and not a dash. The unknown pressure
    // leaves the detail empty.
    s.memory = MemorySnapshot{};
    s.memory->pressure = MemoryPressure::unknown;
    struct Case {
        Metric::Kind metric;
        Reading reading;
    } cases[] = {
        {Metric::cpu, {"–", "%", ""}},
        {Metric::memory, {"0.0", "/ 0 GB", ""}},
        {Metric::gpu, {"–", "%", ""}},
        {Metric::power, {"–", "W", ""}},
        {Metric::disk, {"–", "GB free", "0 KB/s"}},
        {Metric::temperature, {"–", "°C", "No fans"}},
        {Metric::network, {"0", "KB/s", "↑ 0 KB/s"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Metric(c.metric).reading(s, kBytes), c.reading) << Metric(c.metric).rawValue();

    // Without the memory source even the total is unknown, so the unit shrinks from "/ 0 GB" to
    // "GB".
    s.memory.reset();
    EXPECT_EQ(Metric(Metric::memory).reading(s, kBytes), (Reading{"–", "GB", ""}));
    // 14.25 is exact in binary and therefore a true tie, which goes to the even 14.2.
    s.systemWatts = 14.25;
    EXPECT_EQ(Metric(Metric::power).reading(s, kBytes), (Reading{"14.2", "W", ""}));
    // A negative amount of free space is shown as zero.
    s.diskAvailable = -5;
    EXPECT_EQ(Metric(Metric::disk).reading(s, kBytes).value, "0.0");
}

// The total of 16.5 GiB reads 17. Rounding ties to even, as the printed values do, would give 16.
TEST(Metric, memoryUnitRoundsHalvesAwayFromZero) {
    LiveSnapshot s;
    s.memory = MemorySnapshot{};
    s.memory->total = 17179869184ull + 536870912ull; // 16.5 GiB
    s.memory->pressure = MemoryPressure::critical;
    EXPECT_EQ(Metric(Metric::memory).reading(s, kBytes), (Reading{"0.0", "/ 17 GB", "Pressure critical"}));
}

// 10485760 / 1048576 is exactly 10 and loses its ".0", while 1.5 keeps its decimal. In bits,
// 125000 × 8 makes 1 Mb/s.
TEST(Metric, graphLabelsDropATrailingZero) {
    EXPECT_EQ(Metric::graphLabel(10485760, kBytes), "10 MB/s");
    EXPECT_EQ(Metric::graphLabel(1572864, kBytes), "1.5 MB/s");
    EXPECT_EQ(Metric::graphLabel(0, kBytes), "0 KB/s");
    EXPECT_EQ(Metric::graphLabel(125000, DisplayUnits{true, false}), "1 Mb/s");
}

// Each metric is tested at the edge where its word changes and without its source. A metric with
// nothing to say returns nullopt, which shows no pill.
TEST(Metric, statusWordsAtTheirBoundaries) {
    using Tone = Metric::Tone;
    using Status = Metric::Status;
    // Every call starts from an empty snapshot, so no case can lean on fields set by an earlier
    // one. edit is a generic parameter because each lambda has its own type.
    auto statusOf = [](Metric::Kind m, auto edit) {
        LiveSnapshot s;
        edit(s);
        return Metric(m).status(s);
    };
    // The inner lambda runs after cpuAt has returned, so it must capture load by value.
    auto cpuAt = [](double load) {
        return [load](LiveSnapshot& s) {
            s.cpu = CPUSnapshot{};
            s.cpu->user = load;
        };
    };
    // CPU reads as normal even without a snapshot, unlike memory and GPU, which give no status
    // then.
    EXPECT_EQ(statusOf(Metric::cpu, [](LiveSnapshot&) {}), (Status{"Normal", Tone::good}));
    EXPECT_EQ(statusOf(Metric::cpu, cpuAt(0.85)), (Status{"Normal", Tone::good}));
    // The limit is exclusive: exactly 0.85 is still normal, and the first value above it is busy.
    EXPECT_EQ(statusOf(Metric::cpu, cpuAt(0.851)), (Status{"Busy", Tone::warning}));

    auto memoryAt = [](MemoryPressure p) {
        return [p](LiveSnapshot& s) {
            s.memory = MemorySnapshot{};
            s.memory->pressure = p;
        };
    };
    EXPECT_EQ(statusOf(Metric::memory, [](LiveSnapshot&) {}), std::nullopt);
    EXPECT_EQ(statusOf(Metric::memory, memoryAt(MemoryPressure::unknown)), std::nullopt);
    EXPECT_EQ(statusOf(Metric::memory, memoryAt(MemoryPressure::normal)), (Status{"Normal", Tone::good}));
    // Warning and critical pressure differ in their words but share one tone.
    EXPECT_EQ(statusOf(Metric::memory, memoryAt(MemoryPressure::warning)), (Status{"Pressure high", Tone::warning}));
    EXPECT_EQ(statusOf(Metric::memory, memoryAt(MemoryPressure::critical)),
              (Status{"Pressure critical", Tone::warning}));

    auto gpuAt = [](double d) {
        return [d](LiveSnapshot& s) {
            s.gpu = GPUSnapshot{};
            s.gpu->device = d;
        };
    };
    EXPECT_EQ(statusOf(Metric::gpu, [](LiveSnapshot&) {}), std::nullopt); // no GPU reader: unknown, no pill
    // A NaN load means no reading. It must not fall through to "Normal", as it would if the code
    // just tested for more than 0.85.
    EXPECT_EQ(statusOf(Metric::gpu, gpuAt(std::nan(""))), std::nullopt);
    EXPECT_EQ(statusOf(Metric::gpu, gpuAt(0.85)), (Status{"Normal", Tone::good}));
    EXPECT_EQ(statusOf(Metric::gpu, gpuAt(0.86)), (Status{"Busy", Tone::warning}));

    auto battery = [](bool charging, bool external) {
        return [=](LiveSnapshot& s) {
            s.battery = BatterySnapshot{};
            s.battery->isCharging = charging;
            s.battery->onExternalPower = external;
        };
    };
    EXPECT_EQ(statusOf(Metric::power, [](LiveSnapshot&) {}), std::nullopt);
    // Charging is reported ahead of external power, though both flags are set.
    EXPECT_EQ(statusOf(Metric::power, battery(true, true)), (Status{"Charging", Tone::good}));
    EXPECT_EQ(statusOf(Metric::power, battery(false, true)), (Status{"Plugged in", Tone::neutral}));
    EXPECT_EQ(statusOf(Metric::power, battery(false, false)), (Status{"On battery", Tone::neutral}));

    auto disk = [](std::optional<std::int64_t> capacity, std::optional<std::int64_t> available) {
        return [=](LiveSnapshot& s) {
            s.diskCapacity = capacity;
            s.diskAvailable = available;
        };
    };
    // A capacity of 0 has no used share, since computing it would divide by zero.
    EXPECT_EQ(statusOf(Metric::disk, disk(0, 0)), std::nullopt);
    EXPECT_EQ(statusOf(Metric::disk, disk(500'000'000'000, std::nullopt)), std::nullopt);
    // Used is the capacity less the available space: (500 − 125) / 500 = 75 %.
    EXPECT_EQ(statusOf(Metric::disk, disk(500'000'000'000, 125'000'000'000)), (Status{"75% used", Tone::neutral}));
    EXPECT_EQ(statusOf(Metric::temperature, [](LiveSnapshot&) {}), std::nullopt);

    // The connection kind and the Wi-Fi link are set separately, so that the cases can make them
    // disagree.
    auto network = [](ConnectionKind kind, bool wifi) {
        return [=](LiveSnapshot& s) {
            s.connection = kind;
            if (wifi) s.wifi = WiFiLink{};
        };
    };
    EXPECT_EQ(statusOf(Metric::network, network(ConnectionKind::wifi, false)), (Status{"Wi-Fi", Tone::neutral}));
    EXPECT_EQ(statusOf(Metric::network, network(ConnectionKind::wired, false)), (Status{"Wired", Tone::neutral}));
    EXPECT_EQ(statusOf(Metric::network, network(ConnectionKind::cellular, false)), (Status{"Hotspot", Tone::neutral}));
    // Offline wins even while a Wi-Fi link exists. The link decides just for the kind "other":
    // with it the status is "Wi-Fi", without it there is none.
    EXPECT_EQ(statusOf(Metric::network, network(ConnectionKind::offline, true)), (Status{"Offline", Tone::warning}));
    EXPECT_EQ(statusOf(Metric::network, network(ConnectionKind::other, true)), (Status{"Wi-Fi", Tone::neutral}));
    EXPECT_EQ(statusOf(Metric::network, network(ConnectionKind::other, false)), std::nullopt);
}
