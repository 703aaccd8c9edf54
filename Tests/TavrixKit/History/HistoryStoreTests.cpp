/*
 * Checks what a HistoryStore writes to its tables and when, using snapshots with chosen times. The
 * fixture's tests feed the store, wait for its futures and read through a second connection to the
 * same file, which sees what is committed and not what the store still holds. A minute stays
 * pending until a later one begins, app totals until five minutes have passed or the hour changes;
 * flush and closing write out both. The order of record, flush and read in a test therefore
 * matters. The two tests at the end use a store without a file.
 */
#include "TavrixKit/History/HistoryStore.hpp"

#include "TavrixKit/History/HistoryTestSupport.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace tavrix;
using namespace tavrix::test;

namespace {

constexpr double kTen = 1'748'858'400; // 2025-06-02 10:00:00 UTC, the start of an hour

// Members are built in this order and destroyed in reverse: path needs folder, the store makes the
// database that file then opens, and at the end file closes before the store, and the store before
// the folder goes.
class HistoryStoreTest : public ::testing::Test {
protected:
    TempFolder folder;
    std::filesystem::path path = folder / "history.sqlite";
    std::unique_ptr<HistoryStore> store = std::make_unique<HistoryStore>(path);
    HistoryFile file{openedAt(*store, path)};

