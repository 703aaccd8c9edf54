/*
 * Checks what the detail pages show, by giving card builders hand-made readings and looking into
 * the cards they return. A card holds an optional note and an ordered list of typed blocks, so the
 * tests address a block by type and position, and moving a block in a builder breaks them. Many
 * cases concern missing, zero, NaN or out-of-range readings, which have to end as a dash, a
 * clamped bar, a fallback text or an empty card. The rest covers pure geometry, the choice of
 * power figure and the graph's scale label.
 */
#include "Controls/GraphGrid.hpp"
#include "Main/Pages/DetailCards.hpp"
#include "Vocabulary/Metric.hpp"
#include "Vocabulary/PowerDraw.hpp"

#include "Fixtures.hpp"

#include <gtest/gtest.h>
#include <limits>

using namespace tavrix;
using namespace tavrix::app;

namespace {

// Stands for a reading that exists but is no number. It fails ordinary comparisons, so range
// checks written for numbers may not catch it.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A missing index or another block type throws, which fails the test rather than reading a wrong
// block. The result refers into the card: with a temporary card, copy it with auto or use it
// within the same expression.
template <class Block> const Block& block(const DetailCardSpec& card, std::size_t index) {
    return std::get<Block>(card.blocks.at(index));
}

// Keeps the order of the parts, so one comparison covers their texts, their count and their
// sequence.
std::vector<std::string> texts(const SplitBarBlock& bar) {
    std::vector<std::string> out;
    for (const auto& p : bar.parts)
        out.push_back(p.text);
    return out;
}

std::vector<double> values(const SplitBarBlock& bar) {
    std::vector<double> out;
    for (const auto& p : bar.parts)
        out.push_back(p.value);
    return out;
}

} // namespace

TEST(DetailCard, coreGeometrySplitsTheWidthByCoreAndFloorsTheFill) {
    // Of the 618, 18 is left between the groups. The other 600 is shared by 12 cores at 50 each,
    // giving 8 * 50 = 400 and 4 * 50 = 200.
    auto [performance, efficiency] = DetailCards::coreGroupWidths(618, 8, 4);
    EXPECT_DOUBLE_EQ(performance, 400);
    EXPECT_DOUBLE_EQ(efficiency, 200);
    // No cores at all gives zero widths instead of a division by zero.
    EXPECT_EQ(DetailCards::coreGroupWidths(618, 0, 0), (std::pair<double, double>{0, 0}));

    // The load is limited to 0 to 1 and multiplied by 54, with a floor of 2 so that an idle core
    // stays visible: 0.01 gives 0.54 and is raised to 2. NaN also ends at the floor.
    struct Row {
        double load, height;
    } rows[] = {{-0.1, 2}, {0, 2}, {0.01, 2}, {0.5, 27}, {1.0, 54}, {1.3, 54}, {kNaN, 2}};
    for (const Row& r : rows)
        EXPECT_DOUBLE_EQ(DetailCards::coreFillHeight(r.load), r.height) << r.load;
}

