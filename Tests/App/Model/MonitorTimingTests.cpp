/*
 * Checks the timing rules of Monitor on virtual time: when samples run and with what detail, and
 * how long pauses, toasts, issues, logs and Bluetooth requests last. A test prepares the fakes and
 * settings of a MonitorRig, calls build() and moves time with advance(). The rig runs posted and
 * background jobs in place and notes the time and arguments of each sample in rig.calls, so the
 * results can be compared with exact seconds and no real waiting is needed.
 */
#include "MonitorRig.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace tavrix;
using namespace tavrix::app;
using tavrix::test::MonitorRig;

// With no surface visible, sixty seconds give turns 0 to 12, that is thirteen calls. Turns 0 and
// 12 are full, one in each minute.
TEST(MonitorTiming, closedTurnsAreFullThenElevenLightEveryFiveSecondsWhateverThePower) {
    for (bool battery : {false, true}) {
        MonitorRig rig;
        // The order is lowPower, externalPower, so the battery pass meets both conditions that
        // double the pause of a visible surface. The closed pause has to stay at 5 s all the same.
        rig.power.state = {battery, !battery};
        auto& monitor = rig.build();
        monitor.start();
        rig.advance(60);
        ASSERT_EQ(rig.calls.size(), 13u);
        for (std::size_t i = 0; i < rig.calls.size(); ++i) {
            EXPECT_EQ(rig.calls[i].at, 5.0 * static_cast<double>(i));
            EXPECT_EQ(rig.calls[i].detail, i % 12 == 0 ? SampleDetail::full : SampleDetail::light) << i;
            EXPECT_EQ(rig.calls[i].topApps, 20);
            EXPECT_FALSE(rig.calls[i].threads);
        }
    }
}

// The closed count decides which turn is full, so it must go on from where it stood. Starting
// again from zero would make the first sample after closing a full one.
TEST(MonitorTiming, closingTheLastSurfaceKeepsTheClosedCount) {
    MonitorRig rig;
    auto& monitor = rig.build();
    monitor.start(); // closed turn 0 (full) at 0
    rig.advance(10); // closed turns 1, 2 (light) at 5, 10
    monitor.viewAppeared(Monitor::compact);
    rig.scheduler.runDue(); // full at 10, not counted
    monitor.viewDisappeared(Monitor::compact);
    // Dropping the earlier calls makes index i stand for closed turn 3 + i, so i == 9 is turn 12.
    rig.calls.clear();
    rig.advance(60);
    // The 3 are turns 0, 1 and 2. The full sample taken for the compact surface would make it 4 if
    // it were counted.
    EXPECT_EQ(monitor.closedSamples(), 3 + static_cast<std::int64_t>(rig.calls.size()));
    // Counted turns 3…11 are light, turn 12 is the next full one.
    for (std::size_t i = 0; i < rig.calls.size(); ++i)
        EXPECT_EQ(rig.calls[i].detail, i == 9 ? SampleDetail::full : SampleDetail::light) << i;
}

