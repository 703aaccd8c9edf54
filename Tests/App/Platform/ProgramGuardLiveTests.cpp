// The real `tavrix` program against what goes wrong around it: a data folder it cannot write its lock into, a
// session bus that goes away and comes back, and the programs it starts (which must get no blocked exit
// signal). Also the notification backend across a bus restart, in this process. Skipped where Xvfb or
// dbus-daemon is missing.
#include "LiveProgram.hpp"
#include "Support/DBusMock.hpp"
#include "TavrixKit/Platform/Linux/LinuxNotifications.hpp"
#include "Waiting.hpp"
#include "XvfbServer.hpp"

#include <sdbus-c++/sdbus-c++.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tavrix::test::Child;
using tavrix::test::onPath;
using tavrix::test::readText;
using tavrix::test::waitUntil;

namespace {

/// The blocked-signal mask of a process, from /proc/PID/status.
std::optional<unsigned long long> blockedSignals(pid_t pid) {
    std::istringstream status(readText("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigBlk:", 0) == 0) return std::stoull(line.substr(7), nullptr, 16);
    return std::nullopt;
}

constexpr unsigned long long bit(int signal) {
    return 1ull << (signal - 1);
}
constexpr unsigned long long kExitSignals = bit(SIGTERM) | bit(SIGINT) | bit(SIGHUP);

/// A dbus-daemon on a fixed address in `folder`, which can be stopped and started again.
class PrivateBus {
public:
    explicit PrivateBus(fs::path folder) : socket_(std::move(folder) / "bus") {}
    std::string address() const { return "unix:path=" + socket_.string(); }
    bool start() {
        fs::remove(socket_);
        daemon_ = Child({"/usr/bin/dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + address()},
                        {"PATH=/usr/bin:/bin"});
        return waitUntil([&] { return fs::exists(socket_); }, 20s);
    }
    void stop() { daemon_.stop(); }
    /// How many connections `pid` has on the bus.
    std::size_t connectionsOf(pid_t pid) const { return peers().count(pid); }
    /// The process id of every connection on the bus; none when the bus does not answer within 5 s. A new
    /// connection waits for the bus's greeting without a limit of its own, so the question runs on a thread of
    /// its own, which is left to end by itself when the bus stays silent.
    std::multiset<pid_t> peers() const {
        auto answer = std::make_shared<std::promise<std::multiset<pid_t>>>();
        std::thread([answer, address = address()] { answer->set_value(peersAt(address)); }).detach();
        auto future = answer->get_future();
        if (future.wait_for(5s) != std::future_status::ready) return {};
        return future.get();
    }

private:
    static std::multiset<pid_t> peersAt(const std::string& address) {
        std::multiset<pid_t> out;
        try {
            auto connection = sdbus::createSessionBusConnectionWithAddress(address);
            auto bus = sdbus::createProxy(*connection, "org.freedesktop.DBus", "/org/freedesktop/DBus");
            std::vector<std::string> names;
            bus->callMethod("ListNames").onInterface("org.freedesktop.DBus").withTimeout(2s).storeResultsTo(names);
            for (const auto& name : names) {
                if (name.empty() || name[0] != ':') continue;
                std::uint32_t pid = 0;
                try {
                    bus->callMethod("GetConnectionUnixProcessID")
                        .onInterface("org.freedesktop.DBus")
                        .withTimeout(2s)
                        .withArguments(name)
                        .storeResultsTo(pid);
                    out.insert(static_cast<pid_t>(pid));
                } catch (const sdbus::Error&) {
                }
            }
        } catch (const std::exception&) {
        }
        return out;
    }

    fs::path socket_;
    Child daemon_;
};

class ProgramGuardLive : public ::testing::Test {
protected:
    void SetUp() override {
        if (!onPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
        if (!fs::exists("/usr/bin/dbus-daemon")) GTEST_SKIP() << "dbus-daemon is not installed";
        ASSERT_TRUE(fs::exists(TAVRIX_APP_BINARY)) << TAVRIX_APP_BINARY;
        ASSERT_TRUE(server_.ready()) << "Xvfb did not start";
        char folder[] = "/tmp/tavrix-guard-live-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        home_ = folder;
        for (const char* sub : {"config/Tavrix", "data", "runtime"})
            fs::create_directories(home_ / sub);
        ::chmod((home_ / "runtime").c_str(), 0700);
        std::ofstream(home_ / "config/Tavrix/settings.json")
            << R"({"onboardingDone": true, "openWindowAtLaunch": false})";
    }
    void TearDown() override {
        if (home_.empty()) return;
        std::error_code ignored;
        fs::permissions(home_ / "data/Tavrix", fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(home_, ignored);
    }

    /// The environment for the program; without `bus` it has no session bus address at all.
    std::vector<std::string> environment(const std::optional<std::string>& bus) const {
        std::vector<std::string> env;
        for (char** v = environ; *v; ++v) {
            const std::string var = *v;
            bool drop = false;
            for (const char* prefix :
                 {"DISPLAY=", "WAYLAND_DISPLAY=", "XDG_", "QT_", "HOME=", "DBUS_SESSION_BUS_ADDRESS="})
                drop = drop || var.rfind(prefix, 0) == 0;
            if (!drop) env.push_back(var);
        }
        for (const std::string& var :
             {"DISPLAY=" + server_.display(), "HOME=" + home_.string(),
              "XDG_CONFIG_HOME=" + (home_ / "config").string(), "XDG_DATA_HOME=" + (home_ / "data").string(),
              "XDG_RUNTIME_DIR=" + (home_ / "runtime").string(), std::string("QT_QPA_PLATFORM=xcb")})
            env.push_back(var);
        if (bus) env.push_back("DBUS_SESSION_BUS_ADDRESS=" + *bus);
        return env;
    }
    std::vector<std::string> withoutBus() const { return environment("unix:path=" + (home_ / "no-bus").string()); }

    /// Every process but `except` that carries this test's home in its environment: what the program started,
    /// directly or through a library, and what they started in turn.
    std::vector<pid_t> startedProcesses(pid_t except) const {
        const std::string mark = "HOME=" + home_.string();
        std::vector<pid_t> out;
        for (const auto& entry : fs::directory_iterator("/proc")) {
            const std::string name = entry.path().filename();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            const pid_t pid = std::stoi(name);
            if (pid == except) continue;
            const std::string env = readText(entry.path() / "environ");
            std::size_t at = 0;
            for (std::size_t end; (end = env.find('\0', at)) != std::string::npos; at = end + 1)
                if (env.compare(at, end - at, mark) == 0) out.push_back(pid);
        }
        return out;
    }

    tavrix::test::Xvfb server_{"1024x768x24"};
    fs::path home_;
};

} // namespace

TEST_F(ProgramGuardLive, aLockFolderThatCannotBeWrittenStillKeepsOneCopy) {
    struct Case {
        const char* name;
        bool blockedByAFile; ///< a file where the folder should be (what read-only is to a user who is root)
    } cases[] = {{"read-only folder", false}, {"a file in the folder's place", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = home_ / "data/Tavrix";
        fs::remove_all(home_ / "runtime/Tavrix");
        if (c.blockedByAFile) {
            std::ofstream(folder) << "not a folder";
        } else {
            fs::create_directories(folder);
            fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        }
        Child first({TAVRIX_APP_BINARY}, withoutBus());
        ASSERT_TRUE(
            waitUntil([&] { return fs::exists(home_ / "runtime/Tavrix/tavrix.sock") || !first.running(); }, 60s));
        ASSERT_TRUE(first.running()) << "the first copy did not run";

        Child second({TAVRIX_APP_BINARY}, withoutBus());
        EXPECT_EQ(second.wait(60s), std::optional<int>(0)) << "the second start did not hand over and end";
        EXPECT_TRUE(first.running());
        first.stop();
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(folder);
    }
}

TEST_F(ProgramGuardLive, noProgramItStartsInheritsABlockedExitSignal) {
    // Without a session bus address the desktop libraries start a bus of their own (dbus-launch and
    // dbus-daemon), which must still end on SIGTERM.
    std::vector<std::string> env = environment(std::nullopt);
    Child app({TAVRIX_APP_BINARY}, env);
    ASSERT_TRUE(waitUntil([&] { return fs::exists(home_ / "runtime/Tavrix/tavrix.sock") || !app.running(); }, 60s));
    ASSERT_TRUE(app.running());
    std::vector<pid_t> started;
    waitUntil(
        [&] {
            started = startedProcesses(app.pid());
            return !started.empty();
        },
        20s);
    if (started.empty()) GTEST_SKIP() << "the program started no other program here";
    for (pid_t pid : started) {
        const auto blocked = blockedSignals(pid);
        if (!blocked) continue; // ended meanwhile
        EXPECT_EQ(*blocked & kExitSignals, 0u) << readText("/proc/" + std::to_string(pid) + "/cmdline");
    }
    app.stop();
    // What is left is the test's own (a bus it started, or a copy of the program forked on the way to
    // starting one, which keeps the program's own handling of SIGTERM).
    for (pid_t pid : startedProcesses(app.pid()))
        ::kill(pid, SIGKILL);
}

TEST_F(ProgramGuardLive, theProgramOutlivesItsSessionBusAndComesBackToIt) {
    PrivateBus bus(home_);
    ASSERT_TRUE(bus.start());
    Child app({TAVRIX_APP_BINARY}, environment(bus.address()));
    // Up: the toolkit's connection, and those of the notifications and of the settings portal.
    ASSERT_TRUE(waitUntil([&] { return bus.connectionsOf(app.pid()) >= 3; }, 45s))
        << "the program did not take the bus";

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        bus.stop();
        EXPECT_FALSE(waitUntil([&] { return !app.running(); }, 2s)) << "the program ended with its bus";
        ASSERT_TRUE(bus.start());
        // The toolkit does not come back; the notifications and the portal do.
        EXPECT_TRUE(waitUntil([&] { return bus.connectionsOf(app.pid()) >= 2 || !app.running(); }, 45s) &&
                    app.running())
            << "the program did not come back to the bus";
    }
    EXPECT_TRUE(app.running());
    app.stop();
}

TEST(NotificationsAcrossABusRestart, theReasonWhileTheBusIsGoneAndNotificationsAgainWhenItIsBack) {
    if (!fs::exists("/usr/bin/dbus-daemon") || !fs::exists("/usr/bin/python3"))
        GTEST_SKIP() << "no dbus-daemon or python3";
    char folder[] = "/tmp/tavrix-bus-restart-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    PrivateBus bus{fs::path(folder)};
    ASSERT_TRUE(bus.start());
    const char* saved = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string before = saved ? saved : "";
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);