TEST(DetailCard, coresCardTakesTheEfficiencyCoresFirst) {
    CPUSnapshot cpu;
    // With two efficiency cores the list splits into 0.1, 0.3 (average 20%) and 0.5, 1.0, 0.0
    // (average 50%). Undivided, 1.9 / 5 gives 38%.
    cpu.perCore = {0.1, 0.3, 0.5, 1.0, 0.0};
    // The efficiency count is limited to the range from 0 to the number of loads: 9 takes all
    // five, -3 takes none. An empty group averages 0% rather than dividing by zero.
    struct Row {
        std::int64_t efficiency;
        std::size_t performanceCount, efficiencyCount;
        const char* performanceAverage;
        const char* efficiencyAverage;
    } rows[] = {
        {2, 3, 2, "avg 50%", "avg 20%"},
        {0, 5, 0, "avg 38%", "avg 0%"},
        {9, 0, 5, "avg 0%", "avg 38%"},
        {-3, 5, 0, "avg 38%", "avg 0%"},
    };
    for (const Row& r : rows) {
        cpu.efficiencyCores = r.efficiency;
        auto card = DetailCards::cores(cpu);
        const auto& cores = block<CoresBlock>(card, 0);
        EXPECT_EQ(cores.performance.loads.size(), r.performanceCount) << r.efficiency;
        EXPECT_EQ(cores.efficiency.loads.size(), r.efficiencyCount) << r.efficiency;
        EXPECT_EQ(cores.performance.average, r.performanceAverage) << r.efficiency;
        EXPECT_EQ(cores.efficiency.average, r.efficiencyAverage) << r.efficiency;
    }
    cpu.efficiencyCores = 2;
    // The card is a temporary here, so auto without a reference copies the block before the card
    // goes away.
    auto cores = block<CoresBlock>(DetailCards::cores(cpu), 0);
    EXPECT_EQ(cores.efficiency.title, "Efficiency · 2");
    EXPECT_EQ(cores.efficiency.texts, (std::vector<std::string>{"10%", "30%"}));
    EXPECT_EQ(cores.performance.accessibleName, "Performance cores, 3, average 50 percent busy");
    EXPECT_DOUBLE_EQ(cores.efficiency.opacity, 0.6);

    EXPECT_TRUE(DetailCards::cores(std::nullopt).blocks.empty());
}

TEST(DetailCard, cpuBreakdownWithoutFiguresIsAllIdle) {
    auto bar = block<SplitBarBlock>(DetailCards::cpuBreakdown(std::nullopt), 0);
    // Without a reading the idle part gets the whole bar, while the texts stay dashes so that no
    // figure is claimed.
    EXPECT_EQ(values(bar), (std::vector<double>{0, 0, 1}));
    EXPECT_EQ(texts(bar), (std::vector<std::string>{"–%", "–%", "–%"}));

    CPUSnapshot cpu;
    // The fractions add up to 1, and here the rounded texts still add up to 100.
    cpu.user = 0.238;
    cpu.system = 0.084;
    cpu.idle = 0.678;
    EXPECT_EQ(texts(block<SplitBarBlock>(DetailCards::cpuBreakdown(cpu), 0)),
              (std::vector<std::string>{"24%", "8%", "68%"}));
}

TEST(DetailCard, memoryCards) {
    MemorySnapshot m;
    // That is about 15.8 GiB. The note rounds it to the installed size, 16 GB.
    m.total = (16ull << 30) - (200ull << 20); // MemTotal just under whole GiB
    m.app = 10ull << 30;
    m.wired = 3ull << 30;
    m.compressed = 2ull << 30;
    m.cached = 2ull << 30; // the parts exceed the total: Free is 0
    // The parts come to 10 + 3 + 2 + 2 = 17 GiB against 15.8, so the remainder would be negative
    // without the clamp.
    auto breakdown = DetailCards::memoryBreakdown(m);
    EXPECT_EQ(breakdown.note, "of 16 GB");
    auto bar = block<SplitBarBlock>(breakdown, 0);
    EXPECT_EQ(bar.parts.back().label, "Free");
    EXPECT_EQ(bar.parts.back().value, 0);
    EXPECT_EQ(bar.parts.back().text, "0 MB");
    EXPECT_FALSE(DetailCards::memoryBreakdown(std::nullopt).note);
    EXPECT_TRUE(DetailCards::memoryBreakdown(std::nullopt).blocks.empty());

    // Without a free level, each pressure state has a fixed fill. With one, the fill is what is
    // not free, 1 - 40 / 100 = 0.6, and the word still follows the pressure state.
    struct Row {
        MemoryPressure pressure;
        std::optional<std::int64_t> freeLevel;
        double fraction;
        const char* word;
    } rows[] = {
        {MemoryPressure::normal, std::nullopt, 0.25, "Low"},
        {MemoryPressure::warning, std::nullopt, 0.7, "High"},
        {MemoryPressure::critical, std::nullopt, 0.95, "Critical"},
        {MemoryPressure::unknown, std::nullopt, 0, "–"},
        {MemoryPressure::warning, 40, 0.6, "High"},
    };
    for (const Row& r : rows) {
        m.pressure = r.pressure;
        m.freeLevel = r.freeLevel;
        // The pressure card's meters have fixed places: pressure at 0, swap at 1, purgeable memory
        // at 2.
        auto meter = block<MeterRowBlock>(DetailCards::pressure(m), 0);
        EXPECT_DOUBLE_EQ(meter.fraction, r.fraction) << r.word;
        EXPECT_EQ(meter.value, r.word);
    }

    m.swapUsed = 512ull << 20;
    // A swap total of 0 gives an empty meter and drops the "of" part. With 2 GiB the fill is 512 /
    // 2048 = 0.25.
    m.swapTotal = 0;
    auto swap = block<MeterRowBlock>(DetailCards::pressure(m), 1);
    EXPECT_EQ(swap.fraction, 0);
    EXPECT_EQ(swap.value, "512 MB");
    m.swapTotal = 2ull << 30;
    swap = block<MeterRowBlock>(DetailCards::pressure(m), 1);
    EXPECT_DOUBLE_EQ(swap.fraction, 0.25);
    EXPECT_EQ(swap.value, "512 MB of 2.0 GB");

    m.total = 0;
    m.purgeable = 5;
    EXPECT_DOUBLE_EQ(block<MeterRowBlock>(DetailCards::pressure(m), 2).fraction, 5); // total taken as 1; drawn full
    EXPECT_TRUE(DetailCards::pressure(std::nullopt).blocks.empty());
}

