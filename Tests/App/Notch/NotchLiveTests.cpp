// The notch on a private X server (white root, no window manager). The real `tavrix` with a notch asked for
// through TAVRIX_NOTCH: the rest shape hangs at the top centre, the pointer resting on it (moved through XTest)
// opens the panel, and the desktop going from light to dark through a settings portal stand-in changes nothing
// inside. The test alert, sent by the real controller, panel and alert centre in a process of their own: a
// banner in the notch, or without a notch a notification to python3-dbusmock's notification server.
// Skipped where Xvfb, trayer or the portal's tools are missing.
// The fake sound server names a member `emit`: it comes before Qt defines that word.
#include "TavrixKit/Audio/AudioTestWorld.hpp"

#include "Alerts/AlertCenter.hpp"
#include "Audio/AppAudioRouter.hpp"
#include "Fixtures.hpp"
#include "LiveProgram.hpp"
#include "MonitorRig.hpp"
#include "Notch/NotchController.hpp"
#include "Notch/NotchPanel.hpp"
#include "Notch/NotchSettings.hpp"
#include "Platform/Screens.hpp"
#include "QmlHarness.hpp"
#include "QmlSetup.hpp"
#include "Support/DBusMock.hpp"
#include "Support/FakeAppearance.hpp"
#include "TavrixKit/Platform/Linux/LinuxNotifications.hpp"
#include "Theme.hpp"
#include "Waiting.hpp"
#include "XvfbServer.hpp"

#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace tavrix;
using namespace tavrix::app;
using tavrix::test::Child;
using tavrix::test::waitUntil;

namespace {

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 800;

/// `height` rows of the root window's pixels from row `top`, as an image.
QImage grabRoot(xcb_connection_t* connection, int height, int top = 0) {
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    auto* reply = xcb_get_image_reply(
        connection,
        xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, static_cast<std::int16_t>(top),
                      static_cast<std::uint16_t>(kScreenWidth), static_cast<std::uint16_t>(height), ~0u),
        nullptr);
    if (!reply) return {};
    QImage image(xcb_get_image_data(reply), kScreenWidth, height, kScreenWidth * 4, QImage::Format_RGB32);
    QImage copy = image.copy();
    std::free(reply);
    return copy;
}

bool white(QRgb pixel) {
    return (pixel & 0xFFFFFF) == 0xFFFFFF;
}

/// How many pixels of row `y` are not the white root.
int inkedWidth(const QImage& image, int y) {
    int n = 0;
    for (int x = 0; x < image.width(); ++x)
        n += white(image.pixel(x, y)) ? 0 : 1;
    return n;
}

/// From the first to the last pixel of row `y` that is not the white root (white buttons inside count).
int inkedSpan(const QImage& image, int y) {
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x) {
        if (white(image.pixel(x, y))) continue;
        if (first < 0) first = x;
        last = x;
    }
    return first < 0 ? 0 : last - first + 1;
}

/// How many rows from the top down to the last one that is inked in column `x`.
int inkedDepth(const QImage& image, int x) {
    int last = -1;
    for (int y = 0; y < image.height(); ++y)
        if (!white(image.pixel(x, y))) last = y;
    return last + 1;
}

/// Pixels of `image` darker than grey (a black icon on the white root).
int darkPixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qGray(image.pixel(x, y)) < 80 ? 1 : 0;
    return n;
}

/// The top `height` rows of the root once two grabs 300 ms apart agree (an animation has ended), or after 5 s.
QImage settled(xcb_connection_t* connection, int height) {
    QImage last = grabRoot(connection, height);
    for (int i = 0; i < 16; ++i) {
        std::this_thread::sleep_for(300ms);
        QImage now = grabRoot(connection, height);
        if (now == last) return now;
        last = std::move(now);
    }
    return last;
}

void movePointer(xcb_connection_t* connection, int x, int y) {
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    xcb_test_fake_input(connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, screen->root, static_cast<std::int16_t>(x),
                        static_cast<std::int16_t>(y), 0);
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr)); // a round trip
}

