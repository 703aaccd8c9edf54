/*
 * Checks the fixed properties of the sections and the short text each one shows in the sidebar.
 * The text is computed from pointers to a live snapshot and a Bluetooth snapshot, either of which
 * may be null, plus the display units. The cases go from a full fixture to an empty snapshot to
 * none at all, then fill in single fields.
 */
#include "Fixtures.hpp"
#include "Vocabulary/Section.hpp"

#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::app;

// Raw values are matched with their case, so "Overview" finds nothing. Sound has no metric and
// brings its own colour pair, while disk takes its colour from the metric of the same name.
TEST(Section, casesTitlesSymbolsColoursAndMetrics) {
    std::vector<std::string> raw;
    for (auto k : Section::allCases)
        raw.emplace_back(Section(k).rawValue());
    EXPECT_EQ(raw, (std::vector<std::string>{"overview", "cpu", "memory", "gpu", "power", "disk", "network", "sound",
                                             "bluetooth", "insights"}));
    EXPECT_EQ(Section::fromRawValue("overview"), Section(Section::overview));
    EXPECT_FALSE(Section::fromRawValue("Overview"));
    EXPECT_FALSE(Section::fromRawValue("temperature"));
    EXPECT_EQ(Section(Section::bluetooth).symbol(), "dot.radiowaves.left.and.right");
    EXPECT_EQ(Section(Section::insights).title(), "Insights");
    EXPECT_EQ(Section(Section::disk).color(), Metric(Metric::disk).color());
    EXPECT_EQ(Section(Section::sound).color(), AdaptiveColor::adaptive(0xBE2BC0, 0xF171F4));
    EXPECT_EQ(Section(Section::overview).color(), AdaptiveColor::adaptive(0x8E8E93, 0x98989D));
    EXPECT_EQ(Section(Section::network).metric(), Metric(Metric::network));
    EXPECT_FALSE(Section(Section::sound).metric());
    EXPECT_EQ(Section(Section::gpu).id(), "gpu");
}

TEST(Section, sidebarValues) {
    LiveSnapshot s = test::fixtureSnapshot();
    DisplayUnits units;
    struct Case {
        Section::Kind section;
        const char* text;
    } cases[] = {
        {Section::overview, ""},  {Section::cpu, "32%"},     {Section::memory, "8.5 GB"},    {Section::gpu, "42%"},
        {Section::power, "76%"},  {Section::disk, "187 GB"}, {Section::network, "2.7 MB/s"}, {Section::sound, "55%"},
        {Section::bluetooth, ""}, {Section::insights, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Section(c.section).sidebarValue(&s, nullptr, units), c.text) << Section(c.section).rawValue();

    // A snapshot without readings still gives text for some sections: the CPU and GPU shares keep
    // their percent sign after a dash, and the network rate reads as zero.
    LiveSnapshot empty;
    struct Missing {
        Section::Kind section;
        const char* text;
    } missing[] = {
        {Section::cpu, "–%"}, {Section::memory, ""},        {Section::gpu, "–%"}, {Section::power, ""},
        {Section::disk, ""},  {Section::network, "0 KB/s"}, {Section::sound, ""},
    };
    for (const auto& c : missing)
        EXPECT_EQ(Section(c.section).sidebarValue(&empty, nullptr, units), c.text) << Section(c.section).rawValue();
    // Without a snapshot these sections show nothing at all, not even a dash. Bluetooth is left
    // out because it reads the second argument.
    for (auto k : Section::allCases) {
        if (k != Section::bluetooth) {
            EXPECT_EQ(Section(k).sidebarValue(nullptr, nullptr, units), "");
        }
    }

    // The half watt is not rounded up: 12.5 shows as 12.
    empty.systemWatts = 12.5;
    EXPECT_EQ(Section(Section::power).sidebarValue(&empty, nullptr, units), "12 W");
    empty.sound = SoundSnapshot{};
    EXPECT_EQ(Section(Section::sound).sidebarValue(&empty, nullptr, units), "–%");
    // Muted takes precedence over a known volume, so 0.5 does not show as 50%.
    empty.sound->isMuted = true;
    empty.sound->volume = 0.5;
    EXPECT_EQ(Section(Section::sound).sidebarValue(&empty, nullptr, units), "Muted");
}

// The adapter's state comes first: off reads "Off", and on reads the number of connected devices,
// including "0".
TEST(Section, bluetoothSidebarNeedsNoSnapshot) {
    BluetoothSnapshot bt;
    EXPECT_EQ(Section(Section::bluetooth).sidebarValue(nullptr, &bt, {}), "Off");
    bt.isOn = true;
    EXPECT_EQ(Section(Section::bluetooth).sidebarValue(nullptr, &bt, {}), "0");
    bt.connected.resize(2);
    EXPECT_EQ(Section(Section::bluetooth).sidebarValue(nullptr, &bt, {}), "2");
}
