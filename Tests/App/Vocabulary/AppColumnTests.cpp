/*
 * Pins down the table columns: their identity, the text each shows for an app, the number it sorts
 * by, and which columns each page lists in which order. Text and sort key are separate results of
 * the same column, so rounding or a dash in the cell does not decide the ranking. The tests read a
 * shared fixture snapshot for ordinary values and a bare AppUsage for the boundaries.
 */
#include "Fixtures.hpp"
#include "Vocabulary/AppColumn.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <set>

using namespace tavrix;
using namespace tavrix::app;

namespace {

std::vector<std::string> ids(const std::vector<AppColumn>& columns) {
    std::vector<std::string> out;
    for (const auto& c : columns)
        out.push_back(c.id);
    return out;
}

} // namespace

// Ids, not titles, tell columns apart: "avg" and "gpuavg" are both titled "Avg 1 min".
TEST(AppColumn, seventeenColumnsWithTheirKeysTitlesAndWidths) {
    struct Case {
        const char* id;
        const char* title;
        double width;
    } cases[] = {
        {"cpu", "CPU", 92},
        {"memory", "Memory", 92},
        {"gpu", "GPU", 70},
        {"read", "Read", 92},
        {"write", "Write", 92},
        {"disk", "Disk", 92},
        {"processes", "Processes", 80},
        {"avg", "Avg 1 min", 92},
        {"watts", "Power", 92},
        {"gpuavg", "Avg 1 min", 92},
        {"gpupeak", "Peak 1 min", 92},
        {"change", "Change 1 h", 92},
        {"share", "% of total", 92},
        {"netdown", "Download", 92},
        {"netup", "Upload", 92},
        {"nettotal", "Since start", 96},
        {"threads", "Threads", 80},
    };
    auto all = AppColumn::all();
    // Must stop the test on a mismatch, as the loop below uses the same index for both lists.
    ASSERT_EQ(all.size(), std::size(cases));
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].id, cases[i].id);
        EXPECT_EQ(all[i].title, cases[i].title);
        EXPECT_EQ(all[i].width, cases[i].width) << all[i].id;
    }
}

// Rates and sizes divide by powers of 1024 while the key keeps the raw number: 412,000 / 1024 =
// 402.3 gives "402 KB/s". The disk column adds both directions, 2,100,000 + 412,000 = 2,512,000. A
// missing figure shows a dash and sorts as 0. The browser's 0.05 W shows only "< 0.1 W" but still
// sorts by 0.05.
TEST(AppColumn, cellsAndSortKeysOfTheFixture) {
    LiveSnapshot s = test::fixtureSnapshot();
    // These refer into the snapshot, so s has to outlive the table of cases.
    const AppUsage& editor = s.apps[0];
    const AppUsage& browser = s.apps[1];
    const AppUsage& system = s.apps[2];
    struct Case {
        const AppColumn* column;
        const AppUsage* app;
        const char* text;
        double key;
    } cases[] = {
        {&AppColumn::cpu, &editor, "82.4%", 0.824},
        {&AppColumn::memory, &editor, "2.1 GB", 2254857830},
        {&AppColumn::gpu, &editor, "18%", 0.18},
        {&AppColumn::gpu, &system, "–", 0},
        {&AppColumn::diskRead, &editor, "2.0 MB/s", 2100000},
        {&AppColumn::diskWrite, &editor, "402 KB/s", 412000},
        {&AppColumn::disk, &editor, "2.4 MB/s", 2512000},
        {&AppColumn::processes, &system, "380", 380},
        {&AppColumn::cpuAverage, &editor, "70.0%", 0.7},
        {&AppColumn::cpuAverage, &system, "–", 0},
        {&AppColumn::watts, &editor, "4.3 W", 4.26},
        {&AppColumn::watts, &browser, "< 0.1 W", 0.05},
        {&AppColumn::watts, &system, "–", 0},
        {&AppColumn::gpuAverage, &editor, "–", 0},
        {&AppColumn::gpuPeak, &system, "–", 0},
        {&AppColumn::memoryChange, &editor, "\u22125 MB", -5242880},
        {&AppColumn::memoryChange, &browser, "+100 MB", 104857600},
        {&AppColumn::memoryChange, &system, "–", 0},
        {&AppColumn::memoryShare, &editor, "13.1%", 0.131},
        {&AppColumn::networkDown, &editor, "1.7 MB/s", 1800000},
        {&AppColumn::networkUp, &editor, "20 KB/s", 20480},
        {&AppColumn::networkTotal, &browser, "786 MB", 824000000},
        {&AppColumn::threads, &editor, "1,234", 1234},
        {&AppColumn::threads, &system, "–", 0},
    };
    // The empty braces ask for default display units, which show rates in bytes.
    for (const auto& c : cases) {
        EXPECT_EQ(c.column->value(*c.app, {}), c.text) << c.column->id << " of " << c.app->name;
        EXPECT_DOUBLE_EQ(c.column->sortKey(*c.app), c.key) << c.column->id << " of " << c.app->name;
    }
}

