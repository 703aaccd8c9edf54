/*
 * Runs the alert centre on a virtual clock and checks what reaches the user. Service callbacks are
 * replaced in a copy of rig.alertServices() before the centre is built from it; snapshots then go
 * in through check(), with the clock moved between calls. Results are read from
 * rig.notifications.sent, from the stored alertMemory setting and from the centre's own state.
 * Clicks travel the other way: rig.notifications.invoke() names a notification by id, and the
 * centre turns it into a quit request or a pending section. Locals that the service callbacks
 * capture by reference are declared before the centre, so they outlive it.
 */
#include "MonitorRig.hpp"
#include "Support/FakePathMonitor.hpp"

#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::app;
using tavrix::test::MonitorRig;

namespace {

// The rig's clock starts at 08:00:00 UTC; the calendar is fixed at UTC.
constexpr double kHour = 3600;

// The default of 5 % is low enough to raise a battery alert on a single check, with no waiting
// period to sit through.
BluetoothSnapshot lowDevice(const std::string& name = "Mouse", std::int64_t percent = 5) {
    BluetoothDevice device;
    device.name = name;
    device.batteries.push_back({"Battery", percent});
    return BluetoothSnapshot{true, {device}, {}, false};
}

LiveSnapshot busyApp(const MonitorRig& rig) {
    LiveSnapshot s;
    // The date comes from the virtual clock, so a snapshot must be built anew after each advance
    // for the app's busy time to grow.
    s.date = rig.clock.now();
    AppUsage app(AppIdentity{AppIdentity::Kind::app, "/apps/burner.desktop"}, "Burner", "/apps/burner.desktop", 0.95,
                 1000, 1);
    s.apps.push_back(app);
    return s;
}

} // namespace

// A value of the wrong type counts as no setting at all: the string "off" leaves offline at its
// default, which is on. The rules work on their own copy of the enabled kinds, and
// settingsChanged() brings it in line with the settings.
TEST(AlertCenter, enabledKindsFollowBooleanSettingsOnly) {
    MonitorRig rig;
    AlertCenter center(rig.alertServices());
    const auto defaults = center.enabledKinds();
    EXPECT_EQ(defaults.size(), 7u);
    rig.settings->set("alert.appCPU", true);
    rig.settings->set("alert.diskFull", false);
    rig.settings->set("alert.offline", "off");
    auto kinds = center.enabledKinds();
    EXPECT_TRUE(kinds.contains(AlertKind::appCPU));
    EXPECT_FALSE(kinds.contains(AlertKind::diskFull));
    EXPECT_TRUE(kinds.contains(AlertKind::offline));
    center.settingsChanged();
    EXPECT_EQ(center.rules().enabled, kinds);
}

TEST(AlertCenter, quietHoursDropFrom22To8AndTheMemoryIsSavedAlways) {
    const std::vector<std::pair<double, bool>> cases{
        {13 * kHour + 59 * 60, true}, {14 * kHour, false}, {-60, false}, {0, true}};
    // Shifts count from 08:00. 13 h 59 min gives 21:59 and is delivered, 14 h gives 22:00 and is
    // quiet, -60 s gives 07:59 and is still quiet, 0 gives 08:00 and is delivered. So the start of
    // the quiet hours belongs to them and the end does not. Each case has its own rig, because
    // sent notifications and the saved memory would otherwise carry over.
    for (const auto& [shift, delivered] : cases) {
        MonitorRig rig;
        rig.settings->set("quietHours", true);
        rig.clock.shift(shift);
        AlertCenter center(rig.alertServices());
        center.check(lowDevice());
        EXPECT_EQ(rig.notifications.sent.size(), delivered ? 1u : 0u) << shift;
        // The memory is written even when quiet hours swallow the notification.
        EXPECT_TRUE(rig.settings->value("alertMemory")) << shift;
    }
}

TEST(AlertCenter, onlyAnAlertNamingAnAppOffersQuitAndClicksFollowOurOwnIds) {
    MonitorRig rig;
    rig.settings->set("alert.appCPU", true);
    AlertCenter center(rig.alertServices());
    std::vector<std::string> quit;
    center.quitApp = [&](const std::string& path) { quit.push_back(path); };
    // The first check only starts the busy period; the second, 300 s later with the app still at
    // 0.95 of a core, completes it. The battery alert follows at once, so the app's alert has id 1
    // and the mouse's has id 2.
    center.check(busyApp(rig));
    rig.advance(300);
    center.check(busyApp(rig));
    center.check(lowDevice());
    ASSERT_EQ(rig.notifications.sent.size(), 2u);
    EXPECT_TRUE(rig.notifications.sent[0].quitAction);
    EXPECT_EQ(rig.notifications.sent[0].summary, "Burner is working hard");
    EXPECT_FALSE(rig.notifications.sent[1].quitAction);

    rig.notifications.invoke(2, "quit"); // no app: nothing
    rig.notifications.invoke(9, "quit"); // not ours
    rig.notifications.invoke(9, "default");
    EXPECT_TRUE(quit.empty());
    EXPECT_FALSE(center.pendingSection());
    rig.notifications.invoke(1, "quit");
    EXPECT_EQ(quit, std::vector<std::string>{"/apps/burner.desktop"});
    // A "default" click selects the section its alert belongs to, and a later click replaces the
    // earlier choice until clearPendingSection().
    rig.notifications.invoke(2, "default");
    EXPECT_EQ(center.pendingSectionText(), "bluetooth");
    rig.notifications.invoke(1, "default");
    EXPECT_EQ(center.pendingSectionText(), "cpu");
    center.clearPendingSection();
    EXPECT_FALSE(center.pendingSection());
}

