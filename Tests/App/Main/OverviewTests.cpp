/*
 * Checks the short texts, rankings and stored settings behind the overview, then the texts that
 * describe the machine. Snapshots are built by hand with loads as fractions and memory in bytes,
 * passed to static functions, and the resulting strings, rows and shares compared with literals.
 * The peek test alone creates a model, over an in-memory settings store, because there the order
 * of calls matters. Many inputs sit close to a limit, so a changed rule shows up as a different
 * text.
 */
#include "Fixtures.hpp"
#include "Main/OverviewList.hpp"
#include "Main/OverviewModel.hpp"
#include "Main/TopAppsPeek.hpp"
#include "Model/MacInfo.hpp"

#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::app;
using Kind = AppIdentity::Kind;

namespace {

// The path is built from the name, so two entries with the same name carry the same path. The peek
// test relies on this when "A" stands in both the app list and the heavy list.
AppUsage user(std::string name, double cpu, std::uint64_t memory) {
    return test::app(Kind::app, "/apps/" + name + ".desktop", name, cpu, memory);
}

AppUsage systemEntry(double cpu, std::uint64_t memory) {
    return test::app(Kind::system, "Linux System", "Linux System", cpu, memory);
}

// The 64-bit type matters: 4000 * MiB is 4,194,304,000, more than a signed 32-bit int holds.
constexpr std::uint64_t MiB = 1 << 20;

} // namespace

TEST(Overview, topTextNamesTheAppUsingTheMostOrAnotherFact) {
    LiveSnapshot s;
    // The system entry leads in both CPU and memory, so the expected "Editor 12.3%" also shows
    // that it is passed over.
    s.apps = {systemEntry(0.5, 900 * MiB), user("Editor", 0.123, 300 * MiB), user("Player", 0.05, 700 * MiB)};
    s.apps[1].gpu = 0.2;
    s.apps[2].gpu = 0.35;
    s.apps[1].diskReadRate = 1000;
    s.apps[2].diskWriteRate = 1000; // equal sums: the earlier one wins
    // Browser is missing from the app list and beats Player's 700 MB there, so the memory text has
    // to come from the heavy list.
    s.memoryHeavyApps = {systemEntry(0, 2000 * MiB), user("Browser", 0, 800 * MiB)};
    s.networkInTotal = 3 * MiB;
    DisplayUnits units;
    EXPECT_EQ(OverviewList::top(Metric::cpu, s, units), "Top: Editor 12.3%");
    // Temperature has no figure per app and gives the CPU text.
    EXPECT_EQ(OverviewList::top(Metric::temperature, s, units), "Top: Editor 12.3%");
    EXPECT_EQ(OverviewList::top(Metric::memory, s, units), "Top: Browser 800 MB");
    EXPECT_EQ(OverviewList::top(Metric::gpu, s, units), "Top: Player 35%");
    EXPECT_EQ(OverviewList::top(Metric::power, s, units), "Top: Editor");
    // rfind with position 0 matches only at the start, so this fixes the name and leaves the
    // rate's format open.
    EXPECT_EQ(OverviewList::top(Metric::disk, s, units).rfind("Top: Editor ", 0), 0u);
    // With no network apps in the snapshot, the text falls back to the total received.
    EXPECT_EQ(OverviewList::top(Metric::network, s, units), "↓ 3 MB since restart");

    // Only the system entry: empty texts, GPU idle, memory from the heavy list without the system.
    LiveSnapshot only;
    only.apps = {systemEntry(0.9, 900 * MiB)};
    only.memoryHeavyApps = {systemEntry(0, 900 * MiB)};
    for (Metric m : {Metric::cpu, Metric::disk, Metric::power, Metric::memory})
        EXPECT_EQ(OverviewList::top(m, only, units), "") << m.rawValue();
    EXPECT_EQ(OverviewList::top(Metric::gpu, only, units), "Idle");
    // The app is itself called "Idle". The expected text has no "Top: " in front, so it is the
    // idle wording and not the app's name.
    only.apps.push_back(user("Idle", 0, 1));
    only.apps.back().gpu = 0;
    EXPECT_EQ(OverviewList::top(Metric::gpu, only, units), "Idle");
}

