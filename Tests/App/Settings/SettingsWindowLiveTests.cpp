// The settings window on real backends: the test alert through the notification backend against
// python3-dbusmock's notification_daemon on the private session bus, and Delete History on a real history
// database in a temporary folder, deleted off the main thread as the app does it.
#include "QtText.hpp"
#include "Settings/HistorySize.hpp"
#include "Settings/SettingsWindowRig.hpp"
#include "Support/DBusMock.hpp"
#include "TavrixKit/History/HistoryStore.hpp"
#include "TavrixKit/Platform/Linux/LinuxNotifications.hpp"
#include "Waiting.hpp"

#include <QThreadPool>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <thread>

using namespace tavrix;
using namespace tavrix::app;
using namespace std::chrono_literals;

namespace {

using test::pumpUntil;

// Asks the bus daemon and not the named service, so there is an answer also when nobody owns the
// name, and the question does not start a service.
bool nameOwned(sdbus::IConnection& connection, const std::string& name) {
    auto bus = sdbus::createProxy(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus");
    bool owned = false;
    bus->callMethod("NameHasOwner").onInterface("org.freedesktop.DBus").withArguments(name).storeResultsTo(owned);
    return owned;
}

/// The (summary, body) of every Notify call the mock server took.
std::vector<std::pair<std::string, std::string>> notified(sdbus::IProxy& mock) {
    // The mock logs each call as a time, the method's name and its arguments.
    std::vector<sdbus::Struct<std::uint64_t, std::string, std::vector<sdbus::Variant>>> raw;
    mock.callMethod("GetCalls").onInterface("org.freedesktop.DBus.Mock").storeResultsTo(raw);
    std::vector<std::pair<std::string, std::string>> result;
    for (auto& call : raw) {
        // The log holds calls to other methods as well, and those have different arguments.
        if (call.get<1>() != "Notify") continue;
        const auto& args = call.get<2>();
        // Notify takes the app name, the replaced id and the icon first, so the summary is
        // argument 3 and the body argument 4. at() throws if a call has fewer.
        result.emplace_back(args.at(3).get<std::string>(), args.at(4).get<std::string>());
    }
    return result;
}

// Puts the job in the event queue of the application object's thread. It runs there once events
// are processed, whichever thread the call came from, so the tests have to pump to see its effect.
void queued(std::function<void()> job) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(job), Qt::QueuedConnection);
}

// Returns -1 when the file cannot be opened or the table cannot be read, so a failure is not
// mistaken for an empty table. The database is opened read-only, so a missing file is not created.
int rows(const std::filesystem::path& file, const char* table) {
    sqlite3* db = nullptr;
    int count = -1;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        // The table name is joined into the text because SQL parameters can stand for values but
        // not for names. The callers pass literals.
        const std::string sql = std::string("SELECT count(*) FROM ") + table;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            count = sqlite3_column_int(statement, 0);
        sqlite3_finalize(statement);
    }
    // SQLite can hand out a handle even when opening fails, so the close stands outside the
    // branch. It comes after the finalize, since a connection with a live statement refuses to
    // close; both calls accept null.
    sqlite3_close(db);
    return count;
}

// The order matters to the caller, which reads index 0 as minute, 1 as app_hour and 2 as
// bluetooth_battery.
std::vector<int> tableRows(const std::filesystem::path& file) {
    return {rows(file, "minute"), rows(file, "app_hour"), rows(file, "bluetooth_battery")};
}

} // namespace

TEST(SettingsWindowAlertsDBus, theTestAlertReachesTheServerAndThePaneSaysWhenNoneRuns) {
    auto connection = sdbus::createSessionBusConnection();
    // A server that already owns the name would take the alert in place of the mock, and the log
    // read below would stay empty.
    ASSERT_FALSE(nameOwned(*connection, "org.freedesktop.Notifications"))
        << "a notification server runs on the test bus";
    auto server = std::make_unique<test::DBusMock>("--session", "notification_daemon");
    ASSERT_GT(server->pid(), 0);
    // The process exists before it has claimed its name on the bus, so a positive pid is not
    // enough to go on.
    ASSERT_TRUE(test::DBusMock::waitForName(*connection, "org.freedesktop.Notifications"));
    auto mock = sdbus::createProxy(*connection, "org.freedesktop.Notifications", "/org/freedesktop/Notifications");

    test::SettingsWindowRig rig;
    auto notifications = platform::LinuxNotifications::create(2s);
    ASSERT_TRUE(notifications);
    auto alertServices = rig.rig.alertServices();
    // Only the notification backend and the way of posting are swapped; the other services remain
    // those of the rig.
    alertServices.notifications = notifications.get();
    alertServices.post = queued;
    AlertCenter centre(alertServices);
    auto services = rig.window.services();
    services.alerts = &centre;
    rig.window.setServices(services);

    rig.rig.settings->set("settingsTab", "alerts");
    auto host = rig.open();
    ASSERT_TRUE(host);
    host->render(50);
    QQuickItem* row = rig.find(*host, "testRow");
    ASSERT_TRUE(row);
    // The server's answer comes in later through the queue. Before that the banner's state would
    // say nothing about the server.
    ASSERT_TRUE(pumpUntil([&] { return centre.authorization() == AlertCenter::Authorization::authorized; }));
    EXPECT_FALSE(rig.find(*host, "permissionBanner")->isVisible());

    rig.click(*host, rig.find(*host, "sendTest"));
    ASSERT_TRUE(pumpUntil([&] { return !row->property("detail").toString().isEmpty(); }));
    EXPECT_EQ(row->property("detail").toString(), "Sent. If you don't see it, check Do Not Disturb.");
    // The pane's text and the mock's log are separate signs of success, so the log is polled on
    // its own.
    ASSERT_TRUE(pumpUntil([&] { return !notified(*mock).empty(); }));
    using Note = std::pair<std::string, std::string>;
    EXPECT_EQ(notified(*mock),
              (std::vector<Note>{{"Alerts are on", "This is how Tavrix tells you when something needs attention."}}));

    // The server goes away: the next press finds no one, says so and shows the banner.
    server.reset();
    // The name is released some time after the process is told to stop. A press before that could
    // still find the old owner.
    ASSERT_TRUE(pumpUntil([&] { return !nameOwned(*connection, "org.freedesktop.Notifications"); }));
    rig.click(*host, rig.find(*host, "sendTest"));
    ASSERT_TRUE(pumpUntil([&] { return row->property("detail").toString() == "Notifications are off for Tavrix"; }));
    EXPECT_TRUE(rig.find(*host, "permissionBanner")->isVisible());
}