TEST(DetailCard, gpuCardsSayNothingOfSharesTheReadingLacks) {
    GPUSnapshot linux;
    // Only the total load is known. The idle row follows from it, 1 - 0.42 = 0.58, while the
    // renderer and tiler rows show dashes rather than a 0% that nobody measured.
    linux.device = 0.42;
    auto activity = DetailCards::gpuActivity(linux);
    EXPECT_EQ(block<MeterRowBlock>(activity, 0).value, "–%");
    EXPECT_EQ(block<MeterRowBlock>(activity, 0).fraction, 0);
    EXPECT_EQ(block<MeterRowBlock>(activity, 1).value, "–%");
    EXPECT_EQ(block<MeterRowBlock>(activity, 2).value, "58%");
    EXPECT_DOUBLE_EQ(block<MeterRowBlock>(activity, 2).fraction, 0.58);

    GPUSnapshot shares = linux;
    shares.hasRendererShares = true;
    shares.renderer = 0.4;
    shares.tiler = 0.1;
    activity = DetailCards::gpuActivity(shares);
    EXPECT_EQ(block<MeterRowBlock>(activity, 0).value, "40%");
    EXPECT_EQ(block<MeterRowBlock>(activity, 1).value, "10%");

    // With no reading at all the idle row is a dash with an empty bar. This differs from the CPU
    // breakdown, which fills its idle part.
    activity = DetailCards::gpuActivity(std::nullopt);
    EXPECT_EQ(block<MeterRowBlock>(activity, 0).value, "–%");
    EXPECT_EQ(block<MeterRowBlock>(activity, 2).value, "–%");
    EXPECT_EQ(block<MeterRowBlock>(activity, 2).fraction, 0);

    // The processor name stands alone until a core count is known; then the count is appended
    // after a dot.
    EXPECT_EQ(block<InfoRowBlock>(DetailCards::gpuMemory(linux, "Ryzen 7"), 2).value, "Ryzen 7");
    linux.cores = 10;
    linux.memoryInUse = 1ull << 30;
    linux.memoryAllocated = 0;
    auto memory = DetailCards::gpuMemory(linux, "Ryzen 7");
    EXPECT_EQ(block<InfoRowBlock>(memory, 2).value, "Ryzen 7 · 10-core GPU");
    EXPECT_DOUBLE_EQ(block<MeterRowBlock>(memory, 0).fraction, 1073741824.0); // allocated taken as 1
    memory = DetailCards::gpuMemory(std::nullopt, "–");
    EXPECT_EQ(block<MeterRowBlock>(memory, 0).value, "–");
    EXPECT_EQ(block<InfoRowBlock>(memory, 1).value, "–");
}

