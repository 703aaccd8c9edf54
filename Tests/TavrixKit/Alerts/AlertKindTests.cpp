/*
 * Pins the stored names of the alert kinds, their numeric order, and which kinds are on when
 * nothing is set. The names reach beyond display: a setting key is "alert." plus the name, and
 * parsing has to lead back to the same kind. One expected set, kImportant, backs both the check of
 * the defaults and the check of stored settings.
 */
#include "TavrixKit/Alerts/AlertKind.hpp"
#include "TavrixKit/Settings/SettingsStore.hpp"

#include <gtest/gtest.h>

using namespace tavrix;

namespace {

const std::set<AlertKind> kImportant{AlertKind::memoryPressure,   AlertKind::diskFull,   AlertKind::hotMac,
                                     AlertKind::bluetoothBattery, AlertKind::appCrashed, AlertKind::macBattery,
                                     AlertKind::offline};

} // namespace

TEST(AlertKind, rawValuesAreTheCaseNamesInOrderAndParseBackExactly) {
    const char* names[] = {"appCPU",         "memoryGrowing", "diskWrites",       "memoryPressure",
                           "diskFull",       "hotMac",        "bluetoothBattery", "microphone",
                           "heavyOnBattery", "gpuBusy",       "appCrashed",       "throttling",
                           "restart",        "macBattery",    "charged",          "offline"};
    ASSERT_EQ(allAlertKinds.size(), 16u);
    for (std::size_t i = 0; i < allAlertKinds.size(); ++i) {
        // The enumerator's number has to equal its index, so reordering the enum without the
        // array, or the reverse, fails here.
        EXPECT_EQ(static_cast<std::size_t>(allAlertKinds[i]), i);
        EXPECT_EQ(rawValue(allAlertKinds[i]), names[i]);
        EXPECT_EQ(alertKind(names[i]), allAlertKinds[i]);
    }
    for (const char* other : {"AppCPU", "appcpu", "", "appCPU ", "offline|x"})
        EXPECT_EQ(alertKind(other), std::nullopt) << other;
}

TEST(AlertKind, exactlySevenKindsAreImportantAndOnByDefault) {
    for (AlertKind kind : allAlertKinds) {
        EXPECT_EQ(isImportant(kind), kImportant.contains(kind)) << rawValue(kind);
        EXPECT_EQ(isOnByDefault(kind), isImportant(kind));
    }
}

TEST(AlertKind, enabledKindsFollowBooleanSettingsAndFallBackToTheDefaults) {
    auto settings = makeMemorySettingsStore();
    EXPECT_EQ(enabledAlertKinds(*settings), kImportant);

    settings->set("alert.appCPU", true);
    settings->set("alert.offline", false);
    settings->set("alert.diskFull", "false"); // not a Boolean: default (on)
    settings->set("alert.microphone", 1);     // not a Boolean: default (off)
    settings->set("alert.AppCrashed", false); // another key
    // Two entries above are real Booleans on known keys, so the result is the defaults with appCPU
    // added and offline removed: still seven kinds.
    auto expected = kImportant;
    expected.insert(AlertKind::appCPU);
    expected.erase(AlertKind::offline);
    EXPECT_EQ(enabledAlertKinds(*settings), expected);
}