// With a surface visible the pause is refreshSeconds, or 1 when that is missing, not an integer or
// below 1. It doubles on battery or in low power unless slowOnBattery is false, so 5 becomes 10.
TEST(MonitorTiming, pauseFollowsRefreshSecondsAndEnergySaving) {
    struct Case {
        const char* name;
        // An empty optional leaves the key unwritten, so the monitor has to use its default.
        std::optional<SettingsStore::Value> refresh;
        std::optional<SettingsStore::Value> slowOnBattery;
        platform::PowerModeState power; // lowPower, externalPower
        double pause;
    };
    // The last case shows the order of the steps: the value is first cut to maxRefreshSeconds and
    // then doubled for the battery, so the pause may exceed that limit. A slowOnBattery that is
    // not a Boolean counts as on.
    const std::vector<Case> cases{
        {"missing", std::nullopt, std::nullopt, {false, true}, 1},
        {"zero", 0, std::nullopt, {false, true}, 1},
        {"negative", -3, std::nullopt, {false, true}, 1},
        {"five on mains", 5, std::nullopt, {false, true}, 5},
        {"five on battery", 5, std::nullopt, {false, false}, 10},
        {"five in low power on mains", 5, std::nullopt, {true, true}, 10},
        {"slowOnBattery off, low power", 5, false, {true, false}, 5},
        {"slowOnBattery not a Boolean", 5, "no", {false, false}, 10},
        {"refreshSeconds not an integer", "5", std::nullopt, {false, true}, 1},
        {"ninety seconds, no upper bound", 90, std::nullopt, {false, true}, 90},
        {"huge refreshSeconds", std::int64_t(1) << 62, std::nullopt, {false, false}, 2.0 * Monitor::maxRefreshSeconds},
    };
    for (const auto& c : cases) {
        MonitorRig rig;
        if (c.refresh) rig.settings->set("refreshSeconds", *c.refresh);
        if (c.slowOnBattery) rig.settings->set("slowOnBattery", *c.slowOnBattery);
        rig.power.state = c.power;
        auto& monitor = rig.build();
        // The surface must appear before the first pause is set, or the closed pause of 5 s would
        // apply.
        monitor.viewAppeared(Monitor::compact);
        monitor.start();
        // The sample at 0 s is dropped, so two pauses give exactly two calls, at one pause and at
        // two.
        rig.calls.clear();
        rig.advance(c.pause * 2);
        ASSERT_EQ(rig.calls.size(), 2u) << c.name;
        EXPECT_DOUBLE_EQ(rig.calls[0].at, c.pause) << c.name;
        EXPECT_DOUBLE_EQ(monitor.pauseSeconds(), c.pause) << c.name;
    }
}

// The closed loop would next sample at 5 s. The first surface, arriving at 2 s, brings that
// forward to 2 s, and the pause then runs from there.
TEST(MonitorTiming, firstSurfaceCutsThePauseAndASecondDoesNot) {
    MonitorRig rig;
    rig.settings->set("refreshSeconds", 5);
    auto& monitor = rig.build();
    monitor.start();
    rig.advance(2);
    monitor.viewAppeared(Monitor::compact);
    rig.scheduler.runDue();
    ASSERT_EQ(rig.calls.size(), 2u);
    EXPECT_EQ(rig.calls[1].at, 2);
    EXPECT_EQ(rig.calls[1].detail, SampleDetail::full);
    EXPECT_EQ(rig.calls[1].topApps, 8);
    rig.advance(1);
    monitor.viewAppeared(Monitor::window);
    rig.scheduler.runDue();
    // The window appears at 3 s while the compact surface is visible, so the pause under way is
    // left alone and no call is added.
    EXPECT_EQ(rig.calls.size(), 2u);
    rig.advance(4);
    ASSERT_EQ(rig.calls.size(), 3u);
    // 2 s plus the pause of 5 s. The window's 40 apps and threads take effect only with this
    // sample.
    EXPECT_EQ(rig.calls[2].at, 7);
    EXPECT_EQ(rig.calls[2].topApps, 40);
    EXPECT_TRUE(rig.calls[2].threads);
    // A compact surface coming and going leaves the window's figures.
    monitor.viewAppeared(Monitor::compact);
    // Windows are counted apart from the other surfaces, so this must not bring back the 8 apps of
    // the compact surface or the 20 of the closed state.
    monitor.viewDisappeared(Monitor::compact);
    rig.advance(5);
    EXPECT_EQ(rig.calls.back().topApps, 40);
    EXPECT_TRUE(rig.calls.back().threads);
}

