// The whole road of an app alert on the real machine: the real engine samples a CPU-burning program that a
// desktop entry names, the app model and the alert centre run on a virtual clock, the notification reaches
// python3-dbusmock's notification server, its Quit ends the program, and the minutes land in a private history.
#include "MonitorRig.hpp"
#include "Support/DBusMock.hpp"
#include "TavrixKit/History/HistoryStore.hpp"
#include "TavrixKit/Live/EngineSources.hpp"
#include "TavrixKit/Live/MonitorEngine.hpp"
#include "TavrixKit/Platform/AppTermination.hpp"
#include "TavrixKit/Platform/Linux/LinuxNotifications.hpp"
#include "TavrixKit/Platform/Linux/LinuxProcessTable.hpp"
#include "TavrixKit/Platform/Policy/DesktopEntries.hpp"
#include "Waiting.hpp"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

using namespace tavrix;
using namespace tavrix::app;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

using test::pumpUntil;

/// The summaries of the Notify calls the mock server got.
std::vector<std::pair<std::uint32_t, std::string>> notified(sdbus::IProxy& mock) {
    std::vector<sdbus::Struct<std::uint64_t, std::string, std::vector<sdbus::Variant>>> raw;
    mock.callMethod("GetCalls").onInterface("org.freedesktop.DBus.Mock").storeResultsTo(raw);
    std::vector<std::pair<std::uint32_t, std::string>> result;
    std::uint32_t id = 0;
    for (auto& c : raw)
        if (c.get<1>() == "Notify") result.emplace_back(++id, c.get<2>().at(3).get<std::string>());
    return result;
}

int minuteRows(const fs::path& file) {
    sqlite3* db = nullptr;
    int rows = -1;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* count = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM minute", -1, &count, nullptr) == SQLITE_OK &&
            sqlite3_step(count) == SQLITE_ROW)
            rows = sqlite3_column_int(count, 0);
        sqlite3_finalize(count);
    }
    sqlite3_close(db);
    return rows;
}

} // namespace