TEST(DetailCard, batteryHealthAndTemperatureColours) {
    // The number keeps the value as read, so 1.2 shows "120" and -0.1 shows "-10", while the bar
    // is limited to 0 to 1. Healthy batteries use two colours, primary for the number and good for
    // the bar. Good starts at 0.8 exactly, and the step from warning to danger lies between 0.55
    // and 0.79.
    struct Health {
        double health;
        const char* number;
        AdaptiveColor numberColor, barColor;
        double bar;
    } health[] = {
        {0.79, "79", Levels::warning, Levels::warning, 0.79}, {0.8, "80", Color::primary, Levels::good, 0.8},
        {0.55, "55", Levels::danger, Levels::danger, 0.55},   {1.2, "120", Color::primary, Levels::good, 1.0},
        {-0.1, "-10", Levels::danger, Levels::danger, 0.0},
    };
    for (const Health& h : health) {
        BatterySnapshot b;
        b.health = h.health;
        auto card = DetailCards::batteryHealth(b);
        EXPECT_EQ(block<FigureBlock>(card, 0).value, h.number);
        EXPECT_EQ(block<FigureBlock>(card, 0).color, h.numberColor) << h.health;
        EXPECT_EQ(block<LevelBarBlock>(card, 1).color, h.barColor) << h.health;
        EXPECT_DOUBLE_EQ(block<LevelBarBlock>(card, 1).fraction, h.bar);
    }
    BatterySnapshot b;
    // The cycle count goes into the note and does not depend on health, so it remains when the
    // figure is replaced by the sentence.
    b.cycleCount = 142;
    auto card = DetailCards::batteryHealth(b);
    EXPECT_EQ(card.note, "Cycle count 142");
    EXPECT_EQ(block<TextBlock>(card, 0).text, "Linux isn't sharing battery health right now.");
    // NaN is treated like a missing health value.
    b.health = kNaN;
    EXPECT_EQ(block<TextBlock>(DetailCards::batteryHealth(b), 0).text, "Linux isn't sharing battery health right now.");
    EXPECT_FALSE(DetailCards::batteryHealth(std::nullopt).note);

    // The colour comes from the unrounded Celsius value: 39.9 is shown as 40 but is still normal.
    // Fahrenheit changes the texts only: 40 * 9 / 5 + 32 = 104 keeps the colour of 40 °C. A null
    // caption means that the figure is the card's only block.
    struct Temperature {
        std::optional<double> celsius;
        bool fahrenheit;
        const char* value;
        AdaptiveColor color;
        const char* caption;
    } temperatures[] = {
        {std::nullopt, false, "–", Color::primary, nullptr},
        {kNaN, false, "–", Color::primary, nullptr},
        {39.9, false, "40", Color::primary, "Normal."},
        {40, false, "40", Levels::warning, "Warm. Batteries age faster above 35°C."},
        {45, false, "45", Levels::danger, "Warm. Batteries age faster above 35°C."},
        {40, true, "104", Levels::warning, "Warm. Batteries age faster above 95°F."},
    };
    for (const Temperature& t : temperatures) {
        BatterySnapshot battery;
        battery.temperatureCelsius = t.celsius;
        auto temperature = DetailCards::batteryTemperature(battery, {false, t.fahrenheit});
        EXPECT_EQ(block<FigureBlock>(temperature, 0).value, t.value);
        EXPECT_EQ(block<FigureBlock>(temperature, 0).color, t.color) << t.value;
        ASSERT_EQ(temperature.blocks.size(), t.caption ? 2u : 1u) << t.value;
        if (t.caption) EXPECT_EQ(block<TextBlock>(temperature, 1).text, t.caption);
    }
}

