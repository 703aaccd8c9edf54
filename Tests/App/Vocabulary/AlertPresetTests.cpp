/*
 * Checks both directions between an alert preset and the per-alert switches in the settings store.
 * Deriving reads a set of enabled kinds and names the preset it equals, or custom if it equals
 * none. Applying writes the switches, returns the new enabled set and then calls back. The
 * callback reads the store itself, which is how the order of writing and telling is proved.
 */
#include "TavrixKit/Settings/SettingsStore.hpp"
#include "Vocabulary/AlertPreset.hpp"

#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::app;

namespace {

// Built from isImportant, so the expected set follows the classification instead of repeating it.
std::set<AlertKind> important() {
    std::set<AlertKind> kinds;
    for (AlertKind k : allAlertKinds)
        if (isImportant(k)) kinds.insert(k);
    return kinds;
}

} // namespace

TEST(SettingsWindowAlerts, presetsDeriveFromTheEnabledSet) {
    std::set<AlertKind> all(allAlertKinds.begin(), allAlertKinds.end());
    std::set<AlertKind> mix = important();
    mix.insert(AlertKind::gpuBusy);
    EXPECT_EQ(AlertPresets::derive(all), AlertPreset::everything);
    EXPECT_EQ(AlertPresets::derive({}), AlertPreset::never);
    EXPECT_EQ(AlertPresets::derive(important()), AlertPreset::important);
    EXPECT_EQ(AlertPresets::derive(mix), AlertPreset::custom);
    EXPECT_EQ(AlertPresets::derive({AlertKind::hotMac}), AlertPreset::custom);
    auto settings = makeMemorySettingsStore();
    // An empty store already yields the important set, so a key that is missing does not mean the
    // alert is off.
    EXPECT_EQ(AlertPresets::derive(enabledAlertKinds(*settings)), AlertPreset::important);
    EXPECT_EQ(AlertPresets::note(AlertPreset::custom), "Your own mix. Open a group to see each alert.");
}

TEST(SettingsWindowAlerts, choosingAPresetWritesEveryKeyThenTellsTheCentreOnce) {
    auto settings = makeMemorySettingsStore();
    int told = 0;
    std::vector<std::size_t> enabledWhenTold;
    // Records how many alerts the store has enabled at the moment of the call; a call made halfway
    // through the writes would record a different size.
    auto changed = [&] {
        ++told;
        enabledWhenTold.push_back(enabledAlertKinds(*settings).size());
    };

    auto enabled = AlertPresets::apply(AlertPreset::never, *settings, enabledAlertKinds(*settings), changed);
    EXPECT_TRUE(enabled.empty());
    EXPECT_EQ(told, 1);
    // Each alert needs a stored false: with its key absent it would fall back to its default, and
    // some defaults are on.
    for (AlertKind k : allAlertKinds) {
        auto v = settings->value("alert." + std::string(rawValue(k)));
        ASSERT_TRUE(v && v->is_boolean()) << rawValue(k);
        EXPECT_FALSE(v->get<bool>());
    }

    told = 0;
    enabledWhenTold.clear();
    enabled = AlertPresets::apply(AlertPreset::important, *settings, enabled, changed);
    EXPECT_EQ(enabled, important());
    // One call, after every key holds its new value: the centre never passes through an empty set.
    EXPECT_EQ(enabledWhenTold, (std::vector<std::size_t>{7}));
    // An alert outside the preset is also written, as an explicit false.
    EXPECT_EQ(settings->value("alert.appCPU"), SettingsStore::Value(false));

    enabledWhenTold.clear();
    enabled = AlertPresets::apply(AlertPreset::everything, *settings, enabled, changed);
    EXPECT_EQ(enabled.size(), 16u);
    EXPECT_EQ(enabledWhenTold, (std::vector<std::size_t>{16}));
    // The same choice again rewrites the same values and tells the centre again.
    enabled = AlertPresets::apply(AlertPreset::everything, *settings, enabled, changed);
    EXPECT_EQ(enabledWhenTold, (std::vector<std::size_t>{16, 16}));
}

TEST(SettingsWindowAlerts, settingTheCustomPresetKeepsTheUsersMix) {
    auto settings = makeMemorySettingsStore(SettingsMap{{"alert.gpuBusy", true}, {"alert.hotMac", false}});
    const auto before = enabledAlertKinds(*settings);
    int told = 0;
    auto after = AlertPresets::apply(AlertPreset::custom, *settings, before, [&] { ++told; });
    EXPECT_EQ(after, before);
    EXPECT_EQ(told, 0);
    EXPECT_EQ(enabledAlertKinds(*settings), before);
    // The key had no entry before and has none now, so applying custom does not even write the
    // current defaults into the store.
    EXPECT_FALSE(settings->value("alert.appCPU"));
}
