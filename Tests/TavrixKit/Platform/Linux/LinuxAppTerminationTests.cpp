/*
 * Checks how an app, named by its desktop entry, is asked to end: through its windows if it has
 * any, otherwise by SIGTERM to its own process. The tests spawn a real sleep process, and a lookup
 * function tells LinuxAppTermination that this pid alone belongs to the entry, so no other process
 * on the machine can be matched. FakeWindows stands in for the desktop and decides whether windows
 * exist and what becomes of them. Since the test is the parent of the process, it must collect it
 * with waitpid before it checks that the app has ended.
 */
#include "TavrixKit/Platform/AppWindows.hpp"
#include "TavrixKit/Platform/Linux/LinuxAppTermination.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace tavrix::platform;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(LinuxAppTermination, statParentAndRootsOfTheApp) {
    // The name in parentheses may itself hold spaces and parentheses, so the fields can only be
    // counted from the last closing one: after "(a (b) c)" come the state S and then the parent,
    // 77. A line without that closing parenthesis, or without a number after the state, gives no
    // parent.
    EXPECT_EQ(parseStatParent("1234 (a (b) c) S 77 1234 1234 0 -1"), 77);
    EXPECT_EQ(parseStatParent("1234 (name"), std::nullopt);
    EXPECT_EQ(parseStatParent("1234 (x) S"), std::nullopt);
    // A process is a root when its parent is not in the list: 11 and 12 hang below 10 and drop
    // out, while 10 and 20 have the outside parents 1 and 2.
    auto roots = rootProcesses({{10, 1, 5}, {11, 10, 6}, {12, 11, 7}, {20, 2, 8}});
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_EQ(roots[0].pid, 10);
    EXPECT_EQ(roots[1].pid, 20);
}

