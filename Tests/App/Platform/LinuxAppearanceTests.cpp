/*
 * Checks how LinuxAppearance reads the desktop's colour scheme and animation setting from the
 * settings portal over D-Bus, and how it follows their changes. PrivateSessionBus starts a bus
 * daemon and points the process at it, and MockPortal then takes the portal's name on that bus. A
 * test therefore needs the bus first, then the portal, then its scripted Read answer, and only
 * then LinuxAppearance::create. Tests that use the private bus are skipped unless
 * TAVRIX_TEST_SERVICES is set.
 */
#include "TavrixKit/Platform/Linux/LinuxAppearance.hpp"

#include <QProcess>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <sdbus-c++/sdbus-c++.h>
#include <thread>

using namespace tavrix::platform;
using namespace std::chrono_literals;

// A value outside the known ones, such as 7, counts as no preference, and a null appearance
// answers false to both questions.
TEST(LinuxAppearance, portalValues) {
    EXPECT_EQ(colorSchemeFromPortal(0), ColorScheme::noPreference);
    EXPECT_EQ(colorSchemeFromPortal(1), ColorScheme::dark);
    EXPECT_EQ(colorSchemeFromPortal(2), ColorScheme::light);
    EXPECT_EQ(colorSchemeFromPortal(7), ColorScheme::noPreference);
    EXPECT_FALSE(prefersDark(nullptr));
    EXPECT_FALSE(prefersReducedMotion(nullptr));
}

namespace {

/// A session bus of the test's own, so that tests running side by side do not meet; the process talks to
/// it while this lives.
class PrivateSessionBus {
public:
    // Starts the daemon, reads the address it prints and puts that in the environment. On failure
    // it returns early with running_ still false and the environment untouched, so tests assert
    // running() first.
    PrivateSessionBus() {
        const char* saved = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (saved) previous_ = saved;
        // --nofork keeps the daemon as the very process this QProcess holds, so the destructor's
        // kill reaches it.
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                       QStringLiteral("--address=unix:tmpdir=/tmp"), QStringLiteral("--print-address=1")});
        if (!daemon_.waitForStarted(5000)) return;
        // Waits for a whole line but also stops when the daemon exits; the address is then empty
        // and the bus counts as not running.
        while (daemon_.state() == QProcess::Running && !daemon_.canReadLine())
            daemon_.waitForReadyRead(100);
        QByteArray address = daemon_.readLine().trimmed();
        if (address.isEmpty()) return;
        setenv("DBUS_SESSION_BUS_ADDRESS", address.constData(), 1);
        running_ = true;
    }
    // Puts the old address back, or removes the variable if there was none, before the daemon is
    // ended.
    ~PrivateSessionBus() {
        if (previous_)
            setenv("DBUS_SESSION_BUS_ADDRESS", previous_->c_str(), 1);
        else
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
        daemon_.kill();
        daemon_.waitForFinished(5000);
    }
    bool running() const { return running_; }

private:
    QProcess daemon_;
    std::optional<std::string> previous_;
    bool running_ = false;
};

