// The alert centre on the real notification backend, against python3-dbusmock's notification_daemon on the
// private session bus that scripts/test starts.
#include "MonitorRig.hpp"
#include "Support/DBusMock.hpp"
#include "TavrixKit/Platform/Linux/LinuxNotifications.hpp"
#include "Waiting.hpp"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>

using namespace tavrix;
using namespace tavrix::app;
using namespace std::chrono_literals;

namespace {

using test::pumpUntil;

/// Lets the bus and the queued calls settle, for checks that something did not happen.
void pumpFor(std::chrono::milliseconds span) {
    // The condition never holds, so the wait runs for the full span while events are still
    // handled.
    pumpUntil([] { return false; }, span);
}

// One method call as the mock server recorded it, without its time.
struct Call {
    std::string method;
    std::vector<sdbus::Variant> args;
};

// Fetches the mock's whole call log. Each entry is a timestamp, a method name and the arguments,
// and fields 1 and 2 are kept. The log covers every method, so callers filter by name.
std::vector<Call> calls(sdbus::IProxy& mock) {
    std::vector<sdbus::Struct<std::uint64_t, std::string, std::vector<sdbus::Variant>>> raw;
    mock.callMethod("GetCalls").onInterface("org.freedesktop.DBus.Mock").storeResultsTo(raw);
    std::vector<Call> result;
    for (auto& c : raw)
        result.push_back({c.get<1>(), c.get<2>()});
    return result;
}

std::vector<std::vector<std::string>> notifyActions(sdbus::IProxy& mock) {
    std::vector<std::vector<std::string>> result;
    for (auto& c : calls(mock)) {
        // Argument 5 of Notify is the action list, a flat run of key and label pairs: default,
        // Open, quit, Quit means two actions.
        if (c.method == "Notify") result.push_back(c.args.at(5).get<std::vector<std::string>>());
    }
    return result;
}

// Makes the mock itself send ActionInvoked, so the signal carries the real server's bus name as
// its sender. The signature us stands for the unsigned id and the action string.
void emitFromMock(sdbus::IProxy& mock, std::uint32_t id, const std::string& action) {
    mock.callMethod("EmitSignal")
        .onInterface("org.freedesktop.DBus.Mock")
        .withArguments(std::string("org.freedesktop.Notifications"), std::string("ActionInvoked"), std::string("us"),
                       std::vector<sdbus::Variant>{sdbus::Variant(id), sdbus::Variant(action)});
}

} // namespace

// Sends one notification that names an app and one that does not, then checks which action signals
// the centre obeys. Quit must work only for the first, and only when the signal comes from the
// server.
static void quitOnlyForAppsAndActionsOnlyFromTheServerForOurIds() {
    auto connection = sdbus::createSessionBusConnection();
    // The mock is told to announce actions, since the backend leaves the buttons out for a server
    // without them.
    test::DBusMock server("--session", "notification_daemon", R"({"capabilities": "body actions"})");
    ASSERT_GT(server.pid(), 0);
    ASSERT_TRUE(test::DBusMock::waitForName(*connection, "org.freedesktop.Notifications"));
    auto mock = sdbus::createProxy(*connection, "org.freedesktop.Notifications", "/org/freedesktop/Notifications");

    auto notifications = platform::LinuxNotifications::create(2s);
    ASSERT_TRUE(notifications);
    test::MonitorRig rig;
    rig.settings->set("alert.appCPU", true);
    auto services = rig.alertServices();
    services.notifications = notifications.get();
    services.post = test::MonitorRig::postToEventLoop;
    // Declared after notifications, whose raw pointer it is given through services, so it is
    // destroyed first.
    AlertCenter center(services);
    std::vector<std::string> quit;
    center.quitApp = [&](const std::string& path) { quit.push_back(path); };

    center.requestAuthorization();
    ASSERT_TRUE(pumpUntil([&] { return center.authorization() == AlertCenter::Authorization::authorized; }));

    LiveSnapshot busy;
    busy.apps.push_back(AppUsage(AppIdentity{AppIdentity::Kind::app, "/apps/burner.desktop"}, "Burner",
                                 "/apps/burner.desktop", 0.95, 1000, 1));
    busy.date = rig.clock.now();
    center.check(busy);
    // The same app is still at 0.95 after the clock has moved on by 300, and the second check is
    // the one expected to notify.
    rig.advance(300);
    busy.date = rig.clock.now();
    center.check(busy); // notification 1, naming an app
    // Waiting for the first Notify before causing the second fixes the order, so the app's
    // notification gets id 1 and the mouse's gets id 2.
    ASSERT_TRUE(pumpUntil([&] { return notifyActions(*mock).size() == 1; }));
    BluetoothDevice mouse;
    mouse.name = "Mouse";
    mouse.batteries.push_back({"Battery", 5});
    center.check(BluetoothSnapshot{true, {mouse}, {}, false}); // notification 2, no app
    ASSERT_TRUE(pumpUntil([&] { return notifyActions(*mock).size() == 2; }));
    auto actions = notifyActions(*mock);
    EXPECT_EQ(actions[0], (std::vector<std::string>{"default", "Open", "quit", "Quit"}));
    EXPECT_EQ(actions[1], (std::vector<std::string>{"default", "Open"}));
    pumpFor(200ms); // the ids reach the centre

    // Another connection playing the server is not heard; neither are ids we never sent.
    auto intruder = sdbus::createSessionBusConnection();
    auto object = sdbus::createObject(*intruder, "/org/freedesktop/Notifications");
    // Path, interface, id and action all match a genuine quit for notification 1; only the sending
    // connection differs.
    object->emitSignal("ActionInvoked")
        .onInterface("org.freedesktop.Notifications")
        .withArguments(std::uint32_t{1}, std::string("quit"));
    // Id 99 was never handed out. Id 2 was, but its notification names no app, so there is nothing
    // to quit.
    emitFromMock(*mock, 99, "quit");
    emitFromMock(*mock, 2, "quit");
    pumpFor(300ms);
    EXPECT_TRUE(quit.empty());

    // The same id and action as the other connection sent, now from the server, must get through.
    // This also shows that the silence before was not caused by signals failing to arrive.
    emitFromMock(*mock, 1, "quit");
    ASSERT_TRUE(pumpUntil([&] { return !quit.empty(); }));
    EXPECT_EQ(quit, std::vector<std::string>{"/apps/burner.desktop"});
    // A plain click on the battery notification leads to the section it is about.
    emitFromMock(*mock, 2, "default");
    ASSERT_TRUE(pumpUntil([&] { return center.pendingSection().has_value(); }));
    EXPECT_EQ(center.pendingSectionText(), "bluetooth");
}