    auto server = [&] {
        auto mock = std::make_unique<tavrix::test::DBusMock>("--session", "notification_daemon");
        auto connection = sdbus::createSessionBusConnection();
        EXPECT_TRUE(tavrix::test::DBusMock::waitForName(*connection, "org.freedesktop.Notifications"));
        return mock;
    };
    auto send = [](tavrix::platform::Notifications& notifications) {
        auto answer = std::make_shared<std::promise<tavrix::platform::Notifications::Sent>>();
        notifications.notify({"Summary", "Body", false}, [answer](tavrix::platform::Notifications::Sent sent) {
            answer->set_value(std::move(sent));
        });
        auto future = answer->get_future();
        if (future.wait_for(10s) != std::future_status::ready)
            return tavrix::platform::Notifications::Sent{{}, "no answer"};
        return future.get();
    };
    {
        auto mock = server();
        auto notifications = tavrix::platform::LinuxNotifications::create(2s);
        ASSERT_TRUE(notifications);
        EXPECT_TRUE(send(*notifications).id.has_value());

        mock.reset();
        bus.stop();
        tavrix::platform::Notifications::Sent gone;
        EXPECT_TRUE(waitUntil(
            [&] {
                gone = send(*notifications);
                return gone.error.find("The session bus is gone") != std::string::npos;
            },
            20s))
            << gone.error;
        EXPECT_FALSE(gone.id.has_value());

        ASSERT_TRUE(bus.start());
        mock = server();
        tavrix::platform::Notifications::Sent back;
        EXPECT_TRUE(waitUntil(
            [&] {
                back = send(*notifications);
                return back.id.has_value();
            },
            60s))
            << back.error;
    }
    bus.stop();
    if (saved)
        ::setenv("DBUS_SESSION_BUS_ADDRESS", before.c_str(), 1);
    else
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    fs::remove_all(folder);
}