TEST(AlertCenter, crashScansComeEvery30sOnlyWhileCrashAlertsAreOn) {
    MonitorRig rig;
    std::vector<double> scans;
    auto services = rig.alertServices();
    services.crashes = [&](WallTime) {
        // Noting the elapsed time shows when the scans ran, not just how many there were.
        scans.push_back(rig.clock.elapsed());
        return std::vector<CrashReport>{};
    };
    AlertCenter center(services);
    for (double t : {0.0, 29.0, 30.0, 59.0, 60.0}) {
        // The list holds absolute times while advance() takes a step, hence the difference.
        // Nothing is scanned at 0 or 29; 30 scans, 59 is only 29 s after that, and 60 scans again.
        rig.advance(t - rig.clock.elapsed());
        center.check(LiveSnapshot{});
    }
    EXPECT_EQ(scans, (std::vector<double>{30, 60}));
    rig.settings->set("alert.appCrashed", false);
    center.settingsChanged();
    // By now 100 s have passed since the last scan, so only the switched-off setting can explain
    // that none follows.
    rig.advance(100);
    center.check(LiveSnapshot{});
    EXPECT_EQ(scans.size(), 2u);
}

TEST(AlertCenter, aSlowMicrophoneListingHoldsBackTheNext) {
    MonitorRig rig;
    rig.settings->set("alert.microphone", true);
    int listings = 0;
    std::vector<std::function<void()>> pending;
    auto services = rig.alertServices();
    // Jobs are kept instead of run, which stands for a listing that has not finished yet.
    services.background = [&](std::function<void()> job) { pending.push_back(std::move(job)); };
    services.microphoneApps = [&] {
        ++listings;
        return std::vector<std::string>{"Recorder"};
    };
    AlertCenter center(services);
    center.check(LiveSnapshot{}); // at once: the last check is in the distant past
    rig.advance(25);
    center.check(LiveSnapshot{});
    EXPECT_EQ(pending.size(), 1u);
    // Running the held job finishes the listing. The next check queues another without any further
    // advance, so it was the unfinished job and not the interval that held it back at 25 s.
    pending[0]();
    EXPECT_EQ(listings, 1);
    ASSERT_EQ(rig.notifications.sent.size(), 1u);
    center.check(LiveSnapshot{});
    EXPECT_EQ(pending.size(), 2u);
}

TEST(AlertCenter, anOutageReportedOnceStillAlertsThroughTheChecks) {
    MonitorRig rig;
    test::FakePathMonitor path;
    auto services = rig.alertServices();
    services.path = &path;
    AlertCenter center(services);
    // The outage is delivered once and no path event follows; the alert has to come out of the
    // later checks, and three of them must still give just one.
    path.deliver({false, {}});
    for (int i = 0; i < 3; ++i) {
        rig.advance(5);
        center.check(LiveSnapshot{});
    }
    ASSERT_EQ(rig.notifications.sent.size(), 1u);
    // The return is announced on delivery itself, with no check in between.
    path.deliver({true, {}});
    ASSERT_EQ(rig.notifications.sent.size(), 2u);
    EXPECT_EQ(rig.notifications.sent[1].summary, "Back online");
}

TEST(AlertCenter, sendTestAnswersByTheNotchAndThePermission) {
    MonitorRig rig;
    bool notch = true;
    auto services = rig.alertServices();
    // The lambda reads notch by reference, so changing the variable below changes the answer of
    // the running centre.
    services.notchShow = [&](const SystemAlert&) { return notch; };
    AlertCenter center(services);
    EXPECT_EQ(center.sendTest(), "Shown in the notch");
    notch = false;
    EXPECT_EQ(center.sendTest(), "Notifications are off for Tavrix");
    center.requestAuthorization();
    EXPECT_EQ(center.sendTest(), "Sent. If you don't see it, check Do Not Disturb.");
    // One notification after three calls: neither the one shown in the notch nor the one without
    // permission was sent. The test alert also leaves no alertMemory behind.
    ASSERT_EQ(rig.notifications.sent.size(), 1u);
    EXPECT_EQ(rig.notifications.sent[0].summary, "Alerts are on");
    EXPECT_FALSE(rig.settings->value("alertMemory"));

    rig.notifications.serverError = "org.freedesktop.DBus.Error.ServiceUnknown";
    center.requestAuthorization();
    EXPECT_EQ(center.authorization(), AlertCenter::Authorization::denied);
    EXPECT_EQ(center.lastError(), "org.freedesktop.DBus.Error.ServiceUnknown");
    // The server's own words stay in the log; the window shows the plain sentence.
    EXPECT_EQ(center.lastErrorText(), "Notifications are off for Tavrix");
}

TEST(AlertCenter, aRefusedNotificationLeavesItsErrorAndBadMemoryStartsEmpty) {
    MonitorRig rig;
    rig.settings->set("alertMemory", "not json");
    rig.notifications.notifyError = "too many";
    AlertCenter center(rig.alertServices());
    EXPECT_TRUE(center.rules().memory.active.empty());
    center.check(lowDevice());
    // lastError() keeps the server's text as it came, while lastErrorText() gives the sentence
    // meant for the window.
    EXPECT_EQ(center.lastError(), "too many");
    EXPECT_EQ(center.lastErrorText(), "Notifications are off for Tavrix");
    EXPECT_EQ(AlertCenter::shownError(std::nullopt), "");
}
