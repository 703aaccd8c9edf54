// The real `tavrix` program in a Wayland session: a headless weston compositor of the test's own, the app on
// Qt's Wayland platform with a private bus. A second start brings the main window; Settings opens the way an
// assistive tool opens it (the "Settings" button's action over the accessibility bus, as a headless compositor
// has no keyboard or pointer); both render; SIGTERM ends the app with status 0. Weston is one of the test
// packages: where it is missing or does not start, the test fails.
#include "LiveProgram.hpp"
#include "Platform/WaylandSeat.hpp"
#include "Waiting.hpp"

#include <sdbus-c++/sdbus-c++.h>

#include <QImage>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tavrix::test::Child;
using tavrix::test::onPath;
using tavrix::test::readText;
using tavrix::test::waitUntil;

namespace {

/// A window the app saved (TAVRIX_SCREENSHOT_DIR) holds a drawn view: a sizeable image of more than a few
/// colours (text, symbols and fills), not a blank or transparent surface.
bool rendered(const fs::path& png) {
    const QImage image(QString::fromStdString(png.string()));
    if (image.isNull() || image.width() < 200 || image.height() < 200) return false;
    std::set<QRgb> colours;
    for (int y = 0; y < image.height() && colours.size() < 64; y += 3)
        for (int x = 0; x < image.width() && colours.size() < 64; x += 3)
            if (qAlpha(image.pixel(x, y)) > 0) colours.insert(image.pixel(x, y));
    return colours.size() >= 16;
}

/// The app's side of the accessibility bus, as an assistive tool sees it.
class Accessibility {
public:
    explicit Accessibility(const std::string& address)
        : connection_(sdbus::createSessionBusConnectionWithAddress(address)) {}

    /// Presses the first element named `name` that has an action, in the windows of the program `pid`. False
    /// while the program has no such element there (not yet started, window not yet shown).
    bool press(pid_t pid, const std::string& name) {
        for (const std::string& peer : namesOf(pid)) {
            try {
                if (pressIn(peer, name)) return true;
            } catch (const sdbus::Error&) {
                // not the accessibility connection of the program, or a window changing under the walk
            }
        }
        return false;
    }

private:
    using Reference = sdbus::Struct<std::string, sdbus::ObjectPath>;