TEST(Overview, topTextForBatteryAndNetworkThresholds) {
    struct Case {
        std::optional<double> health;
        std::optional<std::int64_t> cycles;
        const char* text;
    };
    // Each half is dropped when its value is missing, and the separator appears only between two
    // halves.
    const Case cases[] = {{0.873, 412, "Health 87% · Cycle count 412"},
                          {0.873, std::nullopt, "Health 87%"},
                          {std::nullopt, 12, "Cycle count 12"},
                          {std::nullopt, std::nullopt, ""}};
    for (const Case& c : cases) {
        LiveSnapshot s;
        // Editor would be named if there were no battery. With one present, even without figures,
        // the text stays empty.
        s.apps = {user("Editor", 0.1, 1)};
        s.battery = BatterySnapshot{};
        s.battery->health = c.health;
        s.battery->cycleCount = c.cycles;
        EXPECT_EQ(OverviewList::top(Metric::power, s, {}), c.text);
    }
    LiveSnapshot s;
    s.networkInTotal = 5 * MiB;
    s.networkApps = {user("Sync", 0, 0)};
    // Download and upload are added: 600 + 500 = 1100 names the app, while 400 + 500 = 900 below
    // falls back to the total. The limit lies somewhere between those sums.
    s.networkApps[0].networkInRate = 600;
    s.networkApps[0].networkOutRate = 500;
    EXPECT_EQ(OverviewList::top(Metric::network, s, {}).rfind("Top: Sync ", 0), 0u);
    s.networkApps[0].networkInRate = 400;
    EXPECT_EQ(OverviewList::top(Metric::network, s, {}), "↓ 5 MB since restart");
}

TEST(Overview, peekKeepsTheThreeLargestWithSharesOfTheFirst) {
    LiveSnapshot s;
    // Sorted by CPU this gives B 0.40, D 0.40, C 0.20, then A and E, which are cut off.
    s.apps = {user("A", 0.10, 100 * MiB), user("B", 0.40, 50 * MiB), user("C", 0.20, 0), user("D", 0.40, 0),
              user("E", 0, 0)};
    auto cpu = TopAppsPeek::make(Metric::cpu, s, {});
    ASSERT_TRUE(cpu);
    ASSERT_EQ(cpu->rows.size(), 3u);
    EXPECT_EQ(cpu->rows[0].app.name, "B"); // equal values keep their order
    EXPECT_EQ(cpu->rows[1].app.name, "D");
    EXPECT_EQ(cpu->rows[2].app.name, "C");
    // Shares are measured against the first row, not the sum: 0.20 / 0.40 = 0.5.
    EXPECT_DOUBLE_EQ(cpu->rows[2].share, 0.5);
    EXPECT_EQ(cpu->rows[0].value, "40.0%");
    EXPECT_EQ(cpu->title(), "Top apps · CPU");

    // Memory adds the heavy apps missing from the list, never the system entry.
    s.memoryHeavyApps = {systemEntry(0, 4000 * MiB), user("Heavy", 0, 400 * MiB), user("A", 0, 100 * MiB)};
    auto memory = TopAppsPeek::make(Metric::memory, s, {});
    ASSERT_TRUE(memory);
    ASSERT_EQ(memory->rows.size(), 3u);
    EXPECT_EQ(memory->rows[0].app.name, "Heavy");
    EXPECT_EQ(memory->rows[1].app.name, "A");
    // Heavy leads with 400 MB, so A gets 100 / 400. Had the system entry been counted, its 4000 MB
    // would lead.
    EXPECT_DOUBLE_EQ(memory->rows[1].share, 0.25);

    // Nothing above 0: no panel.
    EXPECT_FALSE(TopAppsPeek::make(Metric::gpu, s, {}));
    EXPECT_FALSE(TopAppsPeek::make(Metric::power, s, {}));
    EXPECT_FALSE(TopAppsPeek::make(Metric::network, s, {}));
    EXPECT_FALSE(TopAppsPeek::make(Metric::cpu, LiveSnapshot{}, {}));
    s.networkApps = {user("Sync", 0, 0)};
    s.networkApps[0].networkOutRate = 2048; // uploads count toward the order, the text shows the download
    auto network = TopAppsPeek::make(Metric::network, s, {});
    ASSERT_TRUE(network);
    EXPECT_EQ(network->rows[0].app.name, "Sync");
}

TEST(Overview, peekTogglesMovesAndCloses) {
    struct Case {
        const char* peek;
        const char* tile;
        const char* next;
    };
    // From nothing a click opens, on the open tile it closes, and on another tile it moves the
    // peek there.
    const Case cases[] = {{"", "cpu", "cpu"}, {"cpu", "cpu", ""}, {"cpu", "memory", "memory"}};
    for (const Case& c : cases)
        EXPECT_EQ(OverviewModel::toggled(c.peek, c.tile).toStdString(), c.next);

    // The model gets only a raw pointer, so the store is declared first and is destroyed after it.
    auto store = makeMemorySettingsStore();
    OverviewModel model(store.get());
    model.togglePeek("cpu");
    model.togglePeek("disk");
    EXPECT_EQ(model.peek(), "disk");
    model.closePeek(); // empty page area
    EXPECT_EQ(model.peek(), "");
    model.closePeek();
    EXPECT_EQ(model.peek(), "");
}