// The figures of a sample are fixed when it is asked for, so the first keeps the closed 20 apps.
// The pause is chosen after its answer and is therefore already the visible one, 2 s instead of 5.
TEST(MonitorTiming, aSurfaceArrivingDuringASampleLeavesItButSetsThePause) {
    MonitorRig rig;
    rig.settings->set("refreshSeconds", 2);
    // Held samples are noted in rig.calls at once but answer only in releaseHeld(), which leaves
    // room for the surface to arrive in between.
    rig.holdSamples = true;
    auto& monitor = rig.build();
    monitor.start();
    monitor.viewAppeared(Monitor::compact);
    rig.releaseHeld();
    // The arrival must not start a second sample beside the one still running.
    ASSERT_EQ(rig.calls.size(), 1u);
    EXPECT_EQ(rig.calls[0].topApps, 20);
    rig.advance(2);
    ASSERT_EQ(rig.calls.size(), 2u);
    EXPECT_EQ(rig.calls[1].at, 2);
    EXPECT_EQ(rig.calls[1].topApps, 8);
}

// A count below zero would swallow the next real appearance: from -1 it would only come back to 0
// and the monitor would still take itself for closed.
TEST(MonitorTiming, moreDisappearancesThanAppearancesStayAtZeroAndNotifyNobody) {
    MonitorRig rig;
    auto& monitor = rig.build();
    int told = 0;
    QObject::connect(&monitor, &Monitor::visibleViewsChanged, [&] { ++told; });
    monitor.viewDisappeared(Monitor::window);
    monitor.viewDisappeared(Monitor::compact);
    EXPECT_EQ(monitor.visibleViews(), 0);
    EXPECT_EQ(monitor.visibleWindows(), 0);
    EXPECT_EQ(told, 0);
}

// The preview runs the sampling loop alone. start() then adds recording and the Bluetooth loop to
// that same loop, and once it has run, further calls of either method change nothing.
TEST(MonitorTiming, startAndPreviewKeepOneLoopAndStartTheServicesOnce) {
    MonitorRig rig;
    auto& monitor = rig.build();
    monitor.startPreview();
    EXPECT_TRUE(monitor.isPreview());
    EXPECT_EQ(rig.bluetoothReads, 0);
    EXPECT_TRUE(rig.recorded.empty()); // the preview records nothing
    monitor.start();
    EXPECT_FALSE(monitor.isPreview());
    EXPECT_EQ(rig.bluetoothReads, 1);
    monitor.start();
    monitor.startPreview();
    EXPECT_FALSE(monitor.isPreview());
    EXPECT_EQ(rig.bluetoothReads, 1);
    rig.advance(5);
    // The calls at 0 and 5 s. A second loop would have added calls of its own.
    EXPECT_EQ(rig.calls.size(), 2u); // one loop
}

// The length of each sleep is chosen when it begins: 600 s, or 60 s while menuBar.bluetooth is on.
// The setting turned on at 600 s therefore first counts at 1200 s, and the next read comes at 1260
// s.
TEST(MonitorTiming, bluetoothLoopRefreshesAtOnceThenEvery600OrEvery60) {
    MonitorRig rig;
    rig.bluetoothReading = BluetoothSnapshot{};
    auto& monitor = rig.build();
    monitor.start();
    EXPECT_EQ(rig.bluetoothReads, 1);
    rig.advance(599);
    EXPECT_EQ(rig.bluetoothReads, 1);
    rig.advance(1);
    EXPECT_EQ(rig.bluetoothReads, 2);
    rig.settings->set("menuBar.bluetooth", true);
    rig.advance(599);
    EXPECT_EQ(rig.bluetoothReads, 2); // the sleep under way holds
    rig.advance(1);
    EXPECT_EQ(rig.bluetoothReads, 3);
    rig.advance(60);
    EXPECT_EQ(rig.bluetoothReads, 4);
}

