/*
 * Tests the thermal level, the external power check and the low power mode. The thermal and supply
 * tests build a small /sys tree in a temporary folder and hand its root to the code under test,
 * rewriting files between readings to imitate a changing machine. LinuxThermalStatus keeps state
 * from one reading to the next, so those tests depend on the exact number of read() calls. The
 * last test talks to a mock power profiles daemon over the system bus and runs only when
 * TAVRIX_TEST_SERVICES is set.
 */
#include "TavrixKit/Platform/Linux/LinuxPowerMode.hpp"
#include "TavrixKit/Platform/Linux/LinuxThermalStatus.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

using namespace tavrix::platform;
namespace fs = std::filesystem;

namespace {

/// A temporary root folder with a few /sys files.
class Tree {
public:
    // mkdtemp replaces the XXXXXX in place, so the pattern has to be a writable string; afterwards
    // it holds the name of the new folder.
    Tree() {
        std::string pattern = (fs::temp_directory_path() / "tavrix-sys-XXXXXX").string();
        if (::mkdtemp(pattern.data())) root_ = pattern;
    }
    ~Tree() {
        // The overload taking an error code reports a failed removal without throwing, which
        // matters because an exception leaving a destructor ends the program.
        std::error_code error;
        fs::remove_all(root_, error);
    }
    void write(const std::string& relative, const std::string& text) {
        fs::create_directories((root_ / relative).parent_path());
        // Opening the stream replaces earlier contents, which lets a test change a value by
        // writing it again. The temporary stream is closed at the end of this statement, so the
        // next reading sees the text.
        std::ofstream(root_ / relative) << text << "\n";
    }
    const fs::path& root() const { return root_; }

private:
    fs::path root_;
};

// Writes one thermal zone in the kernel's layout, with temperatures in thousandths of a degree
// Celsius: 85000 is 85 °C. Calling it again for the same n overwrites the temperature and the
// listed trips, but does not delete trip files with higher numbers.
void zone(Tree& tree, int n, int temp, const std::vector<std::pair<std::string, int>>& trips) {
    std::string base = "sys/class/thermal/thermal_zone" + std::to_string(n) + "/";
    tree.write(base + "temp", std::to_string(temp));
    for (std::size_t i = 0; i < trips.size(); ++i) {
        tree.write(base + "trip_point_" + std::to_string(i) + "_type", trips[i].first);
        tree.write(base + "trip_point_" + std::to_string(i) + "_temp", std::to_string(trips[i].second));
    }
}

} // namespace

TEST(LinuxThermalStatus, zoneLevelFollowsTheTripsReached) {
    const std::vector<ThermalTrip> trips{{"active", 60000}, {"passive", 85000}, {"hot", 95000}, {"critical", 105000}};
    // A trip counts as soon as its temperature is equalled: 84999 is nominal and 85000 serious.
    // The active trip at 60000 does not raise the level, and both hot and critical lead to
    // critical.
    const std::vector<std::pair<int, ThermalLevel>> cases{{59000, ThermalLevel::nominal},
                                                          {84999, ThermalLevel::nominal},
                                                          {85000, ThermalLevel::serious},
                                                          {95000, ThermalLevel::critical},
                                                          {120000, ThermalLevel::critical}};
    for (const auto& [temp, level] : cases)
        EXPECT_EQ(zoneLevel(temp, trips), level) << temp;
    EXPECT_EQ(zoneLevel(50000, {{"passive", 0}}), ThermalLevel::nominal); // a trip at 0 is not real
}

TEST(LinuxThermalStatus, readsTheWorstZoneAndGrowingThrottleCounters) {
    Tree tree;
    const std::string counter = "sys/devices/system/cpu/cpu0/thermal_throttle/core_throttle_count";
    zone(tree, 0, 50000, {{"passive", 80000}});
    zone(tree, 1, 90000, {{"passive", 85000}, {"critical", 100000}});
    tree.write(counter, "4");
    tree.write("sys/devices/system/cpu/cpu1/online", "1"); // a CPU without counters
    LinuxThermalStatus status(tree.root());
    EXPECT_EQ(status.read(), ThermalLevel::serious); // zone 1 past its passive trip
    zone(tree, 1, 70000, {{"passive", 85000}, {"critical", 100000}});
    EXPECT_EQ(status.read(), ThermalLevel::nominal); // temperatures are read every time

    // Counters are summed every few readings; growth holds until the next sum, and only lasting growth stays.
    tree.write(counter, "5");
    // Two readings have been made above, numbered 0 and 1, so the loop starts at 2. The sum taken
    // at reading 0 is 4. Reading number "every" finds 5, so the level is serious until reading 2 ×
    // every, where the sum is still 5 and the level falls back to nominal.
    const int every = LinuxThermalStatus::countersEvery;
    for (int reading = 2; reading < 3 * every; ++reading) {
        const bool held = reading >= every && reading < 2 * every;
        EXPECT_EQ(status.read(), held ? ThermalLevel::serious : ThermalLevel::nominal) << reading;
    }
    zone(tree, 1, 101000, {{"passive", 85000}, {"critical", 100000}});
    EXPECT_EQ(status.read(), ThermalLevel::critical);
}

