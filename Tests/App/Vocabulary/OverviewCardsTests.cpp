/*
 * Checks how the order and visibility of the overview's cards are read from stored settings. Each
 * result is joined into one comma-separated string, so a single comparison covers both which pages
 * appear and in what order. Settings come from in-memory stores, or from plain text for the
 * parsing cases.
 */
#include "TavrixKit/Settings/SettingsStore.hpp"
#include "Vocabulary/OverviewCards.hpp"

#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::app;

namespace {

std::string names(const std::vector<Section>& pages) {
    return OverviewCards::joined(pages);
}

} // namespace

// Entries must match a page name exactly: in the fifth case " memory", "power " and "CPU" are
// dropped, the last "power" counts, and the other five pages follow in default order. Repeats are
// kept, so "cpu,cpu" yields seven entries.
TEST(SettingsWindowCards, orderedReadsTheStoredTextAndAppendsTheRest) {
    struct Case {
        std::optional<std::string_view> stored;
        const char* expected;
    } cases[] = {
        {std::nullopt, "cpu,memory,gpu,power,disk,network"},
        {"", "cpu,memory,gpu,power,disk,network"},
        {"network,cpu", "network,cpu,memory,gpu,power,disk"},
        {"sound,disk,,overview,nonsense,bluetooth,insights,gpu", "disk,gpu,cpu,memory,power,network"},
        {" memory,power ,CPU,power", "power,cpu,memory,gpu,disk,network"},
        {"cpu,cpu", "cpu,cpu,memory,gpu,power,disk,network"},
        {",,,", "cpu,memory,gpu,power,disk,network"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(names(OverviewCards::ordered(c.stored)), c.expected) << c.stored.value_or("nil");
}

// Only a stored boolean false hides a card: the text "false" and the number 0 leave disk and power
// shown.
TEST(SettingsWindowCards, visibleHidesOnlyCardsSwitchedOffWithABoolean) {
    auto settings = makeMemorySettingsStore(SettingsMap{{"overviewCardOrder", "memory,cpu"},
                                                        {"overviewCard.gpu", false},
                                                        {"overviewCard.disk", "false"},
                                                        {"overviewCard.power", 0}});
    EXPECT_EQ(names(OverviewCards::visible(*settings)), "memory,cpu,power,disk,network");
    EXPECT_EQ(names(OverviewCards::ordered(*settings)), "memory,cpu,gpu,power,disk,network");

    auto empty = makeMemorySettingsStore();
    EXPECT_EQ(names(OverviewCards::visible(*empty)), "cpu,memory,gpu,power,disk,network");

    // An order stored with the wrong type reads as absent.
    auto wrong = makeMemorySettingsStore(SettingsMap{{"overviewCardOrder", 3}});
    EXPECT_EQ(names(OverviewCards::ordered(*wrong)), "cpu,memory,gpu,power,disk,network");
}

// The editor's list drops the second cpu, while the other two keep it where it was stored.
TEST(SettingsWindowCards, editorListsEachPageOnceWhileTheReadersKeepRepeats) {
    auto settings = makeMemorySettingsStore(SettingsMap{{"overviewCardOrder", "cpu,disk,cpu"}});
    EXPECT_EQ(names(OverviewCards::editorOrder(*settings)), "cpu,disk,memory,gpu,power,network");
    EXPECT_EQ(names(OverviewCards::ordered(*settings)), "cpu,disk,cpu,memory,gpu,power,network");
    EXPECT_EQ(names(OverviewCards::visible(*settings)), "cpu,disk,cpu,memory,gpu,power,network");
}