// start() is not called here, so the page loop alone makes these reads.
TEST(MonitorTiming, bluetoothPageLoopRefreshesEvery30sUntilItLeaves) {
    MonitorRig rig;
    rig.bluetoothReading = BluetoothSnapshot{};
    auto& monitor = rig.build();
    monitor.bluetoothPageAppeared();
    EXPECT_EQ(rig.bluetoothReads, 1);
    rig.advance(30);
    EXPECT_EQ(rig.bluetoothReads, 2);
    monitor.bluetoothPageAppeared(); // replaces the loop, refreshing at once
    EXPECT_EQ(rig.bluetoothReads, 3);
    rig.advance(30);
    // The old loop would also have read at 60 s and made this 5, so the count shows that it was
    // stopped.
    EXPECT_EQ(rig.bluetoothReads, 4);
    monitor.bluetoothPageDisappeared();
    rig.advance(120);
    EXPECT_EQ(rig.bluetoothReads, 4);
}

// After a quit the monitor looks every 0.2 s whether the app has ended. An app that ends is seen
// at 1.2 s; one that stays is given up after 15 checks, 3 s later, at 4.0 s.
TEST(MonitorTiming, quittingResamplesWhenTheAppEndsOrAfterTheFifteenthCheck) {
    for (bool ends : {true, false}) {
        MonitorRig rig;
        rig.apps.running = {"/apps/editor.desktop"};
        auto& monitor = rig.build();
        monitor.start();
        rig.advance(1);
        bool answer = false;
        monitor.quit("/apps/editor.desktop", [&](bool ok) { answer = ok; });
        // The answer comes at once and says only that the request was made, not that the app has
        // ended.
        EXPECT_TRUE(answer);
        if (ends) rig.apps.last->done = true;
        rig.advance(ends ? 0.2 : 3.0);
        // The next closed turn is due at 5 s, so the second call can only come from the quit.
        ASSERT_EQ(rig.calls.size(), 2u) << ends;
        EXPECT_NEAR(rig.calls[1].at, ends ? 1.2 : 4.0, 1e-9);
    }
}

TEST(MonitorTiming, quitRefusesThisProgramAndAppsThatDoNotRun) {
    MonitorRig rig;
    // This program is listed as running, so its refusal rests on its id matching the rig's
    // ownAppId and not on its being absent.
    rig.apps.running = {"/apps/tavrix.desktop"};
    auto& monitor = rig.build();
    for (const char* id : {"/apps/tavrix.desktop", "/apps/absent.desktop", ""}) {
        // Starting from true proves that the callback was called with false.
        bool answer = true;
        monitor.quit(id, [&](bool ok) { answer = ok; });
        EXPECT_FALSE(answer) << id;
    }
    EXPECT_TRUE(rig.apps.asked.empty());
}

// The first toast would end at 3 s and the second, shown at 1 s, ends at 4 s. The timer of the
// first must not clear the second.
TEST(MonitorTiming, aNewerToastKeepsItsOwnThreeSeconds) {
    MonitorRig rig;
    auto& monitor = rig.build();
    monitor.show("first");
    rig.advance(1);
    monitor.show("second");
    rig.advance(2);
    EXPECT_EQ(monitor.toast(), "second");
    rig.advance(0.999);
    EXPECT_EQ(monitor.toast(), "second");
    rig.advance(0.001);
    EXPECT_EQ(monitor.toast(), std::nullopt);
}

TEST(MonitorTiming, quitWithToastNamesTheAppAndTheMemoryFreed) {
    MonitorRig rig;
    rig.apps.running = {"/apps/editor.desktop"};
    auto& monitor = rig.build();
    // 1610612736 bytes are 1.5 times 2^30, shown as 1.5 GB. The toast takes the figure from this
    // value, as no sample has been taken.
    AppUsage app(AppIdentity{AppIdentity::Kind::app, "/apps/editor.desktop"}, "Editor", "/apps/editor.desktop", 0,
                 1610612736, 1);
    rig.apps.endsAtOnce = true;
    monitor.quitWithToast(app);
    EXPECT_EQ(monitor.toast(), "Editor quit · 1.5 GB freed");
    rig.advance(3);
    // An app that ends a second later is toasted then; one that runs on was only asked, and the toast says so.
    rig.apps.endsAtOnce = false;
    monitor.quitWithToast(app);
    rig.advance(0.8);
    EXPECT_EQ(monitor.toast(), std::nullopt);
    rig.apps.last->done = true;
    // This reaches the check at 1.0 s, the first one after the app ended.
    rig.advance(0.2);
    EXPECT_EQ(monitor.toast(), "Editor quit · 1.5 GB freed");
    rig.advance(3);
    monitor.quitWithToast(app);
    // At 2.8 s fourteen checks have passed. The fifteenth, at 3.0 s, gives up and shows the other
    // wording.
    rig.advance(2.8);
    EXPECT_EQ(monitor.toast(), std::nullopt);
    rig.advance(0.2);
    EXPECT_EQ(monitor.toast(), "Asked Editor to quit");
    rig.advance(3);
    // Without a bundlePath there is no app to ask, so the call must leave the toast empty.
    app.bundlePath.reset();
    rig.advance(3);
    monitor.quitWithToast(app);
    EXPECT_EQ(monitor.toast(), std::nullopt);
}