TEST(SettingsWindowPrivacyLive, deleteHistoryEmptiesTheRealStoreAndCancelKeepsIt) {
    test::SettingsWindowRig rig;
    const auto file = rig.folder / "history.sqlite";
    auto history = HistoryStore::create(file);
    for (int minute = 0; minute < 3; ++minute) {
        LiveSnapshot snapshot = test::MonitorRig::defaultSnapshot(SampleDetail::full);
        // Three samples at 0, 60 and 120 seconds after a fixed time, so the rows do not depend on
        // the clock of the machine.
        snapshot.date = wallTimeFromSeconds1970(1'800'000'000.0 + 60.0 * minute);
        history->record(snapshot, 60.0).get();
    }
    BluetoothDevice mouse;
    mouse.name = "Mouse";
    // The device needs a battery reading for the bluetooth_battery table to get a row.
    mouse.batteries.push_back({"Battery", 40});
    history->recordBluetooth(BluetoothSnapshot{true, {mouse}, {}, false}, wallTimeFromSeconds1970(1'800'000'000.0))
        .get();
    // The counts below are read over a separate connection, so what was recorded has to be in the
    // database first.
    history->flush().get();
    const auto before = tableRows(file);
    // Each table must start with rows, or the zeros expected after the deletion would prove
    // nothing.
    ASSERT_GT(before[0], 0);
    ASSERT_GT(before[1], 0);
    ASSERT_GT(before[2], 0);

    // As the app wires it: the store's own worker deletes; the pane waits for it on a pool thread.
    auto services = rig.window.services();
    services.deleteHistory = [&history] { return history->deleteAll(); };
    services.background = [](std::function<void()> job) { QThreadPool::globalInstance()->start(std::move(job)); };
    rig.window.setServices(services);

    rig.rig.settings->set("settingsTab", "privacy");
    auto host = rig.open();
    ASSERT_TRUE(host);
    QQuickItem* size = rig.find(*host, "historySize");
    ASSERT_TRUE(size);
    const QString measured = qt(HistorySize::format(HistorySize::measure(file)));
    // The size is measured on a pool thread, so the text appears some time after the window opens.
    ASSERT_TRUE(pumpUntil([&] { return size->property("text").toString() == measured; }));

    rig.click(*host, rig.find(*host, "deleteButton"));
    ASSERT_TRUE(rig.find(*host, "cancelDelete"));
    rig.click(*host, rig.find(*host, "cancelDelete"));
    QQuickItem* confirm = rig.find(*host, "confirmDelete");
    // After a cancel the confirm button may be gone or merely hidden; both count as closed.
    EXPECT_TRUE(!confirm || !confirm->isVisible());
    // If the cancel had started a deletion after all, waiting and pumping here would let it
    // finish, and the counts below would show it.
    QThreadPool::globalInstance()->waitForDone();
    test::pump(30);
    EXPECT_EQ(tableRows(file), before);
    EXPECT_EQ(size->property("text").toString(), measured);

    rig.click(*host, rig.find(*host, "deleteButton"));
    rig.click(*host, rig.find(*host, "confirmDelete"));
    // Waits at most five seconds for the pool thread, which itself waits for the store. The pump
    // after it lets the result reach the pane on the main thread.
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(5000));
    test::pump(30);
    EXPECT_EQ(tableRows(file), (std::vector<int>{0, 0, 0}));
    // The shown size is measured again after the store is done.
    EXPECT_EQ(size->property("text").toString(), qt(HistorySize::format(HistorySize::measure(file))));
    // The comparison above would also hold if nothing had changed, so the text must differ from
    // the size before the deletion as well.
    EXPECT_NE(size->property("text").toString(), measured);
}