TEST(DetailCard, storageAndVolumesClampTheirFigures) {
    LiveSnapshot s;
    // Until a capacity is known the card shows a waiting text, and the note holds at most the
    // disk's name.
    EXPECT_EQ(block<TextBlock>(DetailCards::storage(s), 0).text, "Reading the disk…");
    EXPECT_FALSE(DetailCards::storage(s).note);
    s.diskName = "nvme0n1";
    EXPECT_EQ(DetailCards::storage(s).note, "nvme0n1");

    // Disk sizes are shown in decimal units, 10^9 bytes to the GB, unlike the memory cards, which
    // count in powers of two.
    s.diskCapacity = 500'000'000'000;
    s.diskAvailable = 100'000'000'000;
    s.diskPurgeable = 150'000'000'000; // more than is available: cut to it
    auto card = DetailCards::storage(s);
    EXPECT_EQ(card.note, "nvme0n1 · 500 GB");
    // The order is used, purgeable, free. Used is 500 - 100 = 400, purgeable is cut from 150 to
    // 100, and free is what then remains of the available space, 0.
    EXPECT_EQ(values(block<SplitBarBlock>(card, 0)), (std::vector<double>{400e9, 100e9, 0}));
    EXPECT_EQ(texts(block<SplitBarBlock>(card, 0)), (std::vector<std::string>{"400 GB", "100 GB", "0.0 GB"}));
    // A missing purgeable figure counts as 0, so all the available space moves to free.
    s.diskPurgeable.reset();
    EXPECT_EQ(values(block<SplitBarBlock>(DetailCards::storage(s), 0)), (std::vector<double>{400e9, 0, 100e9}));
    s.diskAvailable = 600'000'000'000; // more free than capacity
    // 500 - 600 would be negative, so used stops at 0.
    EXPECT_EQ(values(block<SplitBarBlock>(DetailCards::storage(s), 0)), (std::vector<double>{0, 0, 600e9}));

    s.diskAvailable = 100'000'000'000;
    // Root reports 90 GB available itself, but its row uses diskAvailable so that both cards
    // agree: 1 - 100 / 500 = 0.8.
    s.volumes = {{"Root", "/", 500'000'000'000, 90'000'000'000, true}, {"Stick", "/media/stick", 0, 0, false}};
    auto volumes = DetailCards::volumes(s);
    EXPECT_EQ(volumes.note, "2 connected");
    EXPECT_EQ(block<MeterRowBlock>(volumes, 0).value, "100 GB free"); // the Storage card's figure
    EXPECT_DOUBLE_EQ(block<MeterRowBlock>(volumes, 0).fraction, 0.8);
    EXPECT_DOUBLE_EQ(block<MeterRowBlock>(volumes, 1).fraction, 1); // capacity 0 divides by 1
    // This row comes after one meter per volume, so its index moves with the number of volumes.
    EXPECT_EQ(block<InfoRowBlock>(volumes, 2).label, "Written since startup");
    s.volumes.clear();
    EXPECT_EQ(DetailCards::volumes(s).note, "0 connected");
}

TEST(DetailCard, connectionSignal) {
    // The fill is (rssi + 90) / 60, limited to 0 to 1: -76 gives 14 / 60, and -20 gives 70 / 60,
    // cut to 1. The words change on whole dBm: Fair begins at -75 and Strong at -55, while Good
    // begins somewhere between -75 and -56.
    struct Row {
        std::int64_t rssi;
        double fraction;
        const char* value;
    } rows[] = {
        {-95, 0, "Weak · -95 dBm"},         {-90, 0, "Weak · -90 dBm"},         {-76, 14.0 / 60, "Weak · -76 dBm"},
        {-75, 15.0 / 60, "Fair · -75 dBm"}, {-56, 34.0 / 60, "Good · -56 dBm"}, {-55, 35.0 / 60, "Strong · -55 dBm"},
        {-20, 1, "Strong · -20 dBm"},
    };
    for (const Row& r : rows) {
        WiFiLink link;
        link.rssi = r.rssi;
        auto meter = block<MeterRowBlock>(DetailCards::connection(link), 0);
        // A small tolerance is used because sixtieths have no exact binary form.
        EXPECT_NEAR(meter.fraction, r.fraction, 1e-12) << r.rssi;
        EXPECT_EQ(meter.value, r.value);
    }
    WiFiLink link;
    link.linkSpeed = 866.7;
    auto card = DetailCards::connection(link);
    EXPECT_EQ(card.note, "Wi-Fi");
    EXPECT_EQ(block<InfoRowBlock>(card, 1).value, "867 Mb/s");
    // A NaN speed keeps the unit and replaces only the number with a dash.
    link.linkSpeed = kNaN;
    link.standard = "Wi-Fi 6";
    EXPECT_EQ(block<InfoRowBlock>(DetailCards::connection(link), 1).value, "– Mb/s");
    EXPECT_EQ(DetailCards::connection(link).note, "Wi-Fi 6");
    auto wired = DetailCards::connection(std::nullopt);
    EXPECT_EQ(wired.note, "Wired or offline");
    EXPECT_EQ(block<TextBlock>(wired, 0).text, "Not on Wi-Fi.");
}