// Samples come every second, but the copy is renewed only once the snapshot's date is 5 s past
// that of the last copy.
TEST(MonitorTiming, menuBarCopyFollowsSnapshotDatesEveryFiveSeconds) {
    MonitorRig rig;
    rig.settings->set("refreshSeconds", 1);
    auto& monitor = rig.build();
    std::vector<double> copies;
    QObject::connect(&monitor, &Monitor::menuBarChanged, [&] { copies.push_back(rig.clock.elapsed()); });
    monitor.viewAppeared(Monitor::compact);
    monitor.start();
    rig.advance(10);
    EXPECT_EQ(copies, (std::vector<double>{0, 5, 10}));
    monitor.refreshMenuBar(); // a settings change copies at once
    EXPECT_EQ(copies.size(), 4u);
}

// The activity must last 10 s before it counts as an issue, so a short burst raises none. The
// slower clearing keeps the issue from flickering.
TEST(MonitorTiming, issueNeedsTenSecondsAndClearsAfterThirtyCalm) {
    MonitorRig rig;
    bool busy = true;
    rig.make = [&](SampleDetail) {
        auto s = MonitorRig::defaultSnapshot(SampleDetail::full);
        if (busy) s.systemActivity = SystemActivity("kworker", 0.9);
        return s;
    };
    rig.settings->set("refreshSeconds", 1);
    auto& monitor = rig.build();
    monitor.viewAppeared(Monitor::compact);
    monitor.start();
    rig.advance(9);
    EXPECT_FALSE(monitor.systemIssue());
    rig.advance(1);
    EXPECT_TRUE(monitor.systemIssue());
    busy = false; // calm from the sample at 11 s
    // At 40 s the calm, counted from the first calm sample, has lasted 29 s. At 41 s it reaches 30
    // and the issue ends.
    rig.advance(30);
    EXPECT_TRUE(monitor.systemIssue());
    rig.advance(1);
    EXPECT_FALSE(monitor.systemIssue());
}

TEST(MonitorTiming, memoryLogTakesOnePointAMinuteAndKeepsAnAbsentAppForAnHour) {
    MonitorRig rig;
    bool present = true;
    rig.make = [&](SampleDetail) {
        auto s = MonitorRig::defaultSnapshot(SampleDetail::full);
        // Renaming the only app takes the editor out of the snapshots while they still hold an
        // app.
        if (!present) s.apps[0].identity.id = "/apps/other.desktop";
        return s;
    };
    auto& monitor = rig.build();
    monitor.viewAppeared(Monitor::compact);
    rig.settings->set("refreshSeconds", 5);
    monitor.start();
    rig.advance(300);
    EXPECT_EQ(monitor.memoryLog().at("/apps/editor.desktop").size(), 6u); // 0, 60 … 300
    present = false;
    // At 3895 s the last point is 3595 s old, just inside the hour.
    rig.advance(3600 - 5);
    EXPECT_TRUE(monitor.memoryLog().contains("/apps/editor.desktop"));
    rig.advance(5); // its last point (300 s) is now 3600 s old
    EXPECT_FALSE(monitor.memoryLog().contains("/apps/editor.desktop"));
}

