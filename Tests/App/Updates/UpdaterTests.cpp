/*
 * Drives Updater against a fake framework, a virtual clock and settings in memory, so three days
 * can pass without waiting. The fake works in both directions: it reports facts and scheduled
 * updates to the updater, and counts the checks and setting writes that come back. The first
 * report of a version is stored under that version's own key, and the wait is measured from that
 * date. Without an update key no controller is made, and a check stops at activating the app.
 */
#include "Support/FakeUpdateFramework.hpp"
#include "Support/VirtualClock.hpp"
#include "TestSettings.hpp"
#include "Updates/Updater.hpp"

#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::app;

namespace {

/// Counts the emissions of one signal.
struct Spy {
    int n = 0;
    // The lambda takes no arguments, so a signal that carries some can be counted too. It keeps a
    // pointer to this Spy, which must therefore stay where it is and outlive the last emission.
    template <class Signal> Spy(Updater* updater, Signal signal) {
        QObject::connect(updater, signal, [this] { ++n; });
    }
    int count() const { return n; }
};

/// A configured updater on the fake framework, a virtual clock and settings in memory.
struct Rig {
    test::FakeUpdateFramework framework;
    test::VirtualClock clock;
    test::MapSettings settings;
    int activations = 0;
    // Declared last, so it is destroyed first, while the framework, clock and settings it points
    // to still exist.
    std::unique_ptr<Updater> updater;

    explicit Rig(AppInfo info = {"2.1.0", "214", "key", std::nullopt}) {
        updater = std::make_unique<Updater>(
            Updater::Services{info, &settings, &clock, &framework, [this] { ++activations; }});
    }
    std::optional<double> firstSeen(const std::string& version) const {
        auto value = settings.value("updateFirstSeen." + version);
        // A whole number such as 100 is not taken for a date: first-seen dates are stored as
        // floating-point seconds.
        if (!value || !value->is_number_float()) return std::nullopt;
        return value->get<double>();
    }
};

} // namespace

TEST(Updater, startsTheControllerWithBothRolesAndMirrorsItsFacts) {
    Rig rig;
    auto& state = rig.framework.state();
    EXPECT_TRUE(rig.updater->isConfigured());
    EXPECT_EQ(state.controllersMade, 1);
    EXPECT_TRUE(state.startedAtOnce);
    // Updater has two delegate bases, whose addresses within the object can differ, so each
    // expectation casts to the base it compares.
    EXPECT_EQ(state.updaterDelegate, static_cast<UpdateFramework::UpdaterDelegate*>(rig.updater.get()));
    EXPECT_EQ(state.userDriverDelegate, static_cast<UpdateFramework::UserDriverDelegate*>(rig.updater.get()));
    EXPECT_TRUE(rig.updater->supportsGentleScheduledUpdateReminders());
    EXPECT_FALSE(rig.updater->canCheck());
    EXPECT_FALSE(rig.updater->lastCheck());

    Spy canCheck(rig.updater.get(), &Updater::canCheckChanged);
    Spy lastCheck(rig.updater.get(), &Updater::lastCheckChanged);
    rig.framework.setCanCheck(true);
    rig.framework.setCanCheck(true); // announced again, same value: no change for the views
    EXPECT_TRUE(rig.updater->canCheck());
    EXPECT_EQ(canCheck.count(), 1);
    const WallTime at = rig.clock.now();
    rig.framework.setLastCheck(at);
    rig.framework.setLastCheck(at);
    EXPECT_EQ(rig.updater->lastCheck(), at);
    EXPECT_EQ(lastCheck.count(), 1);
    // The property gives the time as a QDateTime. Comparing whole seconds leaves out the fraction
    // that the wall time may carry.
    EXPECT_EQ(rig.updater->property("lastCheck").toDateTime().toSecsSinceEpoch(),
              static_cast<qint64>(secondsSince1970(at)));
}

TEST(Updater, readsTheFactsThatStandAtConstruction) {
    test::FakeUpdateFramework framework;
    test::VirtualClock clock;
    test::MapSettings settings;
    // Set before the updater exists, so no later announcement brings these values: the constructor
    // has to read them itself. A Rig would be too late, because it builds its updater at once.
    framework.state().canCheck = true;
    framework.state().lastCheck = clock.now();
    Updater updater({{"2.1.0", "1", "key", std::nullopt}, &settings, &clock, &framework, {}});
    EXPECT_TRUE(updater.canCheck());
    EXPECT_EQ(updater.lastCheck(), clock.now());
}