QString shots() {
    const QString folder = tavrix::test::screenshotFolder() + QStringLiteral("/notch");
    QDir().mkpath(folder);
    return folder;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

/// Writes `text` to `path` whole (through a file beside it), for a process that polls for it.
void writeFile(const fs::path& path, const std::string& text) {
    const fs::path part = path.string() + ".part";
    std::ofstream(part) << text;
    fs::rename(part, path);
}

/// A folder of its own for one test's programs (home, settings, bus), removed at the end.
struct Home {
    fs::path path;
    Home() {
        char folder[] = "/tmp/tavrix-notch-XXXXXX";
        if (::mkdtemp(folder)) path = folder;
        for (const char* sub : {"config/Tavrix", "data", "runtime"})
            fs::create_directories(path / sub);
        ::chmod((path / "runtime").c_str(), 0700);
        std::ofstream(path / "config/Tavrix/settings.json")
            << R"({"onboardingDone": true, "openWindowAtLaunch": false})";
    }
    ~Home() { fs::remove_all(path); }

    /// This process's environment for a program on `display`, with `extra` variables added.
    std::vector<std::string> environment(const std::string& display, const std::vector<std::string>& extra,
                                         bool keepBus = false) const {
        std::vector<std::string> env;
        for (char** v = environ; *v; ++v) {
            const std::string var = *v;
            bool drop = false;
            for (const char* prefix : {"DISPLAY=", "WAYLAND_DISPLAY=", "XDG_", "QT_", "HOME=", "TAVRIX_NOTCH="})
                drop = drop || var.rfind(prefix, 0) == 0;
            if (!keepBus) drop = drop || var.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) == 0;
            if (!drop) env.push_back(var);
        }
        for (const std::string& var :
             {"DISPLAY=" + display, "HOME=" + path.string(), "XDG_CONFIG_HOME=" + (path / "config").string(),
              "XDG_DATA_HOME=" + (path / "data").string(), "XDG_RUNTIME_DIR=" + (path / "runtime").string(),
              std::string("QT_QPA_PLATFORM=xcb")})
            env.push_back(var);
        if (!keepBus) env.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + (path / "bus").string());
        env.insert(env.end(), extra.begin(), extra.end());
        return env;
    }
};

/// A private session bus in `home` with a settings portal stand-in answering "light", told to turn "dark".
class Portal {
public:
    Portal(const Home& home, const std::string& display) : home_(home), display_(display) {
        bus_ = Child({"/usr/bin/dbus-daemon", "--session", "--nofork", "--nopidfile",
                      "--address=unix:path=" + (home.path / "bus").string()},
                     home.environment(display, {}));
        if (!waitUntil([&] { return fs::exists(home.path / "bus"); }, 5s)) return;
        test::writePortalTemplate(home.path / "portal.py", 2);
        portal_ = Child({"/usr/bin/python3", "-m", "dbusmock", "--template", (home.path / "portal.py").string()},
                        home.environment(display, {}));
        ready_ =
            waitUntil([&] { return python("bus.name_has_owner('org.freedesktop.portal.Desktop') or exit(1)"); }, 10s);
    }
    bool ready() const { return ready_; }

    /// The desktop turns dark: the portal says so as it does, with a SettingChanged signal.
    bool turnDark() const {
        return python("o = bus.get_object('org.freedesktop.portal.Desktop', '/org/freedesktop/portal/desktop'); "
                      "o.EmitSignal('org.freedesktop.portal.Settings', 'SettingChanged', 'ssv', "
                      "['org.freedesktop.appearance', 'color-scheme', dbus.UInt32(1, variant_level=1)], "
                      "dbus_interface='org.freedesktop.DBus.Mock')");
    }

private:
    /// Runs Python with `bus` connected to the private bus; true when it exits with 0.
    bool python(const std::string& code) const {
        Child run({"/usr/bin/python3", "-c", "import dbus; bus = dbus.SessionBus(); " + code},
                  home_.environment(display_, {}));
        const auto status = run.wait(5s);
        return status && *status == 0;
    }

    const Home& home_;
    std::string display_;
    Child bus_, portal_;
    bool ready_ = false;
};

/// The test alert's program: this test program again, on `display`, running the helper below.
struct AlertHelper {
    Home home;
    Child child;