// Checks that a request with no server on the bus ends as denied with an error kept, and does not
// stay pending.
static void withoutAServerTheRequestFailsIntoLastError() {
    auto connection = sdbus::createSessionBusConnection();
    auto bus = sdbus::createProxy(*connection, "org.freedesktop.DBus", "/org/freedesktop/DBus");
    bool owned = false;
    bus->callMethod("NameHasOwner")
        .onInterface("org.freedesktop.DBus")
        .withArguments(std::string("org.freedesktop.Notifications"))
        .storeResultsTo(owned);
    // Checked first because a server left running would answer the request and make the rest
    // meaningless.
    ASSERT_FALSE(owned) << "a notification server runs on the test bus";
    auto notifications = platform::LinuxNotifications::create(2s);
    ASSERT_TRUE(notifications);
    test::MonitorRig rig;
    auto services = rig.alertServices();
    services.notifications = notifications.get();
    services.post = test::MonitorRig::postToEventLoop;
    AlertCenter center(services);
    center.requestAuthorization();
    ASSERT_TRUE(pumpUntil([&] { return center.authorization() == AlertCenter::Authorization::denied; }));
    EXPECT_TRUE(center.lastError());
}

// Drives the backend directly, without an alert centre, to see what goes over the bus when the
// server does not offer actions.
static void aServerWithoutActionsGetsNone() {
    auto connection = sdbus::createSessionBusConnection();
    test::DBusMock server("--session", "notification_daemon");
    ASSERT_GT(server.pid(), 0);
    ASSERT_TRUE(test::DBusMock::waitForName(*connection, "org.freedesktop.Notifications"));
    auto mock = sdbus::createProxy(*connection, "org.freedesktop.Notifications", "/org/freedesktop/Notifications");
    auto notifications = platform::LinuxNotifications::create(2s);
    ASSERT_TRUE(notifications);
    std::optional<platform::Notifications::Sent> sent;
    // The callback may run on another thread than the test, so sent is written and polled under
    // this lock.
    std::mutex mutex;
    notifications->notify({"Burner is working hard", "…", true}, [&](platform::Notifications::Sent s) {
        std::lock_guard lock(mutex);
        sent = s;
    });
    ASSERT_TRUE(pumpUntil([&] {
        std::lock_guard lock(mutex);
        return sent.has_value();
    }));
    // The mock has just started, so its first notification has id 1.
    EXPECT_EQ(sent->id, 1u);
    ASSERT_EQ(notifyActions(*mock).size(), 1u);
    EXPECT_TRUE(notifyActions(*mock)[0].empty());
    auto call = calls(*mock).back();
    // Argument 6 of Notify holds the hints; argument 2, checked below, is the icon.
    auto hints = call.args.at(6).get<std::map<std::string, sdbus::Variant>>();
    EXPECT_EQ(hints.at("sound-name").get<std::string>(), "message-new-instant");
    // The app's icon and desktop entry go with it.
    EXPECT_EQ(call.args.at(2).get<std::string>(), "com.ferrowind.Tavrix");
    EXPECT_EQ(hints.at("desktop-entry").get<std::string>(), "com.ferrowind.Tavrix");
}

// One test, so that parallel runs never start two servers under the one name.
TEST(AlertCenterDBus, notificationsOverTheSessionBus) {
    // Skips instead of failing when the variable is unset, as the cases need the private bus.
    if (!std::getenv("TAVRIX_TEST_SERVICES")) GTEST_SKIP() << "needs the test buses (run under scripts/test)";
    {
        SCOPED_TRACE("without a server");
        // Runs first, before either of the other cases has put a server on the bus. Each of those
        // owns its mock as a local, so it is gone before the next case starts its own. A failed
        // ASSERT leaves only the helper it is in, so the later cases still run.
        withoutAServerTheRequestFailsIntoLastError();
    }
    {
        SCOPED_TRACE("quit and clicks");
        quitOnlyForAppsAndActionsOnlyFromTheServerForOurIds();
    }
    {
        SCOPED_TRACE("no actions");
        aServerWithoutActionsGetsNone();
    }
}