TEST(AlertRoadLive, aBurningAppIsReportedQuitOnRequestAndRecorded) {
    if (!std::getenv("TAVRIX_TEST_SERVICES")) GTEST_SKIP() << "needs the test servers (scripts/test)";

    const fs::path dir = fs::temp_directory_path() / ("tavrix-alert-road-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "data/applications");
    const std::string burner = fs::canonical(TAVRIX_CPU_BURNER).string();
    const fs::path entry = dir / "data/applications/tavrix-burner.desktop";
    std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=Burner\nExec=" << burner << " 1\n";
    ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (dir / "none").c_str(), 1);

    platform::LinuxProcessTable::Options options;
    options.desktopEntries = std::make_shared<DesktopEntries>();
    if (platform::LinuxProcessTable(options).origin(::getpid())->app == AppIdentity::system())
        GTEST_SKIP() << "the tests run as a system service: everything they start is the system";

    auto connection = sdbus::createSessionBusConnection();
    test::DBusMock server("--session", "notification_daemon", R"({"capabilities": "body actions"})");
    ASSERT_GT(server.pid(), 0);
    ASSERT_TRUE(test::DBusMock::waitForName(*connection, "org.freedesktop.Notifications"));
    auto mock = sdbus::createProxy(*connection, "org.freedesktop.Notifications", "/org/freedesktop/Notifications");

    // Two copies of the program, each with a busy child: four busy cores, so that even a loaded machine shows
    // the app well above 80 % of one.
    std::vector<std::string> argv{burner, "1", "1", "600"};
    std::vector<char*> args;
    for (auto& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    std::vector<pid_t> pids(2);
    for (pid_t& pid : pids)
        ASSERT_EQ(::posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ), 0);

    auto queued = [](std::function<void()> job) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(job), Qt::QueuedConnection);
    };
    test::MonitorRig rig;
    rig.settings->set("alert.appCPU", true);
    rig.settings->set("refreshSeconds", std::int64_t{5});
    auto notifications = platform::LinuxNotifications::create(2s);
    ASSERT_TRUE(notifications);
    auto alertServices = rig.alertServices();
    alertServices.notifications = notifications.get();
    alertServices.post = queued;
    rig.alerts = std::make_unique<AlertCenter>(alertServices);
    rig.alerts->requestAuthorization();
    ASSERT_TRUE(pumpUntil([&] { return rig.alerts->authorization() == AlertCenter::Authorization::authorized; }, 5s));

    // The real engine measures real time; the dates the model sees are the virtual clock's.
    MonitorEngine engine(makeSystemEngineSources());
    auto history = HistoryStore::create(dir / "history.sqlite");
    auto termination = platform::makeAppTermination();
    auto services = rig.services();
    services.post = queued;
    services.sample = [&](SampleDetail detail, int top, bool threads, std::function<void(LiveSnapshot)> done) {
        engine.sample(detail, top, threads, [&rig, done = std::move(done)](LiveSnapshot snapshot) {
            snapshot.date = rig.clock.now();
            done(std::move(snapshot));
        });
    };
    services.record = [&](const LiveSnapshot& snapshot, std::optional<double> seconds) {
        history->record(snapshot, seconds);
    };
    services.apps = termination.get();
    services.ownAppId.clear();
    Monitor monitor(services);
    std::vector<std::string> quitAsked;
    rig.alerts->quitApp = [&, quit = rig.alerts->quitApp](const std::string& app) {
        quitAsked.push_back(app);
        quit(app);
    };
    monitor.start();
    monitor.viewAppeared(Monitor::window);

    int snapshots = 0;
    QObject::connect(&monitor, &Monitor::snapshotChanged, [&] { ++snapshots; });
    std::vector<double> shares; // the burner's CPU, turn by turn
    auto burnerShare = [&]() -> std::optional<double> {
        const LiveSnapshot* s = monitor.snapshot();
        if (!s) return std::nullopt;
        for (const AppUsage& a : s->apps)
            if (a.identity.id == entry.string()) return a.cpu;
        return std::nullopt;
    };
    auto working = [&] {
        for (const auto& [id, summary] : notified(*mock))
            if (summary == "Burner is working hard") return true;
        return false;
    };
    // Five seconds a turn, each turn a real sample over a quarter of a real second; the alert needs 300 s of
    // the burner above 80 % of a core.
    bool seen = false;
    for (int turn = 0; turn < 70 && !working(); ++turn) {
        const int before = snapshots;
        std::this_thread::sleep_for(250ms);
        rig.advance(5);
        ASSERT_TRUE(pumpUntil([&] { return snapshots > before; }, 10s)) << "turn " << turn << " brought no snapshot";
        if (auto share = burnerShare()) {
            seen = true;
            shares.push_back(*share);
        }
    }
    EXPECT_TRUE(seen) << "the burner never counted as an app";
    if (!pumpUntil(working, 5s) && std::any_of(shares.begin() + 1, shares.end(), [](double c) { return c < 0.8; })) {
        // The rule rightly waits for five unbroken minutes above 80 %: a machine this busy cannot show them.
        ::kill(pids[0], SIGKILL);
        ::kill(pids[1], SIGKILL);
        for (pid_t pid : pids)
            ::waitpid(pid, nullptr, 0);
        fs::remove_all(dir);
        GTEST_SKIP() << "the machine is too busy to keep the burner above 80 % of a core: "
                     << ::testing::PrintToString(shares);
    }
    ASSERT_TRUE(working()) << "no \"Burner is working hard\" notification; the burner's CPU: "
                           << ::testing::PrintToString(shares);

    // The notification's Quit ends the program.
    std::uint32_t id = 0;
    for (const auto& [n, summary] : notified(*mock))
        if (summary == "Burner is working hard") id = n;
    pumpUntil([&] { return false; }, 200ms); // the id reaches the centre
    mock->callMethod("EmitSignal")
        .onInterface("org.freedesktop.DBus.Mock")
        .withArguments(std::string("org.freedesktop.Notifications"), std::string("ActionInvoked"), std::string("us"),
                       std::vector<sdbus::Variant>{sdbus::Variant(id), sdbus::Variant(std::string("quit"))});
    EXPECT_TRUE(pumpUntil([&] { return !quitAsked.empty(); }, 5s)) << "the centre was not asked to quit";
    EXPECT_EQ(quitAsked, std::vector<std::string>{entry.string()});
    for (pid_t pid : pids) {
        // Gone: reaped here, or already reaped elsewhere and no longer there.
        const bool gone = pumpUntil(
            [&] {
                const pid_t done = ::waitpid(pid, nullptr, WNOHANG);
                return done == pid || (done < 0 && ::kill(pid, 0) != 0);
            },
            10s);
        EXPECT_TRUE(gone) << "a burner still runs";
        if (!gone) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }

    // An orderly stop writes what was recorded.
    monitor.viewDisappeared(Monitor::window);
    history->flush().wait();
    history.reset();
    EXPECT_GE(minuteRows(dir / "history.sqlite"), 1);
    fs::remove_all(dir);
}