    AlertHelper(const std::string& display, const std::vector<std::string>& extra, bool keepBus) {
        std::vector<std::string> vars{"TAVRIX_NOTCH_ALERT_HELPER=" + home.path.string(), "QT_SCALE_FACTOR=1"};
        vars.insert(vars.end(), extra.begin(), extra.end());
        child = Child({fs::read_symlink("/proc/self/exe").string(), "--gtest_filter=NotchLiveHelper.*"},
                      home.environment(display, vars, keepBus));
    }
    /// What `sendTest` answered, once it did.
    std::optional<std::string> answer() {
        const fs::path file = home.path / "answer";
        if (!waitUntil([&] { return fs::exists(file) || !child.running(); }, 20s) || !fs::exists(file))
            return std::nullopt;
        return readFile(file);
    }
    /// Asks for `step` ("dark") and waits for its acknowledgement.
    bool ask(const std::string& step) {
        writeFile(home.path / step, "");
        return waitUntil([&] { return fs::exists(home.path / (step + ".ok")) || !child.running(); }, 10s) &&
               fs::exists(home.path / (step + ".ok"));
    }
    std::optional<int> finish() {
        writeFile(home.path / "done", "");
        return child.wait(10s);
    }
};

bool hasLiveTools() {
    for (const char* tool : {"/usr/bin/Xvfb", "/usr/bin/trayer"})
        if (!fs::exists(tool)) return false;
    return true;
}

} // namespace

TEST(NotchLive, theRestShapeHangsAtTheTopCentreAndOpensUnderThePointerLightOrDark) {
    if (!hasLiveTools()) GTEST_SKIP() << "Xvfb or trayer is not installed";
    for (const char* tool : {"/usr/bin/dbus-daemon", "/usr/bin/python3"})
        if (!fs::exists(tool)) GTEST_SKIP() << tool << " is not installed";
    ASSERT_TRUE(fs::exists(TAVRIX_APP_BINARY)) << TAVRIX_APP_BINARY;
    tavrix::test::Xvfb server("1280x800x24", {"-wr"});
    ASSERT_TRUE(server.ready()) << "Xvfb did not start";
    Home home;
    Portal portal(home, server.display());
    ASSERT_TRUE(portal.ready()) << "the portal stand-in did not start";

    // A tray host at the bottom keeps the main window shut at launch and the top of the screen free; its
    // icons stay black on its light panel, whatever the desktop's scheme.
    const auto env = home.environment(server.display(), {"TAVRIX_NOTCH=200x32"});
    Child tray({"trayer", "--edge", "bottom", "--widthtype", "request", "--height", "24"}, env);
    std::this_thread::sleep_for(1500ms);
    Child app({TAVRIX_APP_BINARY}, env);
    ASSERT_TRUE(app.started());

    xcb_connection_t* x = xcb_connect(server.display().c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(x));
    auto trayInk = [&] { return darkPixels(grabRoot(x, 24, kScreenHeight - 24)); };

    for (const QString& scheme : {QStringLiteral("light"), QStringLiteral("dark")}) {
        SCOPED_TRACE(scheme.toStdString());
        if (scheme == QLatin1String("dark")) {
            ASSERT_TRUE(portal.turnDark());
            // The icons follow trayer's light panel, not the desktop: they stay black once the app has
            // taken the dark scheme.
            std::this_thread::sleep_for(2s);
            EXPECT_GT(trayInk(), 0) << "the icons left trayer's light panel for the dark scheme";
        } else {
            EXPECT_TRUE(waitUntil([&] { return trayInk() > 0; }, 20s)) << "no black icons in the tray";
        }

        // At rest: a black shape as wide as the notch and both wings, 32 high, at the top centre.
        QImage rest;
        EXPECT_TRUE(waitUntil(
            [&] {
                rest = grabRoot(x, 340);
                return inkedWidth(rest, 2) > 200;
            },
            20s))
            << "no notch at the top";
        // On a loaded machine the wings may still be taking their width: wait for the shape to hold still
        // at its full span, then look at it.
        waitUntil(
            [&] {
                rest = settled(x, 340);
                return std::abs(inkedSpan(rest, 2) - 380) <= 12;
            },
            30s);
        rest.save(shots() + QStringLiteral("/xvfb-rest-%1.png").arg(scheme));
        EXPECT_NEAR(inkedSpan(rest, 2), 380, 12);
        EXPECT_EQ(inkedWidth(rest, 40), 0); // nothing below the notch's height
        EXPECT_EQ(rest.pixel(kScreenWidth / 2, 2) & 0xFFFFFF, 0u);
        // Its bottom corners are round, with no compositor to help: the root shows where they are cut.
        EXPECT_LT(inkedSpan(rest, 31), inkedSpan(rest, 2) - 14);
        EXPECT_NEAR(inkedSpan(rest, 17), inkedSpan(rest, 2), 1);

        // The pointer resting on the notch opens the panel: 620 wide, 306 high, under the notch.
        movePointer(x, kScreenWidth / 2, 10);
        QImage open;
        EXPECT_TRUE(waitUntil(
            [&] {
                open = grabRoot(x, 340);
                return inkedWidth(open, 300) > 500;
            },
            5s))
            << "the panel did not open";
        open = settled(x, 340);
        open.save(shots() + QStringLiteral("/xvfb-open-%1.png").arg(scheme));
        EXPECT_NEAR(inkedSpan(open, 150), 620, 12);
        EXPECT_NEAR(inkedDepth(open, kScreenWidth / 2), 306, 12);
        EXPECT_EQ(inkedWidth(open, 320), 0);
        const int depth = inkedDepth(open, kScreenWidth / 2);
        EXPECT_LT(inkedSpan(open, depth - 1), 620 - 30); // round bottom corners
        EXPECT_NEAR(inkedSpan(open, depth - 31), inkedSpan(open, 150), 1);

        // Leaving closes it again.
        movePointer(x, 20, 700);
        EXPECT_TRUE(waitUntil([&] { return inkedWidth(grabRoot(x, 340), 150) == 0; }, 5s)) << "the panel did not close";
    }
    xcb_disconnect(x);
}