TEST(DetailCard, wiredConnectionShowsWhatIsKnown) {
    using Rows = std::vector<std::pair<std::string, std::string>>;
    // Flattens a card into label and value pairs to compare it as a whole. It reads each block as
    // an InfoRowBlock, so a block of another type throws and fails the test.
    auto rows = [](const DetailCardSpec& card) {
        Rows out;
        for (std::size_t i = 0; i < card.blocks.size(); ++i) {
            const auto& row = block<InfoRowBlock>(card, i);
            out.emplace_back(row.label, row.value);
        }
        return out;
    };
    // The port holds name, address and speed in Mb/s. From 1000 up the speed is shown in Gb/s,
    // with a decimal only where needed: 2500 becomes "2.5 Gb/s", 1000 becomes "1 Gb/s".
    struct Case {
        WiredPort port;
        Rows expected;
    } cases[] = {
        {{"enp3s0", "192.168.1.20", 1000},
         {{"Interface", "enp3s0"}, {"Address", "192.168.1.20"}, {"Link speed", "1 Gb/s"}}},
        {{"eth0", "2001:db8::7", 100}, {{"Interface", "eth0"}, {"Address", "2001:db8::7"}, {"Link speed", "100 Mb/s"}}},
        {{"eth1", std::nullopt, 2500}, {{"Interface", "eth1"}, {"Link speed", "2.5 Gb/s"}}},
        {{"eth2", std::nullopt, std::nullopt}, {{"Interface", "eth2"}}}, // what the kernel does not give is left out
    };
    for (const auto& c : cases) {
        auto card = DetailCards::connection(std::nullopt, c.port);
        EXPECT_EQ(card.note, "Wired") << c.port.name;
        EXPECT_EQ(rows(card), c.expected) << c.port.name;
    }
    WiFiLink link;
    EXPECT_EQ(DetailCards::connection(link, cases[0].port).note, "Wi-Fi"); // Wi-Fi, when there is a link, first
    EXPECT_EQ(DetailCards::wiredSpeed(10000), "10 Gb/s");
}

TEST(DetailCard, powerDrawPrefersTheBatteryOnBatteryPower) {
    // On battery power the battery's watts are used without their sign, unless they are only a
    // trickle such as 0.05. On mains the system's watts come first and the battery's are the
    // fallback. With neither figure there is no result, rather than 0.
    struct Row {
        const char* name;
        bool battery, external;
        std::optional<double> batteryWatts, systemWatts, draw;
    } rows[] = {
        {"on battery", true, false, 12.4, 15, 12.4},
        {"on battery, charging sign", true, false, -12.4, 15, 12.4},
        {"a trickle gives the system", true, false, 0.05, 15, 15},
        {"on mains", true, true, 12.4, 15, 15},
        {"on mains without system watts", true, true, 3, std::nullopt, 3},
        {"desktop", false, false, std::nullopt, std::nullopt, std::nullopt},
        {"desktop with system watts", false, false, std::nullopt, 40, 40},
    };
    for (const Row& r : rows) {
        LiveSnapshot s;
        // The desktop rows leave the battery unset, which is a different case from a battery
        // without watts.
        if (r.battery) {
            BatterySnapshot b;
            b.onExternalPower = r.external;
            b.watts = r.batteryWatts;
            s.battery = b;
        }
        s.systemWatts = r.systemWatts;
        EXPECT_EQ(powerDraw(s), r.draw) << r.name;
    }
}