TEST(LinuxThermalStatus, looksForZonesAndCountersOnlyNowAndThen) {
    Tree tree;
    LinuxThermalStatus status(tree.root());
    EXPECT_EQ(status.read(), ThermalLevel::nominal); // nothing to read
    zone(tree, 0, 90000, {{"passive", 85000}});
    tree.write("sys/devices/system/cpu/cpu0/thermal_throttle/core_throttle_count", "3");
    // The reading above was number 0 and found an empty tree. These readings must still miss the
    // new zone, although it is already past its passive trip; the one after the loop is number
    // rescanEvery.
    for (int reading = 1; reading < LinuxThermalStatus::rescanEvery; ++reading)
        ASSERT_EQ(status.read(), ThermalLevel::nominal) << reading;
    EXPECT_EQ(status.read(), ThermalLevel::serious); // found on the next look

    // A CPU coming on line adds its count to the sum without any throttling.
    zone(tree, 0, 50000, {{"passive", 85000}});
    // The sum of the counters goes from 3 to 10 here because a new file joins it, not because cpu0
    // grew. The loop is long enough to pass another look for new files, and no reading in it may
    // report throttling.
    tree.write("sys/devices/system/cpu/cpu1/thermal_throttle/package_throttle_count", "7");
    for (int reading = 1; reading < 2 * LinuxThermalStatus::rescanEvery; ++reading)
        ASSERT_EQ(status.read(), ThermalLevel::nominal) << reading;
}

TEST(LinuxPowerMode, externalPowerIsAnOnlineSupplyOrNoSystemBattery) {
    struct Supply {
        std::string name, type, online, scope;
    };
    struct Case {
        const char* name;
        std::vector<Supply> supplies;
        bool external;
    };
    // An online Mains or USB supply means external power even with a battery present. With none
    // online, a battery decides: BAT0 gives false, while the one with scope Device belongs to a
    // peripheral and leaves the answer true.
    const std::vector<Case> cases{
        {"desktop without supplies", {}, true},
        {"laptop on battery", {{"AC", "Mains", "0", ""}, {"BAT0", "Battery", "", ""}}, false},
        {"laptop on mains", {{"AC", "Mains", "1", ""}, {"BAT0", "Battery", "", ""}}, true},
        {"laptop on USB-C", {{"ucsi", "USB", "1", ""}, {"BAT0", "Battery", "", ""}}, true},
        {"desktop with a mouse battery", {{"hidpp", "Battery", "", "Device"}}, true},
    };
    for (const auto& c : cases) {
        // A new tree for each case keeps the supplies of one case out of the next.
        Tree tree;
        fs::create_directories(tree.root() / "sys/class/power_supply");
        for (const auto& s : c.supplies) {
            tree.write("sys/class/power_supply/" + s.name + "/type", s.type);
            // An empty field means the file is not created, so these cases also cover supplies
            // that lack online or scope.
            if (!s.online.empty()) tree.write("sys/class/power_supply/" + s.name + "/online", s.online);
            if (!s.scope.empty()) tree.write("sys/class/power_supply/" + s.name + "/scope", s.scope);
        }
        EXPECT_EQ(externalPower(tree.root()), c.external) << c.name;
    }
}

#include "Support/DBusMock.hpp"

TEST(LinuxPowerMode, lowPowerIsThePowerSaverProfile) {
    if (!std::getenv("TAVRIX_TEST_SERVICES")) GTEST_SKIP() << "needs the test buses (run under scripts/test)";
    auto connection = sdbus::createSystemBusConnection();
    // With an interval of zero this reader asks again at each read. It is created before the
    // daemon exists, so the test also covers a daemon that appears later.
    LinuxPowerMode mode("/", std::chrono::milliseconds(500), std::chrono::seconds(0));
    // The sampling loop's own: asks the daemon only now and then.
    LinuxPowerMode paced("/", std::chrono::milliseconds(500), std::chrono::hours(1));
    {
        auto bus = sdbus::createProxy(*connection, "org.freedesktop.DBus", "/org/freedesktop/DBus");
        // The checks below first need the name to be without an owner, and the mock must then be
        // able to take it.
        bool owned = false;
        bus->callMethod("NameHasOwner")
            .onInterface("org.freedesktop.DBus")
            .withArguments(std::string("net.hadess.PowerProfiles"))
            .storeResultsTo(owned);
        if (owned) GTEST_SKIP() << "a power profiles daemon runs on the test bus";
    }
    EXPECT_EQ(mode.activeProfile(), std::nullopt); // no daemon: not in low power
    EXPECT_FALSE(mode.read().lowPower);
    tavrix::test::DBusMock daemon("--system", "power_profiles_daemon");
    ASSERT_GT(daemon.pid(), 0);
    // Starting the process does not mean that it has claimed its name yet, so the test waits
    // before asking for a profile.
    ASSERT_TRUE(tavrix::test::DBusMock::waitForName(*connection, "net.hadess.PowerProfiles"));
    EXPECT_EQ(mode.activeProfile(), "balanced");
    EXPECT_FALSE(mode.read().lowPower);
    // This read has to come before the profile changes: its answer is the one that the paced
    // reader still gives at the end, well within its hour.
    EXPECT_FALSE(paced.read().lowPower);
    auto proxy = sdbus::createProxy(*connection, "net.hadess.PowerProfiles", "/net/hadess/PowerProfiles");
    // The call is made when this statement ends and waits for the reply, so the new profile is set
    // before the next check.
    proxy->callMethod("Set")
        .onInterface("org.freedesktop.DBus.Properties")
        .withArguments(std::string("net.hadess.PowerProfiles"), std::string("ActiveProfile"),
                       sdbus::Variant(std::string("power-saver")));
    EXPECT_TRUE(mode.read().lowPower);
    // The kept connection sees the new profile too; the paced reader tells it when its time comes.
    EXPECT_EQ(paced.activeProfile(), "power-saver");
    EXPECT_FALSE(paced.read().lowPower);
}
