/*
 * Checks that one copy of the program runs per data folder and that later starts bring it forward,
 * and that exit signals arrive through the event loop. A claim makes the first holder of the lock
 * the first copy; a later claim becomes the second and passes on a request by runtime socket,
 * abstract socket name or session bus. Both copies live in this process, so the tests must pump
 * the event loop before the first copy's signal can be counted.
 */
#include "Platform/ExitSignals.hpp"
#include "Platform/SingleInstance.hpp"
#include "QmlHarness.hpp"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <cstddef>
#include <cstring>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace tavrix::app;

namespace {

// Plays a foreign client with raw socket calls, so that any text can be sent. The folder path must
// be short enough for sun_path with its ending zero, which comes from the zeroed address.
void send(const QString& folder, const char* message) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = (folder + "/" + SingleInstance::kSocketName).toLocal8Bit();
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // Connecting and sending finish in the kernel's queue without the listener accepting, so this
    // works while the first copy's event loop stands still.
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_GT(::send(fd, message, std::strlen(message), 0), 0);
    ::close(fd);
}

} // namespace

TEST(SingleInstance, aSecondStartActivatesTheFirstAndOnlyTheFixedMessageCounts) {
    QTemporaryDir dir;
    const QString lock = dir.path() + "/tavrix.lock";
    const QString runtime = dir.path() + "/runtime";

    SingleInstance first(lock, runtime);
    ASSERT_EQ(first.claim(), SingleInstance::Role::first) << first.error().toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(runtime.toLocal8Bit().constData(), &st), 0);
    // The claim creates the runtime folder, and only its owner may enter it.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    int activations = 0;
    QObject::connect(&first, &SingleInstance::activateRequested, [&] { ++activations; });

    send(runtime, "hello\n");
    // Begins with the right line but goes on, so the message must match as a whole and not by its
    // start.
    send(runtime, "activate\nand more");
    // Gives the first copy time to read both messages; without it the zero below would prove
    // nothing.
    tavrix::test::pump(100);
    EXPECT_EQ(activations, 0);

    // The claim must also fail between two objects of one process, which locks owned by the
    // process, such as fcntl record locks, would not ensure.
    SingleInstance second(lock, runtime);
    EXPECT_EQ(second.claim(), SingleInstance::Role::second);
    for (int i = 0; i < 20 && activations == 0; ++i)
        tavrix::test::pump(10);
    EXPECT_EQ(activations, 1);
}

TEST(SingleInstance, theLockIsFreeAgainWhenTheFirstEnds) {
    QTemporaryDir dir;
    const QString lock = dir.path() + "/tavrix.lock";
    {
        SingleInstance first(lock, dir.path() + "/runtime");
        ASSERT_EQ(first.claim(), SingleInstance::Role::first);
    }
    // The same paths are claimed again after the scope has destroyed the first holder, so its
    // destructor must have let go of everything.
    SingleInstance next(lock, dir.path() + "/runtime");
    EXPECT_EQ(next.claim(), SingleInstance::Role::first);
}

TEST(SingleInstance, whereTheLockBesideTheHistoryCannotBeHadAnotherLockStillKeepsOneCopy) {
    // Each folder is made unusable for anyone, root included: a path under a file, or a file in its place.
    // However the runtime folder fails, the second start still brings the first forward (through the name).
    struct Case {
        const char* name;
        bool lockUsable;
        bool runtimeUsable;
        bool secondRuntimeUsable;
    } cases[] = {{"both usable", true, true, true},
                 {"the lock's folder is unusable", false, true, true},
                 {"both folders are unusable", false, false, false},
                 {"the runtime folder is unusable", true, false, false},
                 {"the second start cannot reach the runtime folder", true, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        QFile blocker(dir.path() + "/file");
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // A path below a regular file fails for root too, whom permission bits would not stop.
        const QString lock = c.lockUsable ? dir.path() + "/tavrix.lock" : dir.path() + "/file/tavrix.lock";
        const QString runtime = c.runtimeUsable ? dir.path() + "/runtime" : dir.path() + "/file";

        SingleInstance first(lock, runtime);
        ASSERT_EQ(first.claim(), SingleInstance::Role::first) << first.error().toStdString();
        int activations = 0;
        QObject::connect(&first, &SingleInstance::activateRequested, [&] { ++activations; });
        // Only the runtime folder may differ between the two. The lock path stays the same, since
        // it is what makes them copies of each other.
        SingleInstance second(lock, c.secondRuntimeUsable ? runtime : dir.path() + "/file");
        EXPECT_EQ(second.claim(), SingleInstance::Role::second);
        // An empty error means at least one way reached the first copy, even if others failed
        // before it.
        EXPECT_EQ(second.error(), QString());
        for (int i = 0; i < 50 && activations == 0; ++i)
            tavrix::test::pump(10);
        EXPECT_EQ(activations, 1);
    }
}

TEST(SingleInstance, copiesWithOtherDataFoldersDoNotMeet) {
    QTemporaryDir one, two;
    SingleInstance first(one.path() + "/tavrix.lock", one.path() + "/runtime");
    ASSERT_EQ(first.claim(), SingleInstance::Role::first);
    // Different lock paths also give different abstract names, so neither the lock nor the name
    // collides.
    SingleInstance other(two.path() + "/tavrix.lock", two.path() + "/runtime");
    EXPECT_EQ(other.claim(), SingleInstance::Role::first) << other.error().toStdString();
}

TEST(ExitSignals, noChildInheritsABlockedExitSignal) {
    // Must exist before the child starts: a blocked-signal mask survives both fork and exec, so
    // the child would keep whatever is not cleared for it.
    ExitSignals watcher;
    ASSERT_TRUE(watcher.isValid());
    auto blocked = [](qint64 pid) {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        // All bits set stands for unreadable, so a missing status file fails the check instead of
        // passing it.
        if (!status.open(QIODevice::ReadOnly)) return ~0ull;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("SigBlk:")) return line.mid(7).trimmed().toULongLong(nullptr, 16);
        return ~0ull;
    };
    // Signal n is bit n - 1 of the mask: SIGTERM (15) gives 0x4000, SIGINT (2) 0x2 and SIGHUP (1)
    // 0x1, together 0x4003.
    constexpr unsigned long long exitSignals =
        (1ull << (SIGTERM - 1)) | (1ull << (SIGINT - 1)) | (1ull << (SIGHUP - 1));
    QProcess process;
    process.start(QStringLiteral("/bin/sleep"), {QStringLiteral("5")});
    ASSERT_TRUE(process.waitForStarted());
    EXPECT_EQ(blocked(process.processId()) & exitSignals, 0u);
    process.kill();
    process.waitForFinished();
}