    // Waits until the snapshot is processed, so a read on the next line sees its effect. Without
    // appSeconds the snapshot adds nothing to the app totals.
    void record(const LiveSnapshot& s, std::optional<double> appSeconds = std::nullopt) {
        store->record(s, appSeconds).get();
    }
    // Gives nullopt both for a NULL column and for a missing row, so a test that dereferences the
    // result relies on the row being there.
    std::optional<double> minuteValue(const char* column, double ts) {
        return file.number(std::string("SELECT ") + column +
                           " FROM minute WHERE ts = " + std::to_string(static_cast<std::int64_t>(ts)));
    }
    // The app id is put between quotes unescaped, so an id with an apostrophe needs a query of its
    // own. The hour must be the start of an hour, since rows are keyed by it.
    std::optional<double> appValue(const char* column, const std::string& app, double hour = kTen) {
        return file.number(std::string("SELECT ") + column + " FROM app_hour WHERE app = '" + app +
                           "' AND hour = " + std::to_string(static_cast<std::int64_t>(hour)));
    }
};

TEST_F(HistoryStoreTest, aMinuteIsWrittenWhenTheNextBeginsAndAveragesItsSnapshots) {
    record(lightSnapshot(kTen + 5, 0.2));
    record(lightSnapshot(kTen + 55, 0.4));
    // Both snapshots belong to minute kTen, which is still open.
    EXPECT_EQ(file.count("minute"), 0);

    record(lightSnapshot(kTen + 61, 0.9));
    EXPECT_EQ(file.count("minute"), 1);
    // (0.2 + 0.4) / 2; the 0.9 belongs to minute kTen + 60 and stays pending.
    EXPECT_DOUBLE_EQ(*minuteValue("cpu", kTen), 0.3);
    EXPECT_DOUBLE_EQ(*minuteValue("memory", kTen), 1230); // app + wired + compressed
    EXPECT_DOUBLE_EQ(*minuteValue("disk_write", kTen), 20);
    EXPECT_DOUBLE_EQ(*minuteValue("net_out", kTen), 40);
    // Light samples carry no GPU, power or battery.
    EXPECT_EQ(minuteValue("gpu", kTen), std::nullopt);
    // The row exists, so nullopt means NULL here: not measured, as opposed to 0.
    EXPECT_EQ(minuteValue("watts", kTen), std::nullopt);
    EXPECT_EQ(minuteValue("battery", kTen), std::nullopt);
}

TEST_F(HistoryStoreTest, fullSamplesAddGPUPowerAndBattery) {
    auto full = lightSnapshot(kTen + 1, 0.5);
    full.gpu = GPUSnapshot{};
    full.gpu->device = 0.25;
    full.battery = BatterySnapshot{};
    full.battery->percent = 80;
    full.battery->watts = -7.5; // charging: the draw counts without its sign
    // The copy keeps the battery's -7.5 beside the system figure, so the test also shows which of
    // the two is used.
    auto withSystemWatts = full;
    withSystemWatts.date = wallTimeFromSeconds1970(kTen + 2);
    withSystemWatts.systemWatts = 12.5;
    record(full);
    record(withSystemWatts);
    record(lightSnapshot(kTen + 3, 0.5)); // counts for cpu, not for the full-only figures
    store->flush().get();

    // Averaged over the two full samples. Were the light one counted as zero, this would be about
    // 0.17.
    EXPECT_DOUBLE_EQ(*minuteValue("gpu", kTen), 0.25);
    // The second sample counts with its system figure; had its battery figure been used, the
    // average would be 7.5.
    EXPECT_DOUBLE_EQ(*minuteValue("watts", kTen), 10); // (7.5 + 12.5) / 2
    EXPECT_DOUBLE_EQ(*minuteValue("battery", kTen), 80);
}

TEST_F(HistoryStoreTest, flushKeepsTheMinutePendingSoItsRestStillCounts) {
    record(lightSnapshot(kTen + 5, 0.2));
    store->flush().get();
    EXPECT_DOUBLE_EQ(*minuteValue("cpu", kTen), 0.2);

    record(lightSnapshot(kTen + 30, 0.4));
    store->flush().get();
    // Had the flush dropped the running sum, this would read 0.4, the second snapshot alone.
    EXPECT_DOUBLE_EQ(*minuteValue("cpu", kTen), 0.3);

    // The minute closes here. Writing it again must neither add a second row nor change the
    // average.
    record(lightSnapshot(kTen + 60, 0.8));
    EXPECT_DOUBLE_EQ(*minuteValue("cpu", kTen), 0.3);
    EXPECT_EQ(file.count("minute"), 1);
}

TEST_F(HistoryStoreTest, snapshotsAskedForWithoutWaitingAreRecordedInOrder) {
    std::vector<std::future<void>> pending;
    // i / 60 is an integer division, so seconds 120 to 179 get 2 / 10.0 = 0.2. A snapshot handled
    // out of turn could disturb another minute's average.
    for (int i = 0; i < 600; ++i) // ten minutes, one snapshot a second; minute k has CPU k / 10
        pending.push_back(store->record(lightSnapshot(kTen + i, (i / 60) / 10.0), std::nullopt));
    // Queued behind the 600 snapshots. Nine minutes were closed by their successors; the tenth is
    // written by this flush.
    store->flush().get();
    EXPECT_EQ(file.count("minute"), 10);
    for (int k = 0; k < 10; ++k)
        EXPECT_NEAR(*minuteValue("cpu", kTen + 60 * k), k / 10.0, 1e-12) << k;
}

TEST_F(HistoryStoreTest, appTotalsAreWrittenAtOnceThenEveryFiveMinutesAndAtTheHour) {
    // The cpu argument is a rate: the row gets it multiplied by the app seconds passed to record,
    // so with 10 seconds 1.0 adds 10 and 0.5 adds 5.
    auto withApps = [](double t, double cpu) {
        auto s = lightSnapshot(t, 0.1);
        s.apps = {app("a", cpu, 1000, 50)};
        return s;
    };
    record(withApps(kTen + 10, 1.0), 10); // first snapshot with apps: written at once
    EXPECT_DOUBLE_EQ(*appValue("cpu_seconds", "a"), 10);
    EXPECT_EQ(*appValue("samples", "a"), 1);

    record(withApps(kTen + 20, 0.5), 10);
    record(withApps(kTen + 300, 0.5), 10); // 290 s after the last write: still pending
    EXPECT_DOUBLE_EQ(*appValue("cpu_seconds", "a"), 10);

    record(withApps(kTen + 310, 0.5), 10); // 300 s: the batch adds to the same row
    // 10 from the first write plus three times 0.5 * 10. Memory is summed per snapshot, 4 * 1000,
    // while disk is a rate again, 4 * 50 * 10.
    EXPECT_DOUBLE_EQ(*appValue("cpu_seconds", "a"), 25);
    EXPECT_DOUBLE_EQ(*appValue("memory_sum", "a"), 4000);
    EXPECT_EQ(*appValue("samples", "a"), 4);
    EXPECT_DOUBLE_EQ(*appValue("disk_written", "a"), 2000);
    // One comparison covers both texts and yields 1 when they match.
    EXPECT_EQ(file.number("SELECT name || '|' || bundle_path = 'a name|/apps/a' FROM app_hour"), 1);

    // 3090 s after the last write, so this one goes out straight away.
    record(withApps(kTen + 3400, 1.0), 10);
    EXPECT_EQ(*appValue("samples", "a"), 5);
    record(withApps(kTen + 3590, 1.0), 10); // pending
    EXPECT_EQ(*appValue("samples", "a"), 5);
    // Just 210 s after the last write, so it is the change of hour that forces this one. The new
    // hour's own totals wait, and their row appears with the flush.
    record(withApps(kTen + 3610, 1.0), 10); // a new hour: the old hour's totals go to their own row
    EXPECT_EQ(*appValue("samples", "a"), 6);
    EXPECT_EQ(appValue("samples", "a", kTen + 3600), std::nullopt);
    store->flush().get();
    EXPECT_EQ(*appValue("samples", "a", kTen + 3600), 1);
}

TEST_F(HistoryStoreTest, appFiguresNeedAppSecondsAndAListedApp) {
    auto s = lightSnapshot(kTen + 10, 0.1);
    s.apps = {app("a", 1.0, 1000)};
    record(s); // no app seconds
    auto empty = lightSnapshot(kTen + 20, 0.1);
    record(empty, 10); // no apps
    store->flush().get();
    EXPECT_EQ(file.count("app_hour"), 0);
    // The minute is recorded all the same: app seconds and app lists matter to app_hour alone.
    EXPECT_EQ(file.count("minute"), 1);
}

TEST_F(HistoryStoreTest, networkAppsAddTrafficOnlyAndIdleOnesNothing) {
    auto s = lightSnapshot(kTen + 10, 0.1);
    s.apps = {app("a", 1.0, 1000)};
    s.networkApps = {networkApp("a", 100, 10), networkApp("curl", 5, 1), networkApp("idle", 0, 0)};
    record(s, 10);
    // Rates times the 10 app seconds: 100 * 10 in and 10 * 10 out. Being on both lists still makes
    // one sample.
    EXPECT_DOUBLE_EQ(*appValue("net_in", "a"), 1000);
    EXPECT_DOUBLE_EQ(*appValue("net_out", "a"), 100);
    EXPECT_EQ(*appValue("samples", "a"), 1);
    // Only on the network list: a row with no samples and no memory.
    EXPECT_DOUBLE_EQ(*appValue("net_in", "curl"), 50);
    EXPECT_EQ(*appValue("samples", "curl"), 0);
    EXPECT_EQ(*appValue("memory_sum", "curl"), 0);
    // Asked as IS NULL, because nullopt from number would not tell a NULL path from a missing row.
    EXPECT_EQ(file.number("SELECT bundle_path IS NULL FROM app_hour WHERE app = 'curl'"), 1);
    EXPECT_EQ(appValue("samples", "idle"), std::nullopt);
}

TEST_F(HistoryStoreTest, textsAreStoredAsGivenNeverReadAsSQL) {
    // Spliced into a statement, the quotes could end the string early and let the rest run as SQL.
    const std::string id = "/apps/O'Brien\"; DROP TABLE minute; --";
    auto s = lightSnapshot(kTen, 0.1);
    s.apps = {AppUsage({AppIdentity::Kind::app, id}, "It's \"fine\"", id, 0.5, 1, 1)};
    record(s, 10);
    BluetoothSnapshot bt;
    bt.connected = {{"Bob's 'Pods'); DELETE FROM app_hour; --", std::nullopt, {{"Battery", 50}}, {}, {}}};
    store->recordBluetooth(bt, wallTimeFromSeconds1970(kTen)).get();
    store->flush().get();

    // A direct query, since appValue cannot quote this id. Finding a row also shows that the
    // DELETE in the device name did nothing.
    sqlite::Statement q(file.db(), "SELECT app, name FROM app_hour");
    ASSERT_TRUE(q.step());
    EXPECT_EQ(q.columnText(0), id);
    EXPECT_EQ(q.columnText(1), "It's \"fine\"");
    // Would fail if the DROP TABLE in the app id had run.
    EXPECT_EQ(file.count("minute"), 1);
    EXPECT_EQ(file.count("bluetooth_battery"), 1);
}

BluetoothSnapshot devices(std::vector<BluetoothDevice> connected) {
    BluetoothSnapshot s;
    s.isOn = true;
    s.connected = std::move(connected);
    return s;
}

BluetoothDevice device(const std::string& name, std::vector<BluetoothDevice::Battery> batteries) {
    return {name, std::nullopt, std::move(batteries), std::nullopt, std::nullopt};
}

TEST_F(HistoryStoreTest, aBluetoothLevelIsWrittenWhenItChangesOrAnHourHasPassed) {
    auto at = [&](double t, std::int64_t percent) {
        store->recordBluetooth(devices({device("Mouse", {{"Battery", percent}})}), wallTimeFromSeconds1970(t)).get();
    };
    at(kTen, 80);
    at(kTen + 1800, 80);
    // One second short of an hour after the last written level.
    at(kTen + 3599, 80);
    EXPECT_EQ(file.count("bluetooth_battery"), 1);
    // Counted from the last write, not from the last reading, and exactly 3600 s is enough.
    at(kTen + 3600, 80);
    EXPECT_EQ(file.count("bluetooth_battery"), 2);
    // Only 100 s later, but the level differs.
    at(kTen + 3700, 79);
    EXPECT_EQ(file.count("bluetooth_battery"), 3);
    EXPECT_EQ(file.number("SELECT percent FROM bluetooth_battery ORDER BY ts DESC LIMIT 1"), 79);
}

TEST_F(HistoryStoreTest, theLowestBatteryCountsAndTheCaseOnlyWhenAlone) {
    // Buds gets the lower of 80 and 70; the case's 20 is left out because there are other
    // batteries. "Case only" has nothing else, so its 15 counts.
    BluetoothSnapshot s = devices({
        device("Buds", {{"Left", 80}, {"Right", 70}, {"Case", 20}}), device("Case only", {{"Case", 15}}),
        device("Keyboard", {}), // reports no battery
    });
    // Paired but not connected: it gets no row, so the count stays at two.
    s.paired = {device("Not connected", {{"Battery", 5}})};
    store->recordBluetooth(s, wallTimeFromSeconds1970(kTen)).get();
    EXPECT_EQ(file.count("bluetooth_battery"), 2);
    EXPECT_EQ(file.number("SELECT percent FROM bluetooth_battery WHERE device = 'Buds'"), 70);
    EXPECT_EQ(file.number("SELECT percent FROM bluetooth_battery WHERE device = 'Case only'"), 15);
}

TEST_F(HistoryStoreTest, deleteAllEmptiesTheTablesAndForgetsWhatIsPending) {
    auto s = lightSnapshot(kTen + 1, 0.5);
    s.apps = {app("a", 1, 1)};
    // The app total is written at once; the next snapshot then closes minute kTen and leaves kTen
    // + 60 pending. With the Bluetooth level below, each table has a row to delete.
    record(s, 10);
    record(lightSnapshot(kTen + 61, 0.5));
    auto mouse = devices({device("Mouse", {{"Battery", 80}})});
    store->recordBluetooth(mouse, wallTimeFromSeconds1970(kTen)).get();

    store->deleteAll().get();
    EXPECT_EQ(file.count("minute"), 0);
    EXPECT_EQ(file.count("app_hour"), 0);
    EXPECT_EQ(file.count("bluetooth_battery"), 0);
    store->flush().get(); // the pending minute of 10:01 is gone too
    EXPECT_EQ(file.count("minute"), 0);
    // The same level soon after is written again: the store forgot what it wrote.
    store->recordBluetooth(mouse, wallTimeFromSeconds1970(kTen + 10)).get();
    EXPECT_EQ(file.count("bluetooth_battery"), 1);
}

TEST_F(HistoryStoreTest, pruningKeepsRowsExactlyThirtyDaysOld) {
    const double old = kTen;
    auto s = lightSnapshot(old, 0.5);
    s.apps = {app("a", 1, 1)};
    record(s, 10);
    store->recordBluetooth(devices({device("Mouse", {{"Battery", 80}})}), wallTimeFromSeconds1970(old)).get();
    store->flush().get();

    // 2'592'000 s is 30 * 86'400: rows of exactly that age stay, and one second more removes them.
    // kTen starts an hour, so the app_hour row has the same age as the others.
    store->prune(wallTimeFromSeconds1970(old + 2'592'000)).get();
    EXPECT_EQ(file.count("minute"), 1);
    EXPECT_EQ(file.count("app_hour"), 1);
    EXPECT_EQ(file.count("bluetooth_battery"), 1);
    store->prune(wallTimeFromSeconds1970(old + 2'592'001)).get();
    EXPECT_EQ(file.count("minute"), 0);
    EXPECT_EQ(file.count("app_hour"), 0);
    EXPECT_EQ(file.count("bluetooth_battery"), 0);
}

TEST_F(HistoryStoreTest, recordingPrunesAtOnceAndThenAtMostHourly) {
    // 30 days and 60 s old at the snapshot below. That snapshot's own minute is still pending, so
    // the count drops to 0.
    file.insertMinute(static_cast<std::int64_t>(kTen) - 2'592'060, 0.5);
    record(lightSnapshot(kTen, 0.1)); // first snapshot: prunes at once
    EXPECT_EQ(file.count("minute"), 0);

    // Turns 30 days old at kTen + 1800, so it is overdue at both snapshots below. What differs is
    // the time since the last pruning, which must exceed 3600 s.
    file.insertMinute(static_cast<std::int64_t>(kTen) - 2'592'000 + 1800, 0.5);
    record(lightSnapshot(kTen + 3600, 0.1)); // only 3600 s since the last pruning
    // Filtered by cpu because the recorded snapshots, with 0.1, have rows too.
    EXPECT_EQ(file.number("SELECT COUNT(*) FROM minute WHERE cpu = 0.5"), 1);
    record(lightSnapshot(kTen + 3601, 0.1));
    EXPECT_EQ(file.number("SELECT COUNT(*) FROM minute WHERE cpu = 0.5"), 0);
}

TEST_F(HistoryStoreTest, closingTheStoreWritesWhatIsPending) {
    auto s = lightSnapshot(kTen + 5, 0.25);
    s.apps = {app("a", 1, 1)};
    record(s, 10);
    s.date = wallTimeFromSeconds1970(kTen + 15);
    record(s, 10); // app totals pending (less than 300 s since the first write)
    // Nothing else would write these yet: the minute is still open, and the second app total came
    // 10 s after the first write. The second connection stays open and reads the result.
    store.reset();

    EXPECT_DOUBLE_EQ(*minuteValue("cpu", kTen), 0.25);
    EXPECT_EQ(*appValue("samples", "a"), 2);
}

TEST_F(HistoryStoreTest, reopeningKeepsTheRowsAndUsesWriteAheadLogging) {
    record(lightSnapshot(kTen, 0.25));
    // Closing writes the pending minute, which is the row counted at the end.
    store.reset();
    store = std::make_unique<HistoryStore>(path);
    sqlite::Statement q(file.db(), "PRAGMA journal_mode");
    ASSERT_TRUE(q.step());
    EXPECT_EQ(q.columnText(0), "wal");
    EXPECT_EQ(file.count("minute"), 1);
}

TEST_F(HistoryStoreTest, anOldAppTableGainsTheNetworkColumns) {
    // This test needs a table made by hand, so it sets the fixture's database aside and works on a
    // second path.
    store.reset();
    std::filesystem::remove(path);
    auto oldPath = folder / "old.sqlite";
    {
        // The block closes this connection before the store opens the file and alters the table.
        HistoryFile old(oldPath);
        // The store's columns without net_in and net_out. Those two are added when missing,
        // whereas a missing name column makes a file unfit.
        old.execute("CREATE TABLE app_hour (hour INTEGER, app TEXT, name TEXT, bundle_path TEXT, cpu_seconds REAL, "
                    "memory_sum REAL, samples INTEGER, disk_written REAL, PRIMARY KEY (hour, app))");
        old.execute("INSERT INTO app_hour VALUES (0, 'a', 'A', NULL, 1, 2, 3, 4)");
    }
    HistoryStore upgraded(oldPath);
    HistoryFile old(openedAt(upgraded, oldPath));
    // NULL plus anything is NULL and would read as nullopt, so 0 shows that the existing row has
    // numbers in both new columns.
    EXPECT_EQ(old.number("SELECT net_in + net_out FROM app_hour"), 0);
}

TEST(HistoryStoreInMemory, worksWithoutAFileAndLeavesNone) {
    TempFolder folder;
    auto cwd = std::filesystem::current_path();
    // Running in the empty folder makes a file created under a relative name show up in the check
    // below.
    std::filesystem::current_path(folder.path());
    {
        HistoryStore store;
        store.record(lightSnapshot(kTen, 0.5), std::nullopt).get();
        // No flush before it: the report takes in a minute that has not ended.
        auto report = store.report(1, wallTimeFromSeconds1970(kTen + 30)).get();
        EXPECT_DOUBLE_EQ(report.averageCPU.value_or(-1), 0.5);
    }
    // Checked after the store is gone, so that files left at closing count too.
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
    // The working folder belongs to the whole process; without this, later tests would run in the
    // temporary one.
    std::filesystem::current_path(cwd);
}

TEST(HistoryStoreReportCallback, handsTheReportOverOnTheStoresThread) {
    HistoryStore store;
    // Its future is not waited for: requests are handled in order, so the report below already
    // includes this snapshot.
    store.record(lightSnapshot(kTen, 0.5), std::nullopt);
    // Carries the report and the thread's id across. get blocks until the callback has set them,
    // so a callback that did not come would leave the test waiting.
    std::promise<std::pair<InsightsReport, std::thread::id>> got;
    store.report(1, wallTimeFromSeconds1970(kTen + 30), [&](InsightsReport r) {
        got.set_value({std::move(r), std::this_thread::get_id()});
    });
    auto [report, thread] = got.get_future().get();
    // One recorded minute, as a fraction of an hour.
    EXPECT_DOUBLE_EQ(report.hoursAwake, 1 / 60.0);
    EXPECT_TRUE(thread != std::this_thread::get_id());
}

} // namespace