// Run by the alert tests in a process of their own, on their X server: the real alert centre, notch
// controller and panel (the screens as the app sees them), then the test alert. It reports the answer in
// the folder it is given, and acknowledges "dark" (the appearance turns dark) and "done" there.
TEST(NotchLiveHelper, sendsTheTestAlert) {
    const char* folder = std::getenv("TAVRIX_NOTCH_ALERT_HELPER");
    if (!folder) GTEST_SKIP() << "runs inside the NotchLive alert tests";
    const fs::path dir = folder;

    platform::FakeAppearance appearance;
    appearance.setColorScheme(platform::ColorScheme::light);
    Theme theme{&appearance};
    Theme::setShared(&theme);
    test::MonitorRig rig;
    auto notifications = platform::LinuxNotifications::create(2s);
    auto alertServices = rig.alertServices();
    if (notifications) alertServices.notifications = notifications.get();
    alertServices.post = [](std::function<void()> job) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(job), Qt::QueuedConnection);
    };
    NotchController* notch = nullptr;
    alertServices.notchShow = [&notch](const SystemAlert& alert) { return notch && notch->show(alert); };
    AlertCenter centre(alertServices);
    rig.build();
    rig.monitor->apply(test::fixtureSnapshot());

    QQmlEngine engine;
    prepareEngine(engine);
    auto screens = makeSystemScreens();
    NotchPanel panel(engine);
    NotchSettings settings(*rig.settings);
    NotchController controller(*screens, panel, rig.scheduler, *rig.settings);
    notch = &controller;
    panel.attach(controller.model(), {{"monitor", QVariant::fromValue(rig.monitor.get())},
                                      {"notch", QVariant::fromValue(controller.modelObject())},
                                      {"actions", QVariant::fromValue(static_cast<QObject*>(&controller))},
                                      {"settings", QVariant::fromValue(static_cast<QObject*>(&settings))}});
    controller.start(NotchServices{}, {}, {});
    centre.requestAuthorization();
    test::pumpUntil([&] { return centre.authorization() != AlertCenter::Authorization::notDetermined; }, 3s);
    test::pump(300);

    writeFile(dir / "answer", centre.sendTest().toStdString());
    bool dark = false;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!fs::exists(dir / "done") && std::chrono::steady_clock::now() < deadline) {
        test::pumpUntil([&] { return fs::exists(dir / "done") || (!dark && fs::exists(dir / "dark")); }, 1s);
        if (!dark && fs::exists(dir / "dark")) {
            dark = true;
            appearance.setColorScheme(platform::ColorScheme::dark);
            test::pump(400);
            writeFile(dir / "dark.ok", "");
        }
    }
    Theme::setShared(nullptr);
}