TEST(MonitorTiming, aClockSetBackAnHourKeepsTheCopyTheLogsAndTheHistoryGoing) {
    MonitorRig rig;
    rig.settings->set("refreshSeconds", 5);
    auto& monitor = rig.build();
    monitor.viewAppeared(Monitor::compact);
    monitor.start();
    rig.advance(60);
    const auto before = monitor.menuBarSnapshot()->date;
    // Only the wall clock moves. The scheduler's time runs on, so the next sample still comes
    // after 5 s but is dated almost an hour before the last one.
    rig.clock.shift(-3600);
    rig.advance(5);
    // The copy follows at once, the graph drops the points dated after the new one, the app seconds stay at 0.
    EXPECT_LT(monitor.menuBarSnapshot()->date, before);
    EXPECT_EQ(monitor.history().at(Metric::cpu).size(), 1u);
    ASSERT_FALSE(rig.recorded.empty());
    // The difference of the dates is -3595 s, which must not be recorded as time the apps have
    // used.
    EXPECT_EQ(rig.recorded.back().second, 0.0);
    EXPECT_EQ(monitor.memoryLog().at("/apps/editor.desktop").size(), 1u);
    rig.advance(60);
    EXPECT_EQ(monitor.memoryLog().at("/apps/editor.desktop").size(), 2u);
    EXPECT_EQ(rig.recorded.back().second, 5.0);
}

// The address marks the device as busy from the call until the outcome, and a second request
// meanwhile is refused at once.
TEST(MonitorTiming, connectNeverAnsweredFailsAfterThirtySeconds) {
    MonitorRig rig;
    rig.bluetoothReading = BluetoothSnapshot{};
    auto& monitor = rig.build();
    BluetoothDevice device;
    device.name = "Headphones";
    device.address = "AA:BB:CC:DD:EE:FF";
    std::optional<bool> outcome;
    monitor.setConnected(true, device, [&](bool ok) { outcome = ok; });
    EXPECT_TRUE(monitor.bluetoothBusy().contains("AA:BB:CC:DD:EE:FF"));
    std::optional<bool> second;
    monitor.setConnected(true, device, [&](bool ok) { second = ok; });
    EXPECT_EQ(second, false); // busy
    rig.advance(30.999);
    // The optional is still empty, which means no answer yet and not a failure.
    EXPECT_FALSE(outcome);
    rig.advance(0.001);
    EXPECT_EQ(outcome, false);
    EXPECT_TRUE(monitor.bluetoothBusy().empty());
    // A late answer changes nothing.
    rig.control.requests[0].done(true);
    // A second call of the callback would have turned this into true.
    EXPECT_EQ(outcome, false);
}

TEST(MonitorTiming, connectAndDisconnectAnsweredRefreshAfterASecond) {
    for (bool connect : {true, false}) {
        MonitorRig rig;
        rig.bluetoothReading = BluetoothSnapshot{};
        auto& monitor = rig.build();
        BluetoothDevice device;
        device.address = "AA:BB:CC:DD:EE:FF";
        std::optional<bool> outcome;
        monitor.setConnected(connect, device, [&](bool ok) { outcome = ok; });
        ASSERT_EQ(rig.control.requests.size(), 1u);
        EXPECT_EQ(rig.control.requests[0].connect, connect);
        rig.control.requests[0].done(true);
        // The backend has agreed, but the caller hears of it only a second later, together with
        // the fresh Bluetooth read.
        EXPECT_FALSE(outcome);
        rig.advance(1);
        EXPECT_EQ(outcome, true);
        EXPECT_EQ(rig.bluetoothReads, 1);
        // Without an address there is no device to address, so the request fails at once, without
        // the wait.
        device.address.reset();
        outcome.reset();
        monitor.setConnected(connect, device, [&](bool ok) { outcome = ok; });
        EXPECT_EQ(outcome, false);
    }
}