TEST(AppColumn, edgeCellsAtTheirBoundaries) {
    // One app is reused throughout; each block sets the fields its own column reads.
    AppUsage a;
    struct Watts {
        std::optional<double> watts;
        const char* text;
    } watts[] = {{std::nullopt, "–"}, {0, "< 0.1 W"},    {-3, "< 0.1 W"},    {0.05, "< 0.1 W"},
                 {0.1, "0.1 W"},      {12.46, "12.5 W"}, {std::nan(""), "–"}};
    // Zero and even a negative reading count as a tiny draw, while a missing value and NaN both
    // count as unknown and show a dash.
    for (const auto& w : watts) {
        a.watts = w.watts;
        EXPECT_EQ(AppColumn::watts.value(a, {}), w.text);
    }
    struct Total {
        std::uint64_t in, out;
        const char* text;
    } totals[] = {{0, 0, "0 KB"},       {999, 0, "1 KB"},      {1999, 0, "1 KB"},
                  {1000, 1000, "2 KB"}, {999999, 0, "999 KB"}, {1000000, 0, "1 MB"}};
    // Below 1,000,000 bytes the total counts whole thousands rounded down, so 1999 gives "1 KB",
    // but a total above zero shows at least "1 KB". The sum of both directions decides: 1000 +
    // 1000 gives "2 KB". From 1,000,000 on it shows MB.
    for (const auto& t : totals) {
        a.networkInTotal = t.in;
        a.networkOutTotal = t.out;
        EXPECT_EQ(AppColumn::networkTotal.value(a, {}), t.text) << t.in + t.out;
    }
    a.memoryChange = 0;
    EXPECT_EQ(AppColumn::memoryChange.value(a, {}), "+0 MB");
    // The magnitude of this value does not fit in a signed 64-bit integer, so it cannot simply be
    // negated in that type. 2^63 / 2^30 = 8,589,934,592 GB.
    a.memoryChange = INT64_MIN;
    EXPECT_EQ(AppColumn::memoryChange.value(a, {}), "\u22128589934592.0 GB");
    EXPECT_EQ(AppColumn::memoryChange.sortKey(a), static_cast<double>(INT64_MIN));
    // One app can use more than one core, so the share is not capped at 100%.
    a.cpu = 1.5;
    EXPECT_EQ(AppColumn::cpu.value(a, {}), "150.0%");
    // Exactly 12.5%, which shows as 12, not 13.
    a.gpu = 0.125;
    EXPECT_EQ(AppColumn::gpu.value(a, {}), "12%");
    a.threads = 0;
    EXPECT_EQ(AppColumn::threads.value(a, {}), "–");
    // With the first unit flag set, disk rates switch to bits and count in millions: 125,000 × 8 =
    // 1,000,000 bits.
    a.diskReadRate = 125000;
    EXPECT_EQ(AppColumn::diskRead.value(a, DisplayUnits{true, false}), "1.0 Mb/s");
}

TEST(AppColumn, shrinkingAppsRankBelowUnchangedOnes) {
    AppUsage grew, same, shrank, unknown;
    grew.memoryChange = 10;
    same.memoryChange = 0;
    shrank.memoryChange = -10;
    EXPECT_GT(AppColumn::memoryChange.sortKey(grew), AppColumn::memoryChange.sortKey(same));
    EXPECT_GT(AppColumn::memoryChange.sortKey(same), AppColumn::memoryChange.sortKey(shrank));
    // An unknown change has key 0, so such an app ranks level with an unchanged one and above one
    // that shrank.
    EXPECT_EQ(AppColumn::memoryChange.sortKey(unknown), AppColumn::memoryChange.sortKey(same));
}

// Order matters beyond layout, because tables rank by the first column: the disk pages list
// "write" first and so rank by writing.
TEST(AppColumn, columnSetsInOrder) {
    using V = std::vector<std::string>;
    EXPECT_EQ(ids(ColumnSets::overview()), (V{"cpu", "memory", "gpu", "disk", "processes"}));
    EXPECT_EQ(ids(ColumnSets::network()), (V{"netdown", "netup", "nettotal"}));
    const auto& page = SectionPage::columns();
    EXPECT_EQ(page.size(), 5u);
    EXPECT_EQ(ids(page.at(Section::cpu)), (V{"cpu", "avg", "threads"}));
    EXPECT_EQ(ids(page.at(Section::memory)), (V{"memory", "change", "share"}));
    EXPECT_EQ(ids(page.at(Section::gpu)), (V{"gpu", "gpuavg", "gpupeak"}));
    EXPECT_EQ(ids(page.at(Section::power)), (V{"watts"}));
    EXPECT_EQ(ids(page.at(Section::disk)), (V{"write", "read"}));
    const auto& dropdown = DropdownPage::columns();
    EXPECT_EQ(dropdown.size(), 6u);
    EXPECT_EQ(ids(dropdown.at(Section::cpu)), (V{"cpu", "memory"}));
    EXPECT_EQ(ids(dropdown.at(Section::memory)), (V{"memory", "share"}));
    EXPECT_EQ(ids(dropdown.at(Section::gpu)), (V{"gpu", "gpuavg"}));
    EXPECT_EQ(ids(dropdown.at(Section::power)), (V{"watts"}));
    EXPECT_EQ(ids(dropdown.at(Section::disk)), (V{"write", "read"}));
    EXPECT_EQ(ids(dropdown.at(Section::network)), (V{"netdown", "netup"}));
    // No set may hold the same id twice; insert reports false for an id already seen.
    for (const auto* sets : {&page, &dropdown})
        for (const auto& [section, columns] : *sets) {
            std::set<std::string> unique;
            for (const auto& c : columns)
                EXPECT_TRUE(unique.insert(c.id).second) << c.id;
        }
}