TEST(DetailCard, heroScaleTexts) {
    LiveSnapshot s;
    MemorySnapshot m;
    m.total = 16ull << 30;
    s.memory = m;
    // The first flag selects bits for network rates, the second Fahrenheit.
    const DisplayUnits bytes{}, bits{true, false};
    constexpr double kMiB = 1048576;
    EXPECT_EQ(DetailCards::graphScale(Section::memory, &s, std::nullopt, bytes), "16 GB");
    s.memory->total = (16ull << 30) - (200ull << 20);
    EXPECT_EQ(DetailCards::graphScale(Section::memory, &s, std::nullopt, bytes), "16 GB");
    s.memory.reset();
    EXPECT_EQ(DetailCards::graphScale(Section::memory, &s, std::nullopt, bytes), "100%");
    EXPECT_EQ(DetailCards::graphScale(Section::cpu, &s, std::nullopt, bytes), "100%");
    // The snapshot pointer may be null; a percentage scale needs nothing from it.
    EXPECT_EQ(DetailCards::graphScale(Section::gpu, nullptr, std::nullopt, bytes), "100%");
    // Bytes are scaled by 1024 and bits by 1000. 0.1 MiB is 104,857.6 bytes, which gives 102.4 KB;
    // times 8 it is 838,860.8 bits, which gives 839 Kb.
    EXPECT_EQ(DetailCards::graphScale(Section::disk, &s, 0.1 * kMiB, bytes), "102 KB/s");
    EXPECT_EQ(DetailCards::graphScale(Section::network, &s, 0.1 * kMiB, bits), "839 Kb/s");
    EXPECT_EQ(DetailCards::graphScale(Section::disk, &s, 1 * kMiB, bytes), "1 MB/s");
    EXPECT_EQ(DetailCards::graphScale(Section::disk, &s, std::nullopt, bytes), "0 KB/s");
    EXPECT_EQ(DetailCards::graphScale(Section::power, &s, std::nullopt, bytes), "");
}

TEST(DetailCard, splitBarAndGridGeometry) {
    // A sum of 0 gives zero widths instead of a division by zero.
    EXPECT_EQ(DetailCards::splitBarWidths({0, 0, 0}, 300), (std::vector<double>{0, 0, 0}));
    // Each part gets its share of the width less 2: 400 * 1 / 4 - 2 = 98 and 400 * 2 / 4 - 2 =
    // 198.
    auto widths = DetailCards::splitBarWidths({1, 1, 2}, 400);
    EXPECT_EQ(widths, (std::vector<double>{98, 98, 198}));
    // With the two-point gaps between them, the segments end 2 short of the width.
    EXPECT_DOUBLE_EQ(widths[0] + widths[1] + widths[2] + 2 * 2, 398);
    // Negative and NaN parts count as 0 in the sum too, so the one valid part gets 100 - 2. Empty
    // parts stay at 0 and do not become -2.
    EXPECT_EQ(DetailCards::splitBarWidths({-5, kNaN, 1, 0}, 100), (std::vector<double>{0, 0, 98, 0}));

    // The outer lines sit half a unit inside the edges, so a line one unit thick is not cut in
    // half there.
    EXPECT_EQ(GraphGrid::lineOffsets(170), (std::array<double, 3>{0.5, 85, 169.5}));
}

TEST(DetailCard, fixtureGivesTwoCardsPerPageAndNoneForAPowerPageWithoutBattery) {
    LiveSnapshot s = test::fixtureSnapshot();
    for (Section section :
         {Section::cpu, Section::memory, Section::gpu, Section::power, Section::disk, Section::network})
        EXPECT_EQ(DetailCards::forSection(section, s, {}, "–").size(), 2u) << section.rawValue();
    // Without a battery the power page has no cards at all, so a caller cannot count on two.
    s.battery.reset();
    EXPECT_TRUE(DetailCards::forSection(Section::power, s, {}, "–").empty());
}