TEST(NotchLive, theTestAlertIsABannerInTheNotchLightOrDark) {
    if (!fs::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    tavrix::test::Xvfb server("1280x800x24", {"-wr"});
    ASSERT_TRUE(server.ready()) << "Xvfb did not start";
    AlertHelper helper(server.display(), {"TAVRIX_NOTCH=200x32"}, false);
    ASSERT_TRUE(helper.child.started());
    EXPECT_EQ(helper.answer(), std::optional<std::string>("Shown in the notch"));

    xcb_connection_t* x = xcb_connect(server.display().c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(x));
    QImage banners[2];
    for (int dark : {0, 1}) {
        if (dark) ASSERT_TRUE(helper.ask("dark"));
        // A black banner of 480 × 96 at the top centre, once it has grown.
        QImage& shot = banners[dark];
        EXPECT_TRUE(waitUntil(
            [&] {
                shot = grabRoot(x, 200);
                return inkedSpan(shot, 60) >= 470 && inkedDepth(shot, kScreenWidth / 2) >= 90;
            },
            5s))
            << "no banner";
        shot = settled(x, 200);
        shot.save(shots() + QStringLiteral("/xvfb-banner-%1.png").arg(dark ? "dark" : "light"));
        EXPECT_NEAR(inkedSpan(shot, 60), 480, 4);
        EXPECT_NEAR(inkedDepth(shot, kScreenWidth / 2), 96, 4);
        EXPECT_EQ(inkedWidth(shot, 110), 0);
        // Round bottom corners, cut out of the window's shape.
        const int depth = inkedDepth(shot, kScreenWidth / 2);
        EXPECT_LT(inkedSpan(shot, depth - 1), 480 - 26);
        EXPECT_NEAR(inkedSpan(shot, depth - 27), inkedSpan(shot, 60), 1);
    }
    // Inside, the banner draws the same in either appearance.
    const QRect inside(kScreenWidth / 2 - 240, 0, 480, 96);
    EXPECT_TRUE(banners[0].copy(inside) == banners[1].copy(inside)) << "the banner differs between light and dark";
    xcb_disconnect(x);
    EXPECT_EQ(helper.finish(), std::optional<int>(0));
}

TEST(NotchLive, withoutANotchNothingIsMappedAndTheTestAlertIsANotification) {
    if (!std::getenv("TAVRIX_TEST_SERVICES")) GTEST_SKIP() << "needs the test servers (scripts/test)";
    if (!fs::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    tavrix::test::Xvfb server("1280x800x24", {"-wr"});
    ASSERT_TRUE(server.ready()) << "Xvfb did not start";
    auto connection = sdbus::createSessionBusConnection();
    test::DBusMock daemon("--session", "notification_daemon", R"({"capabilities": "body actions"})");
    ASSERT_TRUE(test::DBusMock::waitForName(*connection, "org.freedesktop.Notifications"));
    auto mock = sdbus::createProxy(*connection, "org.freedesktop.Notifications", "/org/freedesktop/Notifications");

    AlertHelper helper(server.display(), {}, true);
    ASSERT_TRUE(helper.child.started());
    EXPECT_EQ(helper.answer(), std::optional<std::string>("Sent. If you don't see it, check Do Not Disturb."));
    auto summaries = [&] {
        std::vector<sdbus::Struct<std::uint64_t, std::string, std::vector<sdbus::Variant>>> raw;
        mock->callMethod("GetCalls").onInterface("org.freedesktop.DBus.Mock").storeResultsTo(raw);
        std::vector<std::string> out;
        for (auto& c : raw)
            if (c.get<1>() == "Notify") out.push_back(c.get<2>().at(3).get<std::string>());
        return out;
    };
    EXPECT_TRUE(waitUntil([&] { return summaries() == std::vector<std::string>{"Alerts are on"}; }, 5s));

    xcb_connection_t* x = xcb_connect(server.display().c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(x));
    auto nothingAtTheTop = [&](const QString& shot) {
        const QImage top = grabRoot(x, 340);
        top.save(shots() + QStringLiteral("/%1.png").arg(shot));
        for (int y : {2, 60, 300}) {
            EXPECT_EQ(inkedWidth(top, y), 0) << shot.toStdString() << ", row " << y;
        }
    };
    nothingAtTheTop(QStringLiteral("xvfb-none-alert-light"));
    EXPECT_EQ(helper.finish(), std::optional<int>(0));

    // The real program: once its icons are in the tray at the bottom, nothing of it is at the top.
    if (fs::exists("/usr/bin/trayer") && fs::exists(TAVRIX_APP_BINARY)) {
        Home home;
        const auto env = home.environment(server.display(), {});
        Child tray({"trayer", "--edge", "bottom", "--widthtype", "request", "--height", "24"}, env);
        std::this_thread::sleep_for(1500ms);
        Child app({TAVRIX_APP_BINARY}, env);
        EXPECT_TRUE(waitUntil([&] { return darkPixels(grabRoot(x, 24, kScreenHeight - 24)) > 0; }, 20s))
            << "no icons in the tray";
        std::this_thread::sleep_for(500ms);
        nothingAtTheTop(QStringLiteral("xvfb-none-light"));
    }
    xcb_disconnect(x);
}

namespace {

/// Clicks at `at` on the root window through XTest, as a user would: the pointer comes, and once `ready`
/// (the window there takes the pointer) the button goes down and up.
void clickAt(
    xcb_connection_t* connection, QPoint at, const std::function<bool()>& ready = [] { return true; }) {
    movePointer(connection, at.x(), at.y());
    test::pumpUntil(ready, 20s); // a loaded machine takes its time to let the panel see the pointer
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    for (std::uint8_t type : {std::uint8_t(XCB_BUTTON_PRESS), std::uint8_t(XCB_BUTTON_RELEASE)})
        xcb_test_fake_input(connection, type, 1, XCB_CURRENT_TIME, screen->root, 0, 0, 0);
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

void collect(QQuickItem* root, const QString& name, QList<QQuickItem*>& out) {
    if (!root || !root->isVisible()) return;
    if (root->objectName() == name) out.append(root);
    for (QQuickItem* child : root->childItems())
        collect(child, name, out);
}

QRect globalRect(QQuickItem* item) {
    return QRectF(item->mapToGlobal(QPointF(0, 0)), item->size()).toAlignedRect();
}

/// The output menu on screen, if one is.
QQuickWindow* openMenu() {
    for (QWindow* w : QGuiApplication::topLevelWindows())
        if (w->isVisible() && w->objectName() == QLatin1String("notchOutputMenu"))
            return qobject_cast<QQuickWindow*>(w);
    return nullptr;
}

} // namespace

// Run by the sound menu test in a process of its own, on its X server: the real notch panel and controller
// with three apps and four outputs on a stand-in sound server. It opens the notch and every menu and clicks
// every entry through XTest, so an entry the panel's shape cuts off cannot be chosen; it writes what went
// wrong (nothing, when all is well) to "report" in the folder it is given.
TEST(NotchLiveMenuHelper, choosesEveryOutputOfEveryMenu) {
    const char* folder = std::getenv("TAVRIX_NOTCH_MENU_HELPER");
    if (!folder) GTEST_SKIP() << "runs inside the NotchLive sound menu test";
    const fs::path dir = folder;
    QStringList problems;

    platform::FakeAppearance appearance;
    appearance.setColorScheme(platform::ColorScheme::light);
    Theme theme{&appearance};
    Theme::setShared(&theme);
    test::MonitorRig rig;
    rig.build();
    test::AudioTestWorld world;
    world.audio.outputs.push_back(test::FakeAudioSystem::device(3, "HDMI Display", "hdmi"));
    world.audio.outputs.push_back(test::FakeAudioSystem::device(4, "USB Headset", "usb"));
    world.addApp(100, "Player", 1, 50, true);
    world.addApp(101, "Browser", 2, 51, true);
    world.addApp(102, "Caller", 3, 52, false);
    {
        LiveSnapshot s = test::fixtureSnapshot();
        for (const auto& device : world.audio.outputs)
            s.sound->outputs.push_back({device.info.id, device.info.name.value_or(""), device.info.uid.value_or("")});
        s.sound->output = s.sound->outputs.front();
        rig.monitor->apply(std::move(s));
    }
    test::VirtualScheduler audioScheduler;
    auto store = makeMemorySettingsStore();
    AudioRouter::Environment audioEnv{world.audio, audioScheduler, *store};
    audioEnv.post = [](std::function<void()> job) { job(); };
    audioEnv.permission = [] { return AudioRouter::Status::granted; };
    audioEnv.lookup = world.lookup();
    AppAudioRouter router(std::move(audioEnv));
    router.pageAppeared();

    QQmlEngine engine;
    prepareEngine(engine);
    auto screens = makeSystemScreens();
    NotchPanel panel(engine);
    NotchSettings settings(*rig.settings);
    NotchController controller(*screens, panel, rig.scheduler, *rig.settings);
    panel.attach(controller.model(), {{"monitor", QVariant::fromValue(rig.monitor.get())},
                                      {"router", QVariant::fromValue(static_cast<QObject*>(&router))},
                                      {"notch", QVariant::fromValue(controller.modelObject())},
                                      {"actions", QVariant::fromValue(static_cast<QObject*>(&controller))},
                                      {"settings", QVariant::fromValue(static_cast<QObject*>(&settings))}});
    controller.start(NotchServices{}, {}, {});
    const auto isOpen = [&] { return controller.model().mode().kind == NotchModel::Mode::open; };

    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    const QRectF notch = controller.notchRect();
    // The pointer resting on the notch opens it (the controller's waits run on the rig's clock).
    movePointer(x, static_cast<int>(notch.center().x()), 10);
    test::pumpUntil(
        [&] {
            rig.advance(0.1);
            return isOpen();
        },
        20s);
    test::pump(900); // grown, and the content faded in
    if (!isOpen()) problems << "the notch did not open";

    QList<QQuickItem*> buttons;
    if (panel.window()) collect(panel.window()->contentItem(), QStringLiteral("notchAppOutput"), buttons);
    if (buttons.size() != 3) problems << QStringLiteral("%1 app output menus, not 3").arg(buttons.size());
    const QStringList entries{QStringLiteral("Same as the computer"), QStringLiteral("Speakers"),
                              QStringLiteral("Headphones"), QStringLiteral("HDMI Display"),
                              QStringLiteral("USB Headset")};
    const QStringList uids{QString(), QStringLiteral("speakers"), QStringLiteral("headphones"), QStringLiteral("hdmi"),
                           QStringLiteral("usb")};
    const QRect screen(0, 0, kScreenWidth, kScreenHeight);
    for (int row = 0; row < buttons.size(); ++row) {
        QString app;
        for (QQuickItem* i = buttons[row]; i && app.isEmpty(); i = i->parentItem())
            if (i->objectName().startsWith(QLatin1String("notchSoundApp:"))) app = i->objectName().mid(14);
        // The last entry first, so that every choice changes the app's output.
        for (int entry = static_cast<int>(entries.size()) - 1; entry >= 0; --entry) {
            const QString where = QStringLiteral("row %1, %2: ").arg(row).arg(entries[entry]);
            // The panel takes the pointer again once it has seen it come back over its shape.
            clickAt(x, globalRect(buttons[row]).center(), [&] { return !panel.ignoresMouse(); });
            QQuickWindow* menu = nullptr;
            test::pumpUntil([&] { return (menu = openMenu()) != nullptr; }, 20s);
            if (!menu) {
                problems << where + "no menu";
                continue;
            }
            // Mapped and drawn before it is clicked, as a user would see it first.
            test::pumpUntil([&] { return menu->isExposed(); }, 20s);
            test::pump(150);
            if (!screen.contains(menu->geometry())) problems << where + "the menu runs off the screen";
            QList<QQuickItem*> choice;
            collect(menu->contentItem(), QStringLiteral("choice:") + entries[entry], choice);
            if (choice.size() != 1) {
                problems << where + "not in the menu";
                menu->hide();
                continue;
            }
            if (!menu->geometry().contains(globalRect(choice[0]))) problems << where + "outside its window";
            if (row == buttons.size() - 1 && entry == 0) {
                // With the menu open the panel stays open, wherever the pointer goes.
                movePointer(x, 20, kScreenHeight - 100);
                test::pump(200);
                rig.advance(1.0);
                test::pump(100);
                if (!isOpen()) problems << "the panel closed under its open menu";
                for (bool dark : {false, true}) {
                    appearance.setColorScheme(dark ? platform::ColorScheme::dark : platform::ColorScheme::light);
                    test::pump(400);
                    grabRoot(x, kScreenHeight / 2)
                        .save(shots() + QStringLiteral("/xvfb-sound-menu-%1.png").arg(dark ? "dark" : "light"));
                }
            }
            clickAt(x, globalRect(choice[0]).center());
            test::pumpUntil(
                [&] { return router.setting(app).value(QStringLiteral("outputUID")).toString() == uids[entry]; }, 20s);
            const QString chosen = router.setting(app).value(QStringLiteral("outputUID")).toString();
            if (chosen != uids[entry]) problems << where + "not chosen (" + chosen + ")";
            if (openMenu()) problems << where + "the menu stayed open";
        }
    }
    // The menu gone and the pointer away, the panel closes.
    movePointer(x, 20, kScreenHeight - 100);
    test::pump(200);
    rig.advance(1.0);
    test::pump(100);
    if (isOpen()) problems << "the panel stayed open without a menu";

    xcb_disconnect(x);
    writeFile(dir / "report", problems.join('\n').toStdString());
    Theme::setShared(nullptr);
}

namespace {

/// Runs this program's `suite` helper in a process of its own on a private X server, its folder named by
/// `folderVariable` and `extra` variables added; the helper must end within `limit` and report nothing wrong.
void expectACleanReport(const std::string& suite, const std::string& folderVariable, std::vector<std::string> extra,
                        std::chrono::seconds limit) {
    if (!fs::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    tavrix::test::Xvfb server("1280x800x24", {"-wr"});
    ASSERT_TRUE(server.ready()) << "Xvfb did not start";
    Home home;
    extra.push_back(folderVariable + "=" + home.path.string());
    Child helper({fs::read_symlink("/proc/self/exe").string(), "--gtest_filter=" + suite + ".*"},
                 home.environment(server.display(), extra));
    ASSERT_TRUE(helper.started());
    EXPECT_EQ(helper.wait(limit), std::optional<int>(0));
    ASSERT_TRUE(fs::exists(home.path / "report")) << "the helper wrote no report";
    EXPECT_EQ(readFile(home.path / "report"), "");
}

} // namespace

TEST(NotchLive, everyOutputOfEverySoundMenuCanBeChosen) {
    expectACleanReport("NotchLiveMenuHelper", "TAVRIX_NOTCH_MENU_HELPER", {"TAVRIX_NOTCH=200x32", "QT_SCALE_FACTOR=1"},
                       240s);
}

// Run by the test below in a process of its own, on its X server: the panel's pointer watch alone. It writes
// what went wrong, if anything, to the report in the folder it is given.
TEST(NotchLiveRestHelper, restsAndWakesOnTheFirstMotion) {
    const char* folder = std::getenv("TAVRIX_NOTCH_REST_HELPER");
    if (!folder) GTEST_SKIP() << "runs inside NotchLive.aPanelAtRestWakesOnThePointersFirstMotion";
    QStringList problems;
    QQmlEngine engine;
    NotchPanel panel(engine);
    int moves = 0;
    panel.watchPointer([&moves] { ++moves; });
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);

    movePointer(x, 100, 700);
    if (!test::pumpUntil([&] { return moves > 0; }, 10s)) problems << "a moving pointer was not seen";
    if (!test::pumpUntil([&] { return panel.resting(); }, 10s))
        problems << "a still pointer did not let the panel rest";
    // At rest the panel looks every 2 s; the motion itself must wake it well before that.
    for (int round = 0; round < 3 && panel.resting(); ++round) {
        const int before = moves;
        const auto start = std::chrono::steady_clock::now();
        movePointer(x, 300 + 100 * round, 600);
        test::pumpUntil([&] { return moves > before; }, 10s);
        const auto waited = std::chrono::steady_clock::now() - start;
        if (moves == before)
            problems << QStringLiteral("round %1: the motion was not seen").arg(round);
        else if (waited > 1500ms)
            problems << QStringLiteral("round %1: the motion was seen only by the slow look").arg(round);
        if (!test::pumpUntil([&] { return panel.resting(); }, 10s)) problems << "the panel did not rest again";
    }
    // At rest the panel answers where the pointer is from its last look.
    if (panel.resting() && panel.pointer() != QCursor::pos())
        problems << QStringLiteral("at rest the panel put the pointer at %1,%2, not %3,%4")
                        .arg(panel.pointer().x())
                        .arg(panel.pointer().y())
                        .arg(QCursor::pos().x())
                        .arg(QCursor::pos().y());
    // A warp makes no motion: asked at once, the panel still finds it, and the slow look wakes the watch.
    const QPointF last = panel.pointer();
    const int before = moves;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    xcb_warp_pointer(x, XCB_NONE, screen->root, 0, 0, 0, 0, 640, 10);
    std::free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));
    if (const QPointF at = panel.pointer(); at == last || at != QPointF(QCursor::pos()))
        problems << QStringLiteral("a warped pointer was put at %1,%2").arg(at.x()).arg(at.y());
    if (!test::pumpUntil([&] { return moves > before; }, 10s)) problems << "a warped pointer was never seen";
    panel.stopWatchingPointer();
    if (panel.resting() || panel.watchingPointer()) problems << "the watch did not end";

    xcb_disconnect(x);
    writeFile(fs::path(folder) / "report", problems.join('\n').toStdString());
}

TEST(NotchLive, aPanelAtRestWakesOnThePointersFirstMotion) {
    expectACleanReport("NotchLiveRestHelper", "TAVRIX_NOTCH_REST_HELPER", {}, 120s);
}