// The two readers fall back in opposite directions: storedList is true only for the exact string
// "list", storedOn is false only for a real boolean false. Wrong types and missing values take the
// fallback.
TEST(Overview, layoutAndDetailSettingsReadStrictly) {
    using V = SettingsStore::Value;
    EXPECT_TRUE(OverviewModel::storedList(V("list")));
    for (const V& v : {V("List"), V("cards"), V(""), V(1), V(true)})
        EXPECT_FALSE(OverviewModel::storedList(v)) << v.dump();
    EXPECT_FALSE(OverviewModel::storedList(std::nullopt));
    EXPECT_FALSE(OverviewModel::storedOn(V(false)));
    for (const V& v : {V(true), V("no"), V(0), V(nullptr)})
        EXPECT_TRUE(OverviewModel::storedOn(v)) << v.dump();
    EXPECT_TRUE(OverviewModel::storedOn(std::nullopt));
}

TEST(MacInfo, storageRoundsToTheNearestNominalSizeOnALogScale) {
    struct Case {
        std::optional<double> bytes;
        std::optional<std::string> text;
    };
    // The switch from 128 to 256 lies at their geometric mean, sqrt(128 * 256) = 181.02, so 181
    // goes down and 182 goes up; a linear midpoint would be 192. Sizes beyond the ends take the
    // nearest end, and zero or less, which has no logarithm, gives no text.
    const Case cases[] = {
        {500'107'862'016.0, "512 GB"},
        {1'000'204'886'016.0, "1 TB"},
        {251e9, "256 GB"},
        {181e9, "128 GB"},
        {182e9, "256 GB"},
        {64e9, "128 GB"},
        {20'000e9, "8 TB"},
        {0.0, std::nullopt},
        {-1.0, std::nullopt},
        {std::nullopt, std::nullopt},
    };
    // -2 only labels the row without a byte count in a failure message; -1 is already a case.
    for (const Case& c : cases)
        EXPECT_EQ(MacInfo::storageText(c.bytes), c.text) << (c.bytes ? *c.bytes : -2);
}

TEST(MacInfo, summaryTakesModelThenBrandThenComputerAndSkipsEmptyNames) {
    struct Case {
        std::optional<std::string> model, brand;
        std::uint64_t memory;
        std::optional<std::string> storage;
        const char* text;
    };
    // Memory is divided by 2^30 and rounded, so 25,769,803,776 gives 24. It is shown even at 0,
    // while missing storage is left out with its separator.
    const Case cases[] = {
        {"ThinkPad X1", "Intel Core i7", 17'179'869'184ull, "512 GB", "ThinkPad X1 · 16 GB · 512 GB"},
        {std::nullopt, "Intel Core i7", 25'769'803'776ull, std::nullopt, "Intel Core i7 · 24 GB"},
        {std::nullopt, "", 1'610'612'736ull, "1 TB", "Computer · 2 GB · 1 TB"}, // 1.5 GiB rounds away
        {"", std::nullopt, 0, std::nullopt, "Computer · 0 GB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MacInfo::summaryText(c.model, c.brand, c.memory, c.storage), c.text);
    EXPECT_EQ(MacInfo::chipText(std::nullopt), "–");
    EXPECT_EQ(MacInfo::chipText("AMD Ryzen 7"), "AMD Ryzen 7");
}

TEST(MacInfo, namesAreCutAtTheFirstZeroRepairedAndTrimmed) {
    using namespace std::string_literals;
    // The s suffix keeps the bytes after the zero; a plain literal would already end there before
    // decodedName saw it.
    EXPECT_EQ(MacInfo::decodedName("  Pi 4 Model B\0junk"s), "Pi 4 Model B");
    EXPECT_EQ(MacInfo::decodedName("\tName\t"), "Name");
    // A lone 0xff is not valid UTF-8 and becomes U+FFFD, which is the three bytes EF BF BD.
    EXPECT_EQ(MacInfo::decodedName("Bad \xff byte"), "Bad \xEF\xBF\xBD byte");
    EXPECT_EQ(MacInfo::decodedName("   "), std::nullopt);
    // The cut comes at the first byte, and an empty result counts as no name.
    EXPECT_EQ(MacInfo::decodedName("\0Model"s), std::nullopt);
    EXPECT_EQ(MacInfo::decodedName("Line\n"), "Line\n"); // newlines are not trimmed
}