TEST(LinuxAppTermination, asksTheAppsOwnProcessToEndOnlyForAReadableDesktopEntry) {
    std::string pattern = (fs::temp_directory_path() / "tavrix-quit-XXXXXX").string();
    // mkdtemp writes the chosen name over the X characters in place, so it needs the string's own
    // mutable buffer; pattern holds the real path only after this call.
    ASSERT_TRUE(::mkdtemp(pattern.data()));
    fs::path folder = pattern;
    fs::path entry = folder / "sleeper.desktop";
    std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=Sleeper\nExec=sleep\n";
    fs::path broken = folder / "broken.desktop";
    std::ofstream(broken) << "not an entry\n";

    pid_t child = -1;
    const char* argv[] = {"/bin/sleep", "60", nullptr};
    // posix_spawn returns an error number rather than setting errno, so success is 0.
    ASSERT_EQ(posix_spawn(&child, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    // The lookup captures child by reference and reads it at each call, so it matches whatever pid
    // the variable holds then.
    LinuxAppTermination termination([&](std::int32_t pid) -> std::optional<std::string> {
        if (pid == child) return entry.string();
        return std::nullopt;
    });

    // The refusals come first, while the child is still running: an unreadable or absent entry, or
    // one equal to the second argument, must give no result even though there is a process to end.
    EXPECT_FALSE(termination.terminate(broken.string(), ""));
    EXPECT_FALSE(termination.terminate((folder / "absent.desktop").string(), ""));
    EXPECT_FALSE(termination.terminate(entry.string(), entry.string())); // never this program
    auto ending = termination.terminate(entry.string(), "");
    ASSERT_TRUE(ending);
    int status = 0;
    // Until it is collected here, the dead child stays in the process table as a zombie and keeps
    // its pid; ended() is therefore checked only afterwards.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_TRUE(ending->ended());
    EXPECT_FALSE(termination.terminate(entry.string(), "")); // nothing of it runs any more
    fs::remove_all(folder);
}

namespace {

/// Windows that answer as many close requests as the test says, and remember whose were asked. Once asked they
/// stay open (`stay`), close (the app lives on without them), or cannot be counted.
struct FakeWindows final : AppWindows {
    int windows = 0;
    // Decides what openWindows answers after the request; the default keeps the count unchanged,
    // like an app that ignores the request.
    enum class After { stay, close, unknown } after = After::stay;
    std::vector<std::vector<std::int32_t>> asked;
    int askToClose(const std::vector<std::int32_t>& pids) override {
        asked.push_back(pids);
        return windows;
    }
    int openWindows(const std::vector<std::int32_t>&) override {
        // With stay the count is still `windows`, with close it is 0, and -1 means that the count
        // is not known, which differs from having no windows.
        return after == After::stay ? windows : after == After::close ? 0 : -1;
    }
};

} // namespace

TEST(LinuxAppTermination, anAppWithAWindowIsAskedToCloseItAndOnlyAnAppWithoutOneGetsSIGTERM) {
    std::string pattern = (fs::temp_directory_path() / "tavrix-quit-XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(pattern.data()));
    fs::path folder = pattern;
    fs::path entry = folder / "sleeper.desktop";
    std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=Sleeper\nExec=sleep\n";

    for (int windows : {1, 0}) {
        SCOPED_TRACE(windows);
        pid_t child = -1;
        const char* argv[] = {"/bin/sleep", "60", nullptr};
        ASSERT_EQ(posix_spawn(&child, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ), 0);
        // Declared before the termination that receives its address, so it is destroyed after it.
        FakeWindows fake;
        fake.windows = windows;
        LinuxAppTermination termination(
            [&](std::int32_t pid) -> std::optional<std::string> {
                if (pid == child) return entry.string();
                return std::nullopt;
            },
            &fake, 200ms);

        auto ending = termination.terminate(entry.string(), "");
        ASSERT_TRUE(ending);
        // The windows are asked exactly once in both rounds; a reply of 0 is what leads to the
        // signal.
        ASSERT_EQ(fake.asked.size(), 1u);
        EXPECT_EQ(fake.asked[0], std::vector<std::int32_t>{child});
        int status = 0;
        if (windows > 0) {
            // Asked through its window: no signal, and it runs on until it closes.
            std::this_thread::sleep_for(50ms);
            // With WNOHANG, waitpid returns 0 while the child is still running and does not block.
            EXPECT_EQ(::waitpid(child, &status, WNOHANG), 0);
            EXPECT_FALSE(ending->ended());
            ::kill(child, SIGKILL);
            // The test has just killed the child itself, since no signal is expected from the
            // termination; collecting it lets the ended() check below hold in this round too.
            ASSERT_EQ(::waitpid(child, &status, 0), child);
        } else {
            // If no signal came, sleep would exit by itself after 60 seconds, so this wait ends
            // and the next check fails instead of hanging.
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFSIGNALED(status));
            EXPECT_EQ(WTERMSIG(status), SIGTERM);
        }
        EXPECT_TRUE(ending->ended());
    }
    fs::remove_all(folder);
}

TEST(LinuxAppTermination, anAppThatLivesOnWithoutItsWindowsGetsSIGTERMOnceTheyAreGoneOrAfterTheGracePeriod) {
    std::string pattern = (fs::temp_directory_path() / "tavrix-quit-XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(pattern.data()));
    fs::path folder = pattern;
    fs::path entry = folder / "tray.desktop";
    std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=Tray\nExec=sleep\n";

    // With close the app has no windows left after the request, and with unknown they cannot be
    // counted; the process itself lives on in both rounds, so only SIGTERM can end it early.
    for (auto after : {FakeWindows::After::close, FakeWindows::After::unknown}) {
        SCOPED_TRACE(static_cast<int>(after));
        pid_t child = -1;
        const char* argv[] = {"/bin/sleep", "60", nullptr};
        ASSERT_EQ(posix_spawn(&child, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ), 0);
        FakeWindows fake;
        fake.windows = 1;
        fake.after = after;
        LinuxAppTermination termination(
            [&](std::int32_t pid) -> std::optional<std::string> {
                if (pid == child) return entry.string();
                return std::nullopt;
            },
            &fake, 300ms);
        // Taken before terminate, so that the measured time covers the request, the wait for the
        // windows and the end of the process.
        const auto start = std::chrono::steady_clock::now();
        auto ending = termination.terminate(entry.string(), "");
        ASSERT_TRUE(ending);
        EXPECT_EQ(fake.asked.size(), 1u); // the windows first
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), SIGTERM);
        // Windows seen gone: at once; windows that cannot be counted: after the grace period.
        const auto took = std::chrono::steady_clock::now() - start;
        // The same 300ms is the lower bound in one round and the upper bound in the other, which
        // tells a wait for the full grace period from an early signal.
        if (after == FakeWindows::After::unknown)
            EXPECT_GE(took, 300ms);
        else
            EXPECT_LT(took, 300ms);
        EXPECT_TRUE(ending->ended());
    }
    fs::remove_all(folder);
}