TEST(Updater, aScheduledUpdateWaitsThreeDaysOutOfFocus) {
    Rig rig;
    Spy available(rig.updater.get(), &Updater::availableChanged);

    // First report out of focus: the app takes over with its quiet hints.
    EXPECT_FALSE(rig.framework.scheduledUpdate("2.2.0", false));
    EXPECT_EQ(rig.updater->available(), "2.2.0");
    EXPECT_EQ(available.count(), 1);
    const double seen = secondsSinceReferenceDate(rig.clock.now());
    EXPECT_EQ(rig.firstSeen("2.2.0"), seen);

    // Two days later, still out of focus: still no, and the first date stays.
    rig.clock.advance(2 * 86'400.0);
    // 172'800 of the 259'200 seconds have passed. If a repeated report renewed the date, the wait
    // would start over each time.
    EXPECT_FALSE(rig.framework.scheduledUpdate("2.2.0", false));
    EXPECT_EQ(rig.firstSeen("2.2.0"), seen);
    EXPECT_EQ(available.count(), 1);

    // Exactly three days: no; one second more: the framework shows it.
    rig.clock.setWall(wallTimeFromReferenceDate(seen + 259'200));
    // Asks for the decision alone, without another report through the fake. The limit itself still
    // waits: the age must be greater than 259'200 seconds, not equal to it.
    EXPECT_FALSE(rig.updater->shouldHandleShowingScheduledUpdate({"2.2.0"}, false));
    rig.clock.setWall(wallTimeFromReferenceDate(seen + 259'201));
    EXPECT_TRUE(rig.updater->shouldHandleShowingScheduledUpdate({"2.2.0"}, false));
}

TEST(Updater, inImmediateFocusTheFrameworkShowsAtOnce) {
    Rig rig;
    EXPECT_FALSE(rig.framework.scheduledUpdate("2.2.0", false));
    rig.clock.advance(5.0);
    EXPECT_TRUE(rig.updater->shouldHandleShowingScheduledUpdate({"2.2.0"}, true));
    // Never seen before, in focus: shown, and still recorded as found.
    EXPECT_TRUE(rig.framework.scheduledUpdate("2.3.0", true));
    EXPECT_EQ(rig.updater->available(), "2.3.0");
    EXPECT_TRUE(rig.firstSeen("2.3.0"));
}

TEST(Updater, aNewerVersionWaitsItsOwnThreeDays) {
    Rig rig;
    rig.framework.scheduledUpdate("2.2.0", false);
    // 259'210 seconds: past the wait for 2.2.0, whose date stays stored, while 2.3.0 starts at
    // zero with the next report.
    rig.clock.advance(3 * 86'400.0 + 10);
    EXPECT_FALSE(rig.framework.scheduledUpdate("2.3.0", false));
    EXPECT_EQ(rig.updater->available(), "2.3.0");
    EXPECT_EQ(rig.firstSeen("2.3.0"), secondsSinceReferenceDate(rig.clock.now()));
    EXPECT_TRUE(rig.updater->shouldHandleShowingScheduledUpdate({"2.2.0"}, false));
    EXPECT_FALSE(rig.updater->shouldHandleShowingScheduledUpdate({"2.3.0"}, false));
}

TEST(Updater, storedFirstSeenValuesOfAnotherTypeAreNotDates) {
    struct Case {
        const char* name;
        SettingsStore::Value stored;
    } cases[] = {
        {"integer", SettingsStore::Value(100)},
        {"text", SettingsStore::Value("100")},
        {"Boolean", SettingsStore::Value(true)},
        {"null", SettingsStore::Value(nullptr)},
    };
    for (const auto& c : cases) {
        Rig rig;
        rig.settings.set("updateFirstSeen.2.2.0", c.stored);
        // Without a usable date the answer out of focus is no, the same as for a version just
        // found.
        EXPECT_FALSE(rig.updater->shouldHandleShowingScheduledUpdate({"2.2.0"}, false)) << c.name;
        // A stored value of any type is left as it is.
        rig.updater->willHandleShowingUpdate(false, {"2.2.0"});
        EXPECT_EQ(rig.settings.value("updateFirstSeen.2.2.0"), c.stored) << c.name;
        EXPECT_TRUE(rig.updater->shouldHandleShowingScheduledUpdate({"2.2.0"}, true)) << c.name;
    }
}

TEST(Updater, skippingClearsTheUpdateOtherChoicesKeepIt) {
    Rig rig;
    rig.framework.scheduledUpdate("2.2.0", false);
    // Connected after the report, so that emission is not counted and the later zero speaks for
    // the choices alone.
    Spy available(rig.updater.get(), &Updater::availableChanged);
    rig.framework.userChose(UpdateFramework::Choice::install, "2.2.0");
    rig.framework.userChose(UpdateFramework::Choice::dismiss, "2.2.0");
    EXPECT_EQ(rig.updater->available(), "2.2.0");
    EXPECT_EQ(rig.updater->property("readyTitle").toString(), "Tavrix 2.2.0 is ready");
    EXPECT_EQ(available.count(), 0);
    rig.framework.userChose(UpdateFramework::Choice::skip, "2.2.0");
    EXPECT_FALSE(rig.updater->available());
    EXPECT_FALSE(rig.updater->property("hasAvailable").toBool());
    EXPECT_EQ(available.count(), 1);
}

TEST(Updater, versionJoinsShortVersionAndBuildWithDashesForMissingOnes) {
    struct Case {
        std::optional<std::string> version, build;
        const char* expected;
    } cases[] = {
        {"2.1.0", "214", "2.1.0 (214)"},
        {"2.1.0", std::nullopt, "2.1.0 (–)"},
        {std::nullopt, std::nullopt, "– (–)"},
    };
    for (const auto& c : cases) {
        // Without a key the updater can be built with null services; the version text needs the
        // AppInfo alone.
        Updater updater({{c.version, c.build, std::nullopt, std::nullopt}, nullptr, nullptr, nullptr, {}});
        EXPECT_EQ(updater.version(), c.expected);
    }
}

TEST(Updater, theUsersCheckActivatesThenAsksTheController) {
    Rig rig;
    rig.updater->checkForUpdates();
    EXPECT_EQ(rig.activations, 1);
    EXPECT_EQ(rig.framework.state().userChecks, 1);

    // The setting lives in the framework and the updater passes it through; the write counter
    // shows that one call makes one write.
    EXPECT_TRUE(rig.updater->automaticChecks());
    rig.updater->setAutomaticChecks(false);
    EXPECT_FALSE(rig.framework.state().automaticChecks);
    EXPECT_EQ(rig.framework.state().automaticWrites, 1);
}

TEST(Updater, withoutAnUpdateKeyNothingIsAskedAndACheckOnlyActivates) {
    // An empty key counts as no key.
    for (std::optional<std::string> key : {std::optional<std::string>(), std::optional<std::string>("")}) {
        Rig rig(AppInfo{"0.1.0", std::nullopt, key, std::nullopt});
        EXPECT_FALSE(rig.updater->isConfigured());
        EXPECT_FALSE(rig.updater->hasController());
        EXPECT_EQ(rig.framework.state().controllersMade, 0);
        EXPECT_EQ(rig.framework.state().userDriverDelegate, nullptr);
        EXPECT_FALSE(rig.updater->canCheck());
        EXPECT_FALSE(rig.updater->lastCheck());
        EXPECT_FALSE(rig.updater->available());
        // The fake has automatic checks on by default, yet an updater without a controller answers
        // no and drops the write below.
        EXPECT_FALSE(rig.updater->automaticChecks());
        rig.updater->setAutomaticChecks(true);
        rig.updater->checkForUpdates();
        EXPECT_EQ(rig.activations, 1);
        EXPECT_EQ(rig.framework.state().userChecks, 0);
        EXPECT_EQ(rig.framework.state().automaticWrites, 0);
    }
}

TEST(Updater, thisBuildHasNoUpdateKey) {
    const AppInfo info = AppInfo::build();
    EXPECT_FALSE(info.updateKey);
    // Stops here when there is no version, since the next line dereferences the optional.
    ASSERT_TRUE(info.shortVersion);
    EXPECT_FALSE(info.shortVersion->empty());
}