/// A mock settings portal on the session bus (python3-dbusmock).
class MockPortal {
public:
    // Needs the private bus in place already: the Python child inherits its address from the
    // environment, and the connection below reads it there too. True means that the portal's name
    // is owned and mock_ can be used.
    bool start() {
        process_.start(QStringLiteral("/usr/bin/python3"),
                       {QStringLiteral("-m"), QStringLiteral("dbusmock"),
                        QString::fromLatin1(LinuxAppearance::kPortalName.data()),
                        QString::fromLatin1(LinuxAppearance::kPortalPath.data()),
                        QString::fromLatin1(LinuxAppearance::kSettingsInterface.data())});
        if (!process_.waitForStarted(5000)) return false;
        connection_ = sdbus::createSessionBusConnection();
        auto bus = sdbus::createProxy(*connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus");
        // A started process has not necessarily claimed its name yet, so the bus is asked up to
        // 100 times, 50 ms apart, about five seconds in all.
        for (int i = 0; i < 100; ++i) {
            bool owned = false;
            bus->callMethod("NameHasOwner")
                .onInterface("org.freedesktop.DBus")
                .withArguments(std::string(LinuxAppearance::kPortalName))
                .storeResultsTo(owned);
            if (owned) {
                mock_ = sdbus::createProxy(*connection_, std::string(LinuxAppearance::kPortalName),
                                           std::string(LinuxAppearance::kPortalPath));
                return true;
            }
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    ~MockPortal() {
        mock_.reset();
        process_.kill();
        process_.waitForFinished(5000);
    }

    // The code is Python that the mock runs on each Read call: it finds the call's arguments in
    // args and leaves its answer in ret. "ss" and "v" are the D-Bus types in and out: two strings,
    // one variant. Call only after start() returned true.
    void addRead(const std::string& code) {
        mock_->callMethod("AddMethod")
            .onInterface("org.freedesktop.DBus.Mock")
            .withArguments(std::string(LinuxAppearance::kSettingsInterface), std::string("Read"), std::string("ss"),
                           std::string("v"), code);
    }

    // Sends SettingChanged from the mock, with one entry in args for each type in "ssv".
    void emitChange(const std::string& space, const std::string& key, sdbus::Variant value) {
        std::vector<sdbus::Variant> args{sdbus::Variant(space), sdbus::Variant(key), std::move(value)};
        mock_->callMethod("EmitSignal")
            .onInterface("org.freedesktop.DBus.Mock")
            .withArguments(std::string(LinuxAppearance::kSettingsInterface), std::string("SettingChanged"),
                           std::string("ssv"), args);
    }

private:
    QProcess process_;
    // Declared before mock_, so it outlives the proxy that was created on it.
    std::unique_ptr<sdbus::IConnection> connection_;
    std::unique_ptr<sdbus::IProxy> mock_;
};

bool servicesRunning() {
    return std::getenv("TAVRIX_TEST_SERVICES") != nullptr;
}

// Polls for about two seconds, 100 times 20 ms, and looks once more after the last sleep.
template <class Predicate> bool waitFor(Predicate predicate) {
    for (int i = 0; i < 100; ++i) {
        if (predicate()) return true;
        std::this_thread::sleep_for(20ms);
    }
    return predicate();
}

} // namespace

// A bus without a portal still gives an object, but both of its settings are nullopt, which is
// different from a "no".
TEST(LinuxAppearance, withoutAPortalNothingIsAnswered) {
    if (!servicesRunning()) GTEST_SKIP() << "needs the test servers (scripts/test)";
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.running());
    auto appearance = LinuxAppearance::create();
    ASSERT_TRUE(appearance);
    EXPECT_EQ(appearance->colorScheme(), std::nullopt);
    EXPECT_EQ(appearance->animationsEnabled(), std::nullopt);
}

TEST(LinuxAppearance, withoutASessionBusThereIsNoAppearance) {
    const char* saved = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // Copied before setenv, which may invalidate the pointer from getenv.
    std::string previous = saved ? saved : "";
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tavrix-bus", 1);
    auto appearance = LinuxAppearance::create();
    if (saved)
        setenv("DBUS_SESSION_BUS_ADDRESS", previous.c_str(), 1);
    else
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    EXPECT_FALSE(appearance);
}

TEST(LinuxAppearance, readsTheSettingsAndFollowsTheirChanges) {
    if (!servicesRunning()) GTEST_SKIP() << "needs the test servers (scripts/test)";
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.running());
    MockPortal portal;
    ASSERT_TRUE(portal.start());
    // Older portals wrap the value in a second variant; both shapes are read.
    portal.addRead("ret = {'org.freedesktop.appearance': dbus.UInt32(1, variant_level=1),"
                   " 'org.gnome.desktop.interface': dbus.Boolean(False)}[args[0]]");
    // Created after addRead, because the values expected right below come from that scripted
    // answer.
    auto appearance = LinuxAppearance::create();
    ASSERT_TRUE(appearance);
    EXPECT_EQ(appearance->colorScheme(), ColorScheme::dark);
    EXPECT_EQ(appearance->animationsEnabled(), false);
    EXPECT_TRUE(prefersDark(appearance.get()));
    EXPECT_TRUE(prefersReducedMotion(appearance.get()));

    // Atomic because the test thread only sleeps and polls while signals come in, so the observer
    // may run on another thread.
    std::atomic<int> calls{0};
    appearance->setObserver([&] { ++calls; });
    portal.emitChange("org.freedesktop.appearance", "color-scheme", sdbus::Variant(std::uint32_t(2)));
    EXPECT_TRUE(waitFor([&] { return appearance->colorScheme() == ColorScheme::light; }));
    // Waited for on its own, as the new value may be visible before the observer has been called.
    EXPECT_TRUE(waitFor([&] { return calls == 1; }));
    portal.emitChange("org.gnome.desktop.interface", "enable-animations", sdbus::Variant(true));
    EXPECT_TRUE(waitFor([&] { return appearance->animationsEnabled() == true; }));
    // Other settings and values of the wrong type change nothing.
    portal.emitChange("org.gnome.desktop.interface", "font-name", sdbus::Variant(std::string("Sans 11")));
    // A string where a number is expected: the scheme has to stay light.
    portal.emitChange("org.freedesktop.appearance", "color-scheme", sdbus::Variant(std::string("dark")));
    // That nothing happens cannot be polled for, so both signals get a fixed time to arrive.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(appearance->colorScheme(), ColorScheme::light);
    EXPECT_EQ(calls, 2);

    // Without an observer the value still follows the portal, while the count stays at 2.
    appearance->setObserver({});
    portal.emitChange("org.freedesktop.appearance", "color-scheme", sdbus::Variant(std::uint32_t(1)));
    EXPECT_TRUE(waitFor([&] { return appearance->colorScheme() == ColorScheme::dark; }));
    EXPECT_EQ(calls, 2);
}

// The answer takes 3 s and create may wait 300 ms, so the 2 s bound tells giving up from waiting
// it out while leaving room for a slow machine. The object is still made, with the scheme
// unanswered.
TEST(LinuxAppearance, aPortalThatDoesNotAnswerIsNotWaitedFor) {
    if (!servicesRunning()) GTEST_SKIP() << "needs the test servers (scripts/test)";
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.running());
    MockPortal portal;
    ASSERT_TRUE(portal.start());
    portal.addRead("import time; time.sleep(3); ret = dbus.UInt32(1)");
    auto started = std::chrono::steady_clock::now();
    auto appearance = LinuxAppearance::create(300ms);
    auto took = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(appearance);
    EXPECT_EQ(appearance->colorScheme(), std::nullopt);
    EXPECT_LT(took, 2s);
}