    std::vector<std::string> namesOf(pid_t pid) {
        std::vector<std::string> out;
        try {
            auto bus = sdbus::createProxy(*connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus");
            std::vector<std::string> names;
            bus->callMethod("ListNames").onInterface("org.freedesktop.DBus").storeResultsTo(names);
            for (const auto& name : names) {
                if (name.empty() || name[0] != ':') continue;
                std::uint32_t owner = 0;
                try {
                    bus->callMethod("GetConnectionUnixProcessID")
                        .onInterface("org.freedesktop.DBus")
                        .withArguments(name)
                        .storeResultsTo(owner);
                } catch (const sdbus::Error&) {
                    continue;
                }
                if (static_cast<pid_t>(owner) == pid) out.push_back(name);
            }
        } catch (const sdbus::Error&) {
        }
        return out;
    }

    bool pressIn(const std::string& peer, const std::string& name) {
        std::deque<std::string> paths{"/org/a11y/atspi/accessible/root"};
        std::set<std::string> seen;
        while (!paths.empty() && seen.size() < 5000) {
            const std::string path = paths.front();
            paths.pop_front();
            if (!seen.insert(path).second) continue;
            auto node = sdbus::createProxy(*connection_, peer, path);
            std::string own;
            try {
                own = node->getProperty("Name").onInterface("org.a11y.atspi.Accessible").get<std::string>();
            } catch (const sdbus::Error&) {
                continue;
            }
            if (own == name) {
                bool done = false;
                try {
                    node->callMethod("DoAction")
                        .onInterface("org.a11y.atspi.Action")
                        .withArguments(0)
                        .storeResultsTo(done);
                } catch (const sdbus::Error&) {
                }
                if (done) return true;
            }
            std::vector<Reference> children;
            try {
                node->callMethod("GetChildren").onInterface("org.a11y.atspi.Accessible").storeResultsTo(children);
            } catch (const sdbus::Error&) {
                continue;
            }
            for (const auto& child : children)
                if (child.get<0>() == peer) paths.push_back(child.get<1>());
        }
        return false;
    }

    std::unique_ptr<sdbus::IConnection> connection_;
};

/// The session's accessibility bus service, as a desktop with accessibility on has it: it sends the app's
/// elements to the test's private bus.
class AccessibilityBusService {
public:
    explicit AccessibilityBusService(const std::string& address)
        : connection_(sdbus::createSessionBusConnectionWithAddress(address)) {
        connection_->requestName("org.a11y.Bus");
        object_ = sdbus::createObject(*connection_, "/org/a11y/bus");
        object_->registerMethod("GetAddress").onInterface("org.a11y.Bus").implementedAs([address] { return address; });
        object_->registerProperty("IsEnabled").onInterface("org.a11y.Status").withGetter([] { return true; });
        object_->registerProperty("ScreenReaderEnabled").onInterface("org.a11y.Status").withGetter([] {
            return false;
        });
        object_->finishRegistration();
        connection_->enterEventLoopAsync();
    }
    ~AccessibilityBusService() { connection_->leaveEventLoop(); }

private:
    std::unique_ptr<sdbus::IConnection> connection_;
    std::unique_ptr<sdbus::IObject> object_;
};

class WaylandLive : public ::testing::Test {
protected:
    void SetUp() override {
        // Not skipped: the compositor is one of the test packages, and this is the only test of a Wayland session.
        ASSERT_TRUE(onPath("weston")) << "weston is not installed (scripts/deps/qt.txt lists it)";
        ASSERT_TRUE(fs::exists("/usr/bin/dbus-daemon")) << "dbus-daemon is not installed";
        ASSERT_TRUE(fs::exists(TAVRIX_APP_BINARY)) << TAVRIX_APP_BINARY;
        char folder[] = "/tmp/tavrix-wayland-live-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        home_ = folder;
        for (const char* sub : {"config/Tavrix", "data", "runtime", "shots"})
            fs::create_directories(home_ / sub);
        ::chmod((home_ / "runtime").c_str(), 0700);
        std::ofstream(home_ / "config/Tavrix/settings.json")
            << R"({"onboardingDone": true, "openWindowAtLaunch": false})";

        bus_ = Child({"/usr/bin/dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + busAddress()},
                     environment());
        ASSERT_TRUE(waitUntil([&] { return fs::exists(home_ / "bus") || !bus_.running(); }, 30s) && bus_.running())
            << "the private bus did not start";
        accessibilityService_ = std::make_unique<AccessibilityBusService>(busAddress());

        // Headless: no screen, no input; the desktop shell all the same, as a session has.
        weston_ = Child({"weston", "--backend=headless-backend.so", "--socket=" + std::string(kSocket), "--no-config",
                         "--idle-time=0", "--width=1280", "--height=800", "--log=" + (home_ / "weston.log").string()},
                        environment());
        const bool up = waitUntil([&] { return fs::exists(home_ / "runtime" / kSocket) || !weston_.running(); }, 60s) &&
                        weston_.running();
        ASSERT_TRUE(up) << "weston did not start a headless session:\n" << readText(home_ / "weston.log");
    }

    void TearDown() override {
        app_.stop();
        accessibilityService_.reset();
        weston_.stop();
        bus_.stop();
        if (!home_.empty() && !HasFailure())
            fs::remove_all(home_);
        else if (!home_.empty())
            std::cerr << "kept for a look: " << home_ << "\n";
    }

    std::string busAddress() const { return "unix:path=" + (home_ / "bus").string(); }

    /// A Wayland session's environment and nothing of the X11 one around the test.
    std::vector<std::string> environment() const {
        std::vector<std::string> env;
        for (char** v = environ; *v; ++v) {
            const std::string var = *v;
            bool drop = false;
            for (const char* prefix : {"DISPLAY=", "WAYLAND_DISPLAY=", "XDG_", "QT_", "HOME=",
                                       "DBUS_SESSION_BUS_ADDRESS=", "AT_SPI_BUS_ADDRESS=", "TAVRIX_SCREENSHOT_DIR="})
                drop = drop || var.rfind(prefix, 0) == 0;
            if (!drop) env.push_back(var);
        }
        for (const std::string& var :
             {"HOME=" + home_.string(), "XDG_CONFIG_HOME=" + (home_ / "config").string(),
              "XDG_DATA_HOME=" + (home_ / "data").string(), "XDG_RUNTIME_DIR=" + (home_ / "runtime").string(),
              std::string("XDG_SESSION_TYPE=wayland"), std::string("WAYLAND_DISPLAY=") + kSocket,
              std::string("QT_QPA_PLATFORM=wayland"), "DBUS_SESSION_BUS_ADDRESS=" + busAddress(),
              // A headless compositor has no seat: the app finds that out itself, as a user's would.
              "TAVRIX_SCREENSHOT_DIR=" + (home_ / "shots").string()})
            env.push_back(var);
        return env;
    }

    static constexpr const char* kSocket = "tavrix-wayland-0";
    fs::path home_;
    Child bus_, weston_, app_;
    std::unique_ptr<AccessibilityBusService> accessibilityService_;
};

} // namespace

TEST_F(WaylandLive, theMainWindowAndSettingsOpenAndRenderAndTerminationExitsCleanly) {
    const fs::path shots = home_ / "shots";
    // The app asks the compositor for a seat before Qt starts: this one has none, and Qt's text input stays off.
    const std::string socket = tavrix::app::WaylandSeat::socketPath(kSocket, (home_ / "runtime").c_str());
    EXPECT_EQ(socket, (home_ / "runtime" / kSocket).string());
    EXPECT_EQ(tavrix::app::WaylandSeat::offered(socket, 10s), std::optional<bool>(false));
    EXPECT_EQ(tavrix::app::WaylandSeat::offered((home_ / "runtime/none").string(), 10s), std::nullopt);
    app_ = Child({TAVRIX_APP_BINARY}, environment());
    ASSERT_TRUE(waitUntil([&] { return fs::exists(home_ / "runtime/Tavrix/tavrix.sock") || !app_.running(); }, 60s));
    ASSERT_TRUE(app_.running()) << "the app did not start on Wayland";

    // A second start hands over to the first, which shows its main window.
    Child second({TAVRIX_APP_BINARY}, environment());
    EXPECT_EQ(second.wait(60s), std::optional<int>(0)) << "the second start did not hand over and end";
    // The app saves its open windows every 5 s.
    EXPECT_TRUE(waitUntil([&] { return rendered(shots / "main.png") || !app_.running(); }, 60s) && app_.running())
        << "no drawn main window";

    Accessibility accessibility(busAddress());
    EXPECT_TRUE(waitUntil([&] { return accessibility.press(app_.pid(), "Settings") || !app_.running(); }, 60s) &&
                app_.running())
        << "no Settings button to press in the main window";
    EXPECT_TRUE(waitUntil([&] { return rendered(shots / "settings.png") || !app_.running(); }, 60s) && app_.running())
        << "no drawn Settings window";

    app_.signal(SIGTERM);
    EXPECT_EQ(app_.wait(60s), std::optional<int>(0)) << "SIGTERM did not end the app with status 0";
    EXPECT_TRUE(weston_.running()) << "the compositor went down with the app";
}