TEST(ExitSignals, aTerminationArrivesAsASignalOnTheMainThread) {
    ExitSignals watcher;
    ASSERT_TRUE(watcher.isValid());
    int received = 0;
    QObject::connect(&watcher, &ExitSignals::exitRequested, [&](int signal) { received = signal; });
    // Without the watcher the default action of SIGTERM would end the whole test program.
    pthread_kill(pthread_self(), SIGTERM);
    for (int i = 0; i < 20 && received == 0; ++i)
        tavrix::test::pump(10);
    EXPECT_EQ(received, SIGTERM);
}

TEST(SingleInstanceDBus, whereNeitherSocketReachesTheFirstTheSessionBusBringsItForward) {
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no session bus";
    QTemporaryDir dir;
    const QString lock = dir.path() + "/tavrix.lock";
    // The process id keeps test runs on the same bus from taking each other's name.
    const QString busName = QStringLiteral("com.ferrowind.Tavrix.Test%1").arg(::getpid());

    // Something else sits on the abstract name without listening: no start can be heard there.
    const QByteArray name = "tavrix-" + QByteArray::number(::geteuid()) + "-" +
                            QCryptographicHash::hash(lock.toLocal8Bit(), QCryptographicHash::Sha256).toHex().left(16);
    const int squatter = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(squatter, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The first byte of sun_path stays zero, which puts the name in Linux's abstract namespace,
    // with no file.
    std::memcpy(address.sun_path + 1, name.constData(), static_cast<std::size_t>(name.size()));
    // An abstract name is as long as the address length says, so the length covers the leading
    // zero and the name only; passing the full structure would bind a different name.
    ASSERT_EQ(::bind(squatter, reinterpret_cast<sockaddr*>(&address),
                     static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size())),
              0);

    SingleInstance first(lock, dir.path() + "/runtime");
    // Set before the claim, which is what takes or looks for the name.
    first.setBusName(busName);
    ASSERT_EQ(first.claim(), SingleInstance::Role::first) << first.error().toStdString();
    int activations = 0;
    QObject::connect(&first, &SingleInstance::activateRequested, [&] { ++activations; });

    // A later start whose runtime folder lies under a file: the bus is the way left.
    {
        QFile blocker(dir.path() + "/file");
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    // The first copy takes its name on a thread of its own: the later start may come before that is done.
    bool reached = false;
    for (int i = 0; i < 100 && !reached; ++i) {
        SingleInstance second(lock, dir.path() + "/file/runtime");
        second.setBusName(busName);
        ASSERT_EQ(second.claim(), SingleInstance::Role::second);
        // The role is second in either case; only the error tells whether the request got through.
        // The loop ends at the first success, so exactly one activation is expected below.
        reached = second.error().isEmpty();
        if (!reached) tavrix::test::pump(20);
    }
    EXPECT_TRUE(reached);
    for (int i = 0; i < 100 && activations == 0; ++i)
        tavrix::test::pump(10);
    EXPECT_EQ(activations, 1);

    // With no copy on the bus either, every way that failed is said.
    SingleInstance lost(lock, dir.path() + "/file/runtime");
    // Nobody owns this name, so the last way fails too. The role stays second because the lock is
    // still held, and the error must name the folder, the abstract name and the bus name.
    lost.setBusName(busName + "Nobody");
    EXPECT_EQ(lost.claim(), SingleInstance::Role::second);
    const std::string why = lost.error().toStdString();
    EXPECT_NE(why.find("/file/runtime"), std::string::npos) << why;
    EXPECT_NE(why.find("the name " + name.toStdString()), std::string::npos) << why;
    EXPECT_NE(why.find("the session bus name " + busName.toStdString() + "Nobody"), std::string::npos) << why;
    ::close(squatter);
}
