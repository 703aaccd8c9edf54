#include "TavrixKit/Platform/Linux/LinuxProcessTable.hpp"

#include "TavrixKit/Platform/Linux/LinuxProcessFiles.hpp"
#include "TavrixKit/Platform/Linux/LinuxText.hpp"
#include "TavrixKit/Readers/AppGrouping.hpp"
#include "TavrixKit/Readers/ProcessSampler.hpp"

#include "Support/VirtualClock.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>

using namespace tavrix::platform;
using tavrix::AppGrouping;
using tavrix::ProcessSample;
using tavrix::ProcessSampler;
namespace fs = std::filesystem;

extern char** environ;

namespace {

std::string fixtureText(const std::string& name) {
    auto text = tavrix::linux_text::readFile(fs::path(TAVRIX_FIXTURES) / "proc" / name);
    EXPECT_TRUE(text) << name;
    return text.value_or("");
}

std::uint64_t nanosecondsPerTick() {
    return 1'000'000'000ull / static_cast<std::uint64_t>(::sysconf(_SC_CLK_TCK));
}

std::shared_ptr<tavrix::DesktopEntries> noEntries(const fs::path& root) {
    tavrix::DesktopEntries::Options o;
    o.root = root;
    return std::make_shared<tavrix::DesktopEntries>(o);
}

} // namespace

// Parsers

TEST(ProcParsers, statNameMayHoldSpacesAndParentheses) {
    std::string text = fixtureText("stat-name-with-spaces-and-parens");
    auto s = parseProcessStat(text);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->comm, "tmux: (server)) ");
    EXPECT_EQ(s->state, 'R');
    EXPECT_EQ(s->ppid, 1);
    EXPECT_EQ(s->userTicks, 1500u);
    EXPECT_EQ(s->systemTicks, 250u);
    EXPECT_EQ(s->threads, 3);
    EXPECT_EQ(s->startTicks, 98765u);
    EXPECT_EQ(s->virtualBytes, 12582912u);
    EXPECT_EQ(s->residentPages, 1024u);
    EXPECT_FALSE(s->kernelThread());

    text = fixtureText("stat-kthread");
    s = parseProcessStat(text);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->comm, "kthreadd");
    EXPECT_TRUE(s->kernelThread());

    for (std::string bad : {fixtureText("stat-truncated"), std::string("1 (x S 1"), std::string("1 x) S"),
                            std::string(), std::string("1 (x) S 1 1 1 0 -1 4194560 1 0 0 0 -5 1 0 0 20 0 1 0 9")})
        EXPECT_FALSE(parseProcessStat(bad)) << bad;
}

TEST(ProcParsers, statusAndIO) {
    auto status = parseProcessStatus(fixtureText("status"));
    ASSERT_TRUE(status);
    EXPECT_EQ(status->realUID, 1000u);
    EXPECT_TRUE(status->hasMemory);
    EXPECT_EQ(status->rssAnon, 108u);
    EXPECT_EQ(status->rssShmem, 64u);
    EXPECT_EQ(status->vmSwap, 12u);
    EXPECT_EQ(status->footprintBytes(), (108u + 64u + 12u) * 1024u);

    auto kthread = parseProcessStatus(fixtureText("status-kthread"));
    ASSERT_TRUE(kthread);
    EXPECT_FALSE(kthread->hasMemory);
    EXPECT_EQ(kthread->footprintBytes(), 0u);
    EXPECT_FALSE(parseProcessStatus(""));

    auto io = parseProcIO(fixtureText("io"));
    ASSERT_TRUE(io);
    EXPECT_EQ(io->readBytes, 1048576u);
    EXPECT_EQ(io->writeBytes, 40960u);
    EXPECT_FALSE(parseProcIO("read_bytes: 1\n"));
}

TEST(ProcParsers, systemdCgroupPathAndArguments) {
    EXPECT_EQ(parseSystemdCgroup(fixtureText("cgroup-unified")),
              "/user.slice/user-1000.slice/user@1000.service/app.slice/app-gnome-org.gnome.Terminal-4242.scope");
    EXPECT_EQ(parseSystemdCgroup(fixtureText("cgroup-legacy")), "/user.slice/user-1000.slice/session-2.scope");
    EXPECT_EQ(parseSystemdCgroup(fixtureText("cgroup-hybrid")),
              "/user.slice/user-1000.slice/user@1000.service/app.slice/app-org.kde.konsole-1.scope");
    EXPECT_EQ(parseSystemdCgroup("0::/\n"), "/");
    EXPECT_EQ(parseSystemdCgroup("garbage"), "");
    EXPECT_EQ(parseFirstArgument(std::string_view("/usr/bin/x\0-f\0", 14)), "/usr/bin/x");
    EXPECT_EQ(executablePath("/usr/bin/x (deleted)"), "/usr/bin/x");
    EXPECT_EQ(executablePath("/usr/bin/x"), "/usr/bin/x");
}

// The table over fixture trees

TEST(LinuxProcessTable, listsNumericFoldersAndReadsExactFigures) {
    fs::path root = fs::path(TAVRIX_FIXTURES) / "apps" / "system";
    LinuxProcessTable table({root, 1000u, noEntries(root), true, 1000u});
    std::vector<std::int32_t> pids{42};
    table.listPIDs(pids);
    std::sort(pids.begin(), pids.end());
    EXPECT_EQ(pids, (std::vector<std::int32_t>{1, 2, 57, 600, 610, 620, 630, 700, 800, 810, 820, 830, 840, 850, 900,
                                               910, 950, 960}));

    const std::uint64_t tick = nanosecondsPerTick();
    auto u = table.usage(900, true);
    ASSERT_TRUE(u);
    EXPECT_EQ(u->start, 424242 * tick);
    EXPECT_EQ(u->cpuTime, 500 * tick);
    EXPECT_EQ(u->footprint, (5000u + 24u + 76u) * 1024u); // anonymous + shared memory + swap
    EXPECT_EQ(u->diskRead, 4096u);
    EXPECT_EQ(u->diskWritten, 8192u);
    EXPECT_EQ(u->threads, 4);
    EXPECT_GT(table.openFiles(), 0u);

    auto kthread = table.usage(57, false);
    ASSERT_TRUE(kthread);
    EXPECT_EQ(kthread->footprint, 0u);
    EXPECT_EQ(kthread->cpuTime, 321 * tick);

    // A process gone between the listing and the read is skipped.
    EXPECT_FALSE(table.usage(950, false));
    EXPECT_FALSE(table.origin(950));
    EXPECT_FALSE(table.usage(31337, false));

    // Disk counters that cannot be read leave the usage readable.
    auto noIO = table.usage(960, false);
    ASSERT_TRUE(noIO);
    EXPECT_EQ(noIO->diskRead, 0u);
    EXPECT_GT(noIO->footprint, 0u);
}

TEST(LinuxProcessTable, samplerOverAFixtureTree) {
    fs::path root = fs::path(TAVRIX_FIXTURES) / "apps" / "gnome";
    ProcessSampler sampler(
        std::make_shared<LinuxProcessTable>(LinuxProcessTable::Options{root, 1000u, nullptr, false, 1000u}));
    auto list = sampler.sample(true);
    auto web = std::find_if(list.begin(), list.end(), [](const ProcessSample& s) { return s.pid == 5100; });
    ASSERT_NE(web, list.end());
    EXPECT_EQ(web->name, "firefox-esr");
    EXPECT_EQ(web->memory, (204800u + 10240u + 2048u) * 1024u);
    EXPECT_EQ(web->diskRead, 123456789u);
    EXPECT_EQ(web->threads, 27);
    EXPECT_EQ(list.size(), 6u);
}

TEST(LinuxProcessTable, aShortDescriptorLimitGoesToTheFilesReadAtEverySample) {
    // Twenty processes with more than one thread (their stat is read at every sample) under a limit of 64
    // descriptors: the table keeps 32 of them, and io and status, read far less often, must not take the
    // room that stat needs.
    fs::path root = fs::temp_directory_path() / ("tavrix-proc-limit-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "proc");
    fs::path source = fs::path(TAVRIX_FIXTURES) / "apps" / "system" / "proc" / "900";
    for (int pid = 1000; pid < 1020; ++pid)
        fs::copy(source, root / "proc" / std::to_string(pid),
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks);

    auto child = [&] {
        rlimit limit{64, 64};
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) std::_Exit(100);
        LinuxProcessTable table({root, 1000u, noEntries(root), true, 1000u});
        std::vector<std::int32_t> pids;
        table.listPIDs(pids);
        for (std::int32_t pid : pids)
            if (!table.usage(pid, true)) std::_Exit(101);
        // With the stat files gone from the tree, only a kept descriptor still reads one.
        for (std::int32_t pid : pids)
            fs::rename(root / "proc" / std::to_string(pid) / "stat", root / "proc" / std::to_string(pid) / "old");
        table.listPIDs(pids);
        int unread = 0;
        for (std::int32_t pid : pids)
            unread += table.usage(pid, true) ? 0 : 1;
        std::_Exit(unread);
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
    fs::remove_all(root);
}

TEST(LinuxProcessTable, keptFilesStopAtTheirCapAndTheRestIsReadAllTheSame) {
    fs::path root = fs::temp_directory_path() / ("tavrix-proc-cap-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "proc");
    fs::path source = fs::path(TAVRIX_FIXTURES) / "apps" / "system" / "proc" / "900";
    for (int pid = 1000; pid < 1020; ++pid)
        fs::copy(source, root / "proc" / std::to_string(pid),
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    LinuxProcessTable::Options options{root, 1000u, noEntries(root), true, 1000u};
    options.keptFilesAtMost = 6;
    LinuxProcessTable table(options);
    std::vector<std::int32_t> pids;
    for (int turn = 0; turn < 2; ++turn) {
        table.listPIDs(pids);
        ASSERT_EQ(pids.size(), 20u);
        for (std::int32_t pid : pids) {
            auto u = table.usage(pid, true);
            ASSERT_TRUE(u) << pid;
            EXPECT_EQ(u->diskWritten, 8192u) << pid;
        }
        EXPECT_EQ(table.openFiles(), 6u);
    }
    fs::remove_all(root);
}

TEST(LinuxProcessTable, reusedPidIsAnotherKeyAndFootprintFollowsTheSizesInStat) {
    fs::path root = fs::temp_directory_path() / ("tavrix-proc-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "proc");
    fs::path source = fs::path(TAVRIX_FIXTURES) / "apps" / "system" / "proc" / "900";
    fs::copy(source, root / "proc" / "900", fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    auto rewrite = [&](const char* file, const std::string& from, const std::string& to) {
        auto path = root / "proc" / "900" / file;
        std::string text = *tavrix::linux_text::readFile(path);
        auto at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        std::ofstream(path, std::ios::in | std::ios::out | std::ios::trunc) << text; // same file: kept open
    };

    struct Recorder : LinuxProcessTable::Observer {
        std::vector<std::string> events;
        void processStarted(const ProcessKey& k, bool own) override {
            events.push_back("started " + std::to_string(k.pid) + " " + std::to_string(k.start) + (own ? " own" : ""));
        }
        void processEnded(const ProcessKey& k) override {
            events.push_back("ended " + std::to_string(k.pid) + " " + std::to_string(k.start));
        }
    } recorder;

    const std::uint64_t tick = nanosecondsPerTick();
    {
        LinuxProcessTable table({root, 1000u, noEntries(root), true, 1000u});
        table.setObserver(&recorder);
        auto first = table.usage(900, false);
        ASSERT_TRUE(first);
        EXPECT_EQ(table.key(900), (ProcessKey{900, 424242 * tick}));

        // status alone changed: the sizes in stat stand still, so the footprint is not read again...
        rewrite("status", "RssAnon:\t    5000 kB", "RssAnon:\t    9000 kB");
        EXPECT_EQ(table.usage(900, false)->footprint, first->footprint);
        // ...until they move.
        rewrite("stat", " 123456789 1281 ", " 123456789 2281 ");
        EXPECT_EQ(table.usage(900, false)->footprint, (9000u + 24u + 76u) * 1024u);

        // The same pid with another start time is another process.
        rewrite("stat", " 424242 ", " 525252 ");
        auto second = table.usage(900, false);
        ASSERT_TRUE(second);
        EXPECT_EQ(second->start, 525252 * tick);
        EXPECT_EQ(table.key(900), (ProcessKey{900, 525252 * tick}));

        // Gone from the listing: ended, and its files closed.
        fs::remove_all(root / "proc" / "900");
        std::vector<std::int32_t> pids;
        table.listPIDs(pids);
        EXPECT_TRUE(pids.empty());
        EXPECT_EQ(table.openFiles(), 0u);
        EXPECT_FALSE(table.key(900));
    }
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"started 900 " + std::to_string(424242 * tick) + " own",
                                                         "ended 900 " + std::to_string(424242 * tick),
                                                         "started 900 " + std::to_string(525252 * tick) + " own",
                                                         "ended 900 " + std::to_string(525252 * tick)}));
    fs::remove_all(root);
}

TEST(LinuxProcessTable, aNewProgramIsNoticedByItsNameOrItsExecutable) {
    fs::path root = fs::temp_directory_path() / ("tavrix-exec-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "proc");
    fs::copy(fs::path(TAVRIX_FIXTURES) / "apps" / "system" / "proc" / "900", root / "proc" / "900",
             fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    auto stat = root / "proc" / "900" / "stat";
    auto rewrite = [&](const std::string& from, const std::string& to) {
        std::string text = *tavrix::linux_text::readFile(stat);
        auto at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        std::ofstream(stat, std::ios::in | std::ios::out | std::ios::trunc) << text; // same file: kept open
    };
    auto relink = [&](const char* target) {
        fs::remove(root / "proc" / "900" / "exe");
        fs::create_symlink(target, root / "proc" / "900" / "exe");
    };

    LinuxProcessTable table({root, 1000u, noEntries(root), true, 1000u});
    const std::uint64_t first = table.usage(900, false)->image;
    ASSERT_EQ(table.origin(900)->path, "/opt/mytool/2.1.0/bin/my-tool");

    // The command name changed (a shell that exec'd a program).
    rewrite("(my) (tool)", "(helper)");
    EXPECT_NE(table.usage(900, false)->image, first);
    const std::uint64_t second = table.usage(900, false)->image;

    // Same name, but the code moved and the executable is another one (a shim starting its namesake).
    relink("/opt/mytool/3.0.0/bin/my-tool");
    rewrite(" 18446744073709551615 1 1 0 ", " 18446744073709551615 4096 8192 140000 ");
    auto third = table.usage(900, false);
    EXPECT_NE(third->image, second);
    EXPECT_EQ(table.origin(900)->path, "/opt/mytool/3.0.0/bin/my-tool");
    EXPECT_EQ(third->cpuTime, 500 * nanosecondsPerTick()); // still the same process and counters

    // The addresses alone moved, the executable did not: the same program.
    rewrite(" 4096 8192 140000 ", " 4096 8192 150000 ");
    EXPECT_EQ(table.usage(900, false)->image, third->image);
    // A zombie loses its addresses: not a new program.
    rewrite(" S 1 900 ", " Z 1 900 ");
    rewrite(" 4096 8192 150000 ", " 0 0 0 ");
    auto zombie = table.usage(900, false);
    EXPECT_EQ(zombie->image, third->image);
    EXPECT_TRUE(zombie->zombie);
    EXPECT_EQ(zombie->parent, 1);
    fs::remove_all(root);
}

TEST(LinuxProcessTable, namesLeaveTheTableCleanAndTheRuleSeesTheRawBytes) {
    fs::path root = fs::temp_directory_path() / ("tavrix-names-" + std::to_string(::getpid()));
    fs::remove_all(root);
    auto write = [&](const fs::path& relative, const std::string& text) {
        fs::create_directories((root / relative).parent_path());
        std::ofstream(root / relative, std::ios::binary) << text;
    };
    auto process = [&](int pid, const std::string& comm, const char* exe, const std::string& cmdline = "") {
        const std::string dir = "proc/" + std::to_string(pid) + "/";
        write(dir + "stat", std::to_string(pid) + " (" + comm +
                                ") S 1 1 1 0 -1 4194560 0 0 0 0 1 1 0 0 20 0 1 0 100 1000 10 0 1 1 0\n");
        write(dir + "status", "Uid:\t1000\t1000\t1000\t1000\nRssAnon:\t4 kB\n");
        write(dir + "cgroup", "0::/user.slice/user-1000.slice/session-2.scope\n");
        write(dir + "cmdline", cmdline);
        if (exe) fs::create_symlink(exe, root / dir / "exe");
    };
    process(4000, "bad\tname\xff", nullptr);
    process(4001, "tool", "/opt/we\x01ird/bin/to\xfeol");
    // A desktop entry claims an executable whose name is not UTF-8.
    process(4002, "app", "/usr/bin/caf\xe9");
    // Programs run from a memfd: named by the command that started them, else by their command name.
    const std::string memfd = "/memfd:sealed-91173221a7ea (deleted)";
    process(4003, "memfd:sealed-91", memfd.c_str(), std::string("tools/backend\0--uid\0", 20));
    process(4004, "worker", memfd.c_str());
    process(4005, "gone", "/tmp/memfd:not-one (deleted)"); // a deleted file is still its own name
    write("usr/bin/caf\xe9", "");
    fs::permissions(root / "usr/bin/caf\xe9", fs::perms::owner_all);
    write("usr/share/applications/cafe.desktop",
          "[Desktop Entry]\nType=Application\nName=Caf\xe9\tBar\nExec=/usr/bin/caf\xe9\n");
    tavrix::DesktopEntries::Options o;
    o.root = root;
    o.dataDirs = {"/usr/share"};
    auto entries = std::make_shared<tavrix::DesktopEntries>(o);

    LinuxProcessTable table({root, 1000u, entries, false, 1000u});
    struct Case {
        int pid;
        const char* path;
        tavrix::AppIdentity app;
    } cases[] = {
        {4000, "[bad name\uFFFD]", {tavrix::AppIdentity::Kind::tool, "[bad name\uFFFD]"}},
        {4001, "/opt/we ird/bin/to\uFFFDol", {tavrix::AppIdentity::Kind::tool, "to\uFFFDol"}},
        {4002, "/usr/bin/caf\uFFFD", {tavrix::AppIdentity::Kind::app, "/usr/share/applications/cafe.desktop"}},
        {4003, "tools/backend", {tavrix::AppIdentity::Kind::tool, "backend"}},
        {4004, "[worker]", {tavrix::AppIdentity::Kind::tool, "[worker]"}},
        {4005, "/tmp/memfd:not-one", {tavrix::AppIdentity::Kind::tool, "memfd:not-one"}},
    };
    for (const Case& c : cases) {
        auto origin = table.origin(c.pid);
        ASSERT_TRUE(origin && origin->app) << c.pid;
        EXPECT_EQ(origin->path, c.path) << c.pid;
        EXPECT_EQ(*origin->app, c.app) << c.pid;
    }
    EXPECT_EQ(entries->byId("cafe")->name, "Caf\uFFFD Bar");
    fs::remove_all(root);
}

// Reading only what moved

namespace {

/// A /proc tree whose processes a test moves between samples, under a virtual clock that advances one second
/// per sample. Each sample also refreshes an open-file index over the table's processes, as the engine does.
struct MovingTree {
    fs::path root;
    tavrix::test::VirtualClock clock;
    /// Each process's CPU time in nanoseconds, as its CPU-time clock tells it; none for a process not here.
    std::map<int, std::uint64_t> runTimes;
    std::shared_ptr<LinuxProcessTable> table;
    std::unique_ptr<LinuxProcessFiles> files;

    /// `ourNamespace`: the tree's /proc/self is this test's pid, so its loadavg tells of new pids.
    explicit MovingTree(const std::string& name, bool ourNamespace = false) {
        root = fs::temp_directory_path() / ("tavrix-moving-" + name + "-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "proc");
        if (ourNamespace) {
            fs::create_symlink(std::to_string(::getpid()), root / "proc" / "self");
            lastPID(1000);
        }
        LinuxProcessTable::Options options{root, 1000u, noEntries(root), true, 1000u};
        options.clock = &clock;
        options.runTime = [this](std::int32_t pid) -> std::optional<std::uint64_t> {
            auto it = runTimes.find(pid);
            if (it == runTimes.end()) return std::nullopt;
            return it->second;
        };
        table = std::make_shared<LinuxProcessTable>(options);
        LinuxProcessFiles::Options fileOptions;
        fileOptions.root = root;
        fileOptions.uid = 1000u;
        // Boot time an hour on, so the fixture processes (started 50 to 70 s after boot) have settled.
        fileOptions.bootTime = [this] {
            auto sinceStart = clock.monotonicNow().time_since_epoch();
            return static_cast<std::uint64_t>(3600'000'000'000 +
                                              std::chrono::duration_cast<std::chrono::nanoseconds>(sinceStart).count());
        };
        files = std::make_unique<LinuxProcessFiles>(fileOptions);
    }
    ~MovingTree() { fs::remove_all(root); }

    void write(int pid, const char* file, const std::string& text) const {
        fs::create_directories(root / "proc" / std::to_string(pid));
        // In place: the table keeps stat and io open.
        std::ofstream(root / "proc" / std::to_string(pid) / file, std::ios::out | std::ios::trunc) << text;
    }
    void stat(int pid, int parent, std::uint64_t cpuTicks, std::uint64_t start, std::uint64_t residentPages = 100,
              int threads = 1) {
        write(pid, "stat",
              std::to_string(pid) + " (p) S " + std::to_string(parent) + " 1 1 0 -1 4194560 100 0 0 0 " +
                  std::to_string(cpuTicks) + " 0 0 0 20 0 " + std::to_string(threads) + " 0 " + std::to_string(start) +
                  " 4096000 " + std::to_string(residentPages) + " 18446744073709551615 1 1 0\n");
    }
    void io(int pid, std::uint64_t read, std::uint64_t written = 0) {
        write(pid, "io",
              "rchar: 0\nwchar: 0\nread_bytes: " + std::to_string(read) + "\nwrite_bytes: " + std::to_string(written) +
                  "\n");
    }
    void memory(int pid, std::uint64_t anonKiB) {
        write(pid, "status",
              "Uid:\t1000\t1000\t1000\t1000\nRssAnon:\t" + std::to_string(anonKiB) +
                  " kB\nRssShmem:\t0 kB\nVmSwap:\t0 kB\n");
    }
    /// Its CPU time so far, all threads together.
    void ran(int pid, std::uint64_t nanoseconds) { runTimes[pid] = nanoseconds; }
    /// Opens a DRM device as fd 9.
    void openGPU(int pid) const {
        fs::create_directories(root / "proc" / std::to_string(pid) / "fd");
        fs::create_symlink("/dev/dri/renderD128", root / "proc" / std::to_string(pid) / "fd" / "9");
    }
    void end(int pid) const { fs::remove_all(root / "proc" / std::to_string(pid)); }
    /// The last pid handed out, as loadavg closes its line with it.
    void lastPID(int pid) const {
        std::ofstream(root / "proc" / "loadavg", std::ios::out | std::ios::trunc)
            << "0.20 0.18 0.12 1/80 " << pid << "\n";
    }

    /// One sample of the bare table: every listed process's usage.
    std::map<int, ProcessUsage> turn() {
        clock.advance(1.0);
        std::vector<std::int32_t> pids;
        table->listPIDs(pids);
        std::map<int, ProcessUsage> out;
        std::vector<ProcessKey> keys;
        std::vector<std::uint64_t> lastActive;
        for (std::int32_t pid : pids) {
            if (auto u = table->usage(pid, false)) out[pid] = *u;
            table->appendKnown(pid, keys, lastActive);
        }
        files->refresh(keys, lastActive);
        return out;
    }
    /// The processes holding a DRM fd, as last listed.
    std::set<int> gpuHolders() const {
        std::vector<LinuxProcessFiles::DrmFile> drm;
        files->drmFiles(drm);
        std::set<int> out;
        for (const auto& file : drm)
            out.insert(file.process.pid);
        return out;
    }
};

} // namespace

TEST(LinuxProcessTable, readsWhatMovedEveryTurnAndWhatStoodStillWithinTenSeconds) {
    MovingTree tree("revisit");
    // 900 stands still in stat while its disk and memory counters move anyway (work too small to show in
    // stat), and opens the GPU; 901 uses CPU time every sample.
    for (int pid : {900, 901}) {
        tree.stat(pid, 1, 10, 5000);
        tree.io(pid, 0);
        tree.memory(pid, 1000);
    }
    tree.turn();
    tree.openGPU(900);
    std::uint64_t lastRead900 = 0;
    int readAt = 0;
    int gpuSeenAt = 0;
    for (int second = 1; second <= 25; ++second) {
        tree.stat(901, 1, 10 + static_cast<std::uint64_t>(second), 5000);
        tree.io(901, 1000u * static_cast<std::uint64_t>(second));
        tree.io(900, 1000u * static_cast<std::uint64_t>(second));
        tree.memory(900, 1000u + static_cast<std::uint64_t>(second));
        auto usage = tree.turn();
        EXPECT_EQ(usage[901].diskRead, 1000u * static_cast<std::uint64_t>(second)) << second;
        EXPECT_TRUE(tree.table->moved(901));
        EXPECT_FALSE(tree.table->moved(900));
        if (usage[900].diskRead != lastRead900) {
            // Read: what it shows is this second's, footprint included.
            EXPECT_EQ(usage[900].diskRead, 1000u * static_cast<std::uint64_t>(second)) << second;
            EXPECT_EQ(usage[900].footprint, (1000u + static_cast<std::uint64_t>(second)) * 1024u) << second;
            EXPECT_GT(second - readAt, 1) << "read although it stood still, at " << second;
            lastRead900 = usage[900].diskRead;
            readAt = second;
        }
        EXPECT_LE(second - readAt, 9) << "not read for more than 10 s, at " << second;
        if (gpuSeenAt == 0 && tree.gpuHolders().contains(900)) gpuSeenAt = second;
    }
    EXPECT_LE(tree.table->ioReadings(), 2u + 25u + 3u) << "the still process is read once per round only";
    EXPECT_GE(gpuSeenAt, 1);
    EXPECT_LE(gpuSeenAt, 10) << "its fds are listed again within 10 s";
    EXPECT_EQ(tree.files->listings(), 2u + 2u * 2u) << "each process's fds once per round (two rounds in 25 s)";
}

TEST(LinuxProcessTable, aReusedPidOrAnEndedChildIsReadAtOnce) {
    MovingTree tree("reuse");
    tree.stat(900, 1, 10, 5000);
    tree.io(900, 100);
    tree.memory(900, 1000);
    tree.stat(902, 900, 10, 6000);
    tree.io(902, 0);
    tree.memory(902, 10);
    tree.turn();
    tree.turn();

    // The parent takes in the disk counters of a child it waits for: read in the sample the child is gone.
    tree.end(902);
    tree.io(900, 5100);
    EXPECT_EQ(tree.turn()[900].diskRead, 5100u);

    // Another process with the same pid: everything is read at once, fds included, though its stat line is the
    // same but for the start time.
    tree.stat(900, 1, 10, 7000);
    tree.io(900, 42);
    tree.memory(900, 3000);
    tree.openGPU(900);
    EXPECT_TRUE(tree.gpuHolders().empty());
    auto usage = tree.turn();
    EXPECT_EQ(usage[900].start, 7000 * nanosecondsPerTick());
    EXPECT_EQ(usage[900].diskRead, 42u);
    EXPECT_EQ(usage[900].footprint, 3000u * 1024u);
    EXPECT_EQ(tree.gpuHolders(), std::set<int>{900});
}

TEST(LinuxProcessTable, procIsListedAgainOnlyWhenAPidWasHandedOut) {
    MovingTree tree("listing", true);
    // 950 is 940's parent; the child comes first in /proc's order.
    tree.stat(950, 1, 10, 5000);
    tree.stat(940, 950, 10, 6000);
    for (int pid : {940, 950}) {
        tree.io(pid, 0);
        tree.memory(pid, 100);
        tree.ran(pid, 1000);
    }
    EXPECT_EQ(tree.turn().size(), 2u);
    EXPECT_EQ(tree.table->listings(), 1u);

    // A folder that shows up while the last pid stands still cannot be a process of ours to see; one that comes
    // with a new last pid is listed at once.
    tree.stat(960, 1, 10, 7000);
    EXPECT_FALSE(tree.turn().contains(960));
    EXPECT_EQ(tree.table->listings(), 1u);
    tree.lastPID(1001);
    EXPECT_TRUE(tree.turn().contains(960));
    EXPECT_EQ(tree.table->listings(), 2u);

    // The parent ends without a pid handed out: it leaves the list, and its child, read before it and handed
    // to pid 1 without running, has its new parent read by the next sample.
    tree.write(950, "stat", "");
    tree.runTimes.erase(950);
    tree.stat(940, 1, 10, 6000);
    auto usage = tree.turn();
    EXPECT_FALSE(usage.contains(950));
    usage = tree.turn();
    EXPECT_FALSE(usage.contains(950));
    EXPECT_EQ(usage[940].parent, 1);
    EXPECT_EQ(tree.table->listings(), 2u);

    // Listed on the revisit pace all the same.
    int listedAfter = 0;
    for (int second = 1; second <= 10 && listedAfter == 0; ++second) {
        tree.turn();
        if (tree.table->listings() == 3u) listedAfter = second;
    }
    EXPECT_GE(listedAfter, 1);
    EXPECT_LE(listedAfter, 10);
}

TEST(LinuxProcessTable, aProcessWhoseCPUTimeStoodStillIsNotReadAgain) {
    MovingTree tree("runtime");
    // Each process gets a new stat line (another parent) while its CPU time stands still: one whose CPU time
    // can be told keeps its last line, however many threads it has.
    struct Case {
        int pid;
        int threads;
        std::optional<std::uint64_t> ran;
        bool keepsLastLine;
    };
    const std::vector<Case> cases{
        {900, 1, 5000, true},
        {901, 2, 5000, true}, // every thread's time is in it
        {903, 1, std::nullopt, false},
    };
    for (const Case& c : cases) {
        tree.stat(c.pid, 1, 10, 5000, 100, c.threads);
        if (c.ran) tree.ran(c.pid, *c.ran);
        tree.io(c.pid, 0);
        tree.memory(c.pid, 1000);
    }
    // A child whose parent ends: handed to another parent without running.
    tree.stat(904, 905, 10, 5000);
    tree.ran(904, 5000);
    tree.stat(905, 1, 10, 5000);
    for (int i = 0; i < 3; ++i)
        tree.turn();

    for (const Case& c : cases)
        tree.stat(c.pid, 7, 20, 5000, 100, c.threads);
    tree.stat(904, 1, 10, 5000);
    tree.end(905);
    auto usage = tree.turn();
    // Its CPU time is its CPU-time clock's, to the nanosecond, where that clock can be read; else the stat line's.
    const std::uint64_t tick = nanosecondsPerTick();
    for (const Case& c : cases) {
        EXPECT_EQ(usage[c.pid].parent, c.keepsLastLine ? 1 : 7) << c.pid;
        EXPECT_EQ(usage[c.pid].cpuTime, c.ran ? *c.ran : 20 * tick) << c.pid;
        EXPECT_FALSE(tree.table->moved(c.pid) && c.keepsLastLine) << c.pid;
    }
    EXPECT_EQ(usage[904].parent, 1);

    // Once it ran, its stat line is read at once.
    tree.ran(900, 5100);
    usage = tree.turn();
    EXPECT_EQ(usage[900].cpuTime, 5100u);
    EXPECT_EQ(usage[900].parent, 7);
    EXPECT_TRUE(tree.table->moved(900));

    // A round passes, which reads it in full since it ran.
    for (int second = 0; second < 10; ++second)
        tree.turn();

    // Standing still again, it still has its io and footprint read on the revisit round, whether the sizes in
    // stat moved (pages taken back by the system) or not.
    for (std::uint64_t resident : {100u, 80u}) {
        tree.io(900, resident * 10);
        tree.memory(900, resident * 5);
        tree.stat(900, 7, 20, 5000, resident);
        ProcessUsage u;
        for (int second = 0; second < 10; ++second)
            u = tree.turn()[900];
        EXPECT_EQ(u.diskRead, resident * 10) << resident;
        EXPECT_EQ(u.footprint, resident * 5 * 1024u) << resident;
    }

    // Its pid handed to a new process between two samples: the new one's CPU time is another, so it is read
    // at once and is a new process.
    tree.stat(900, 1, 3, 9000);
    tree.io(900, 7);
    tree.ran(900, 30);
    usage = tree.turn();
    EXPECT_EQ(usage[900].start, 9000 * tick);
    EXPECT_EQ(usage[900].cpuTime, 30u);
    EXPECT_EQ(usage[900].diskRead, 7u);
}

TEST(LinuxProcessTable, theSamplerCountsEveryByteOnceAcrossSkippedSamples) {
    MovingTree tree("bytes");
    ProcessSampler sampler(tree.table, tree.clock);
    // 900 stands still in stat and reads 700 bytes a second; its child 902 runs and writes 300 a second until
    // 900 waits for it at second 14 (and takes in its counters).
    tree.stat(900, 1, 10, 5000);
    tree.io(900, 0);
    tree.memory(900, 1000);
    tree.stat(902, 900, 10, 6000);
    tree.io(902, 0);
    tree.memory(902, 10);
    tree.clock.advance(1.0);
    sampler.sample(false);

    std::uint64_t own900 = 0, child = 0;
    double counted = 0;
    std::uint64_t shown900 = 0;
    for (int second = 1; second <= 30; ++second) {
        own900 += 700;
        if (second < 14) {
            child += 300;
            tree.stat(902, 900, 10 + static_cast<std::uint64_t>(second), 6000);
            tree.io(902, 0, child);
        } else if (second == 14) {
            tree.end(902);
        }
        tree.io(900, own900, second >= 14 ? child : 0);
        tree.clock.advance(1.0);
        for (const ProcessSample& s : sampler.sample(false)) {
            counted += s.diskReadRate + s.diskWriteRate; // one second each
            if (s.pid == 900) shown900 = s.diskRead + s.diskWritten;
        }
    }
    // The child's bytes count as the child's, not again as the parent's; what 900 did since its last reading
    // waits for the next one (at most 10 s).
    EXPECT_EQ(counted, static_cast<double>(shown900));
    EXPECT_GE(shown900, own900 + child - 9 * 700);
    EXPECT_LE(shown900, own900 + child);
}

// Live

TEST(LinuxProcessTableLive, readsThisProcess) {
    LinuxProcessTable table;
    std::vector<std::int32_t> pids;
    table.listPIDs(pids);
    EXPECT_TRUE(std::is_sorted(pids.begin(), pids.end()));
    ASSERT_NE(std::find(pids.begin(), pids.end(), ::getpid()), pids.end());

    auto u = table.usage(::getpid(), true);
    ASSERT_TRUE(u);
    EXPECT_GT(u->footprint, 1u << 20);
    EXPECT_GE(u->threads, 1);
    auto origin = table.origin(::getpid());
    ASSERT_TRUE(origin);
    EXPECT_EQ(origin->path, fs::read_symlink("/proc/self/exe").string());
    ASSERT_TRUE(origin->app);
    // A tool of its own, unless started inside an app's unit (an editor's built-in terminal, say).
    if (origin->app->kind == tavrix::AppIdentity::Kind::tool) {
        EXPECT_EQ(origin->app->id, "TavrixKitTests");
    }

    // Burn a little CPU (measured as CPU time, so a busy machine only makes it take longer): the kept files give
    // fresh figures for the same process.
    auto cpuNow = [] {
        timespec t{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
    };
    const auto until = cpuNow() + std::chrono::milliseconds(60);
    volatile unsigned long spin = 0;
    while (cpuNow() < until)
        spin = spin + 1;
    auto later = table.usage(::getpid(), true);
    ASSERT_TRUE(later);
    EXPECT_EQ(later->start, u->start);
    EXPECT_GT(later->cpuTime, u->cpuTime);
    EXPECT_GT(table.openFiles(), 0u);

    // Whether it ran is told by its CPU-time clock, read as the clock this process has of itself.
    auto processTime = [] {
        timespec t{};
        ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return static_cast<std::uint64_t>(t.tv_sec) * 1'000'000'000ull + static_cast<std::uint64_t>(t.tv_nsec);
    };
    const std::uint64_t before = processTime();
    const std::optional<std::uint64_t> own = processRunTime(::getpid());
    const std::uint64_t after = processTime();
    ASSERT_TRUE(own);
    EXPECT_GE(*own, before);
    EXPECT_LE(*own, after);
    // The CPU time reported is that clock's, not whole 10 ms ticks.
    const std::uint64_t sampledFrom = processTime();
    auto sampled = table.usage(::getpid(), true);
    const std::uint64_t sampledTo = processTime();
    ASSERT_TRUE(sampled);
    EXPECT_GE(sampled->cpuTime, sampledFrom);
    EXPECT_LE(sampled->cpuTime, sampledTo);
    // No process, no time.
    EXPECT_FALSE(processRunTime(0));
    EXPECT_FALSE(processRunTime(-1));
    EXPECT_FALSE(processRunTime(std::numeric_limits<std::int32_t>::max()));

    // Kernel threads, where the machine shows them, count as the system under their bracketed name.
    auto kthreadd = table.origin(2);
    if (kthreadd && kthreadd->path == "[kthreadd]") {
        EXPECT_EQ(*kthreadd->app, tavrix::AppIdentity::system());
    }
}

TEST(LinuxProcessTableLive, aBusyProcessShowsItsCPUShareAndItsChildCountsUnderIt) {
    // One full core in the burner, half a core in its child.
    std::string helper = std::string(TAVRIX_TEST_HELPERS) + "/cpu_burner";
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const char* argv[] = {helper.c_str(), "1.0", "0.5", "30", nullptr};
    pid_t burner = 0;
    ASSERT_EQ(posix_spawn(&burner, helper.c_str(), &actions, nullptr, const_cast<char**>(argv), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    char line[32] = {};
    ssize_t n = ::read(out[0], line, sizeof line - 1);
    ::close(out[0]);
    ASSERT_GT(n, 0);
    const pid_t child = static_cast<pid_t>(std::atoi(line));
    ASSERT_GT(child, 0);

    // What the two really got, read independently around the sampler's interval: on a busy machine (a CI run
    // with other tests beside it) they get less than they ask for.
    auto cpuSeconds = [](pid_t pid) {
        auto text = tavrix::linux_text::readFile("/proc/" + std::to_string(pid) + "/stat").value_or("");
        std::string_view rest = std::string_view(text).substr(std::min(text.size(), text.rfind(')') + 1));
        double ticks = 0;
        for (int field = 3; field <= 15; ++field) {
            auto token = tavrix::linux_text::nextToken(rest);
            if (field == 14 || field == 15)
                ticks += static_cast<double>(tavrix::linux_text::parseU64(token).value_or(0));
        }
        return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
    };

    ProcessSampler sampler(std::make_shared<LinuxProcessTable>());
    const double parentBefore = cpuSeconds(burner), childBefore = cpuSeconds(child);
    const auto start = std::chrono::steady_clock::now();
    sampler.sample(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    auto list = sampler.sample(false);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double parentShare = (cpuSeconds(burner) - parentBefore) / elapsed;
    const double childShare = (cpuSeconds(child) - childBefore) / elapsed;

    // Another process's CPU time is read from the clock the system names for it.
    clockid_t childClock{};
    const bool named = ::clock_getcpuclockid(child, &childClock) == 0;
    auto namedTime = [&] {
        timespec t{};
        ::clock_gettime(childClock, &t);
        return static_cast<std::uint64_t>(t.tv_sec) * 1'000'000'000ull + static_cast<std::uint64_t>(t.tv_nsec);
    };
    const std::uint64_t low = named ? namedTime() : 0;
    const std::optional<std::uint64_t> ours = processRunTime(child);
    const std::uint64_t high = named ? namedTime() : 0;
    ::kill(burner, SIGTERM);
    ::waitpid(burner, nullptr, 0);
    ASSERT_TRUE(named);
    ASSERT_TRUE(ours);
    EXPECT_GT(*ours, 0u);
    EXPECT_GE(*ours, low);
    EXPECT_LE(*ours, high);

    auto find = [&](pid_t pid) {
        auto it = std::find_if(list.begin(), list.end(), [&](const ProcessSample& s) { return s.pid == pid; });
        return it == list.end() ? nullptr : &*it;
    };
    const ProcessSample* parent = find(burner);
    const ProcessSample* kid = find(child);
    ASSERT_TRUE(parent && kid);
    EXPECT_EQ(parent->name, "cpu_burner");
    EXPECT_NEAR(parent->cpu, parentShare, 0.15);
    EXPECT_NEAR(kid->cpu, childShare, 0.15);
    EXPECT_GT(parent->cpu, kid->cpu * 0.5); // the burner asks for twice its child's share

    auto groups = AppGrouping::group(list);
    auto group = std::find_if(groups.begin(), groups.end(), [&](const tavrix::AppGroup& g) {
        return std::any_of(g.processes.begin(), g.processes.end(), [&](auto& p) { return p.pid == burner; });
    });
    ASSERT_NE(group, groups.end());
    EXPECT_TRUE(std::any_of(group->processes.begin(), group->processes.end(), [&](auto& p) { return p.pid == child; }));
    EXPECT_GE(group->cpu, parent->cpu + kid->cpu - 1e-9);
}

TEST(LinuxProcessTableLive, aProcessThatWritesNowAndThenShowsWhatTheKernelCountedAtEveryTurn) {
    // The writer waits between commands without running, so most turns skip it and the 10 s round reads it now
    // and then. On the turns it wrote, its bytes and memory must be there at once, and on no turn may a byte be
    // counted twice or lost. The kernel's own counters, read here after each turn, are the measure. The file
    // lies in the build tree: a tmpfs counts no written bytes.
    const fs::path file = fs::current_path() / ("tavrix-io-writer-" + std::to_string(::getpid()) + ".bin");
    const std::string helper = std::string(TAVRIX_TEST_HELPERS) + "/io_writer";
    int toChild[2], fromChild[2];
    ASSERT_EQ(::pipe2(toChild, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(fromChild, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    const std::string fileName = file.string();
    const char* argv[] = {helper.c_str(), fileName.c_str(), nullptr};
    pid_t writer = 0;
    ASSERT_EQ(posix_spawn(&writer, helper.c_str(), &actions, nullptr, const_cast<char**>(argv), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    auto ask = [&](const char* command) {
        char answer = 0;
        if (*command && ::write(toChild[1], command, 1) != 1) return false;
        return ::read(fromChild[0], &answer, 1) == 1 && answer == 'k';
    };
    ASSERT_TRUE(ask("")) << "the writer did not start";

    auto field = [&](const char* name, const std::string& key) -> std::optional<std::uint64_t> {
        auto text = tavrix::linux_text::readFile("/proc/" + std::to_string(writer) + "/" + name);
        if (!text) return std::nullopt;
        std::istringstream lines(*text);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind(key + ":", 0) != 0) continue;
            std::uint64_t value = 0;
            std::istringstream(line.substr(key.size() + 1)) >> value;
            return value;
        }
        return std::nullopt;
    };
    auto kernelWritten = [&] { return field("io", "write_bytes"); };
    auto kernelFootprint = [&]() -> std::optional<std::uint64_t> {
        auto anon = field("status", "RssAnon"), shmem = field("status", "RssShmem");
        if (!anon || !shmem) return std::nullopt;
        return (*anon + *shmem + field("status", "VmSwap").value_or(0)) * 1024;
    };

    tavrix::test::VirtualClock clock;
    LinuxProcessTable::Options options;
    options.clock = &clock;
    ProcessSampler sampler(std::make_shared<LinuxProcessTable>(options), clock);
    sampler.sample(false);
    const auto initial = kernelWritten();
    ASSERT_TRUE(initial) << "no io counters on this kernel";
    auto lastWritten = initial;
    const std::set<int> writes = {2, 3, 4, 11, 26};
    std::uint64_t counted = 0;
    for (int turn = 1; turn <= 30; ++turn) {
        if (writes.contains(turn)) {
            ASSERT_TRUE(ask("w")) << turn;
        }
        clock.advance(1.0);
        auto list = sampler.sample(false);
        auto it = std::find_if(list.begin(), list.end(), [&](const ProcessSample& s) { return s.pid == writer; });
        ASSERT_NE(it, list.end()) << turn;
        const auto written = kernelWritten();
        const auto footprint = kernelFootprint();
        ASSERT_TRUE(written && footprint) << turn;
        // One second a turn, so the rate is the turn's bytes.
        EXPECT_EQ(it->diskWriteRate, static_cast<double>(*written - *lastWritten)) << turn;
        EXPECT_EQ(it->diskWritten, *written) << turn;
        EXPECT_NEAR(static_cast<double>(it->memory), static_cast<double>(*footprint), 0.02 * *footprint) << turn;
        counted += static_cast<std::uint64_t>(it->diskWriteRate);
        lastWritten = written;
    }
    ::close(toChild[1]);
    ::close(fromChild[0]);
    ::waitpid(writer, nullptr, 0);
    fs::remove(file);
    EXPECT_EQ(counted, *lastWritten - *initial);
    if (counted == 0) GTEST_SKIP() << "this file system counts no written bytes";
}

TEST(LinuxProcessTableLive, aProgramCountsUnderItselfFromTheSampleAfterItsExec) {
    const fs::path dir = fs::temp_directory_path() / ("tavrix-exec-live-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "applications");
    fs::create_directories(dir / "shims");
    const std::string helper = fs::canonical(std::string(TAVRIX_TEST_HELPERS) + "/cpu_burner").string();
    std::ofstream(dir / "applications" / "tavrix-burner.desktop")
        << "[Desktop Entry]\nType=Application\nName=Burner\nExec=" << helper << " 0.1\n";
    // A shim of the program's own name, as version managers install them: the name stays, the program changes.
    const fs::path shim = dir / "shims" / "cpu_burner";
    std::ofstream(shim) << "#!/bin/sh\nsleep 1\nexec " << helper << " \"$@\"\n";
    fs::permissions(shim, fs::perms::owner_all);

    tavrix::DesktopEntries::Options o;
    o.dataDirs = {dir.string()};
    auto entries = std::make_shared<tavrix::DesktopEntries>(o);
    auto table =
        std::make_shared<LinuxProcessTable>(LinuxProcessTable::Options{"/", std::nullopt, entries, true, std::nullopt});
    const std::string entry = (dir / "applications" / "tavrix-burner.desktop").string();
    ASSERT_NE(entries->byId("tavrix-burner"), nullptr);
    if (table->origin(::getpid())->app == tavrix::AppIdentity::system())
        GTEST_SKIP() << "the tests run as a system service: everything they start is the system";

    const std::string command = "sleep 1; exec " + helper + " 0.1 0 30";
    struct Start {
        const char* what;
        std::vector<std::string> argv;
    } starts[] = {
        {"exec from a shell", {"/bin/sh", "-c", command}},
        {"a shim", {shim.string(), "0.1", "0", "30"}},
    };
    for (const Start& start : starts) {
        SCOPED_TRACE(start.what);
        std::vector<char*> argv;
        for (const std::string& a : start.argv)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);

        ProcessSampler sampler(table);
        bool before = false, after = false;
        for (int round = 0; round < 100 && !after; ++round) {
            // The exec has happened when the link names the program before the sample is taken.
            std::error_code error;
            const bool execed = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", error) == helper;
            auto list = sampler.sample(false);
            auto it = std::find_if(list.begin(), list.end(), [&](const ProcessSample& s) { return s.pid == pid; });
            ASSERT_NE(it, list.end());
            if (execed) {
                EXPECT_EQ(it->path, helper);
                EXPECT_EQ(it->app, (tavrix::AppIdentity{tavrix::AppIdentity::Kind::app, entry}));
                after = true;
            } else if (it->path != helper) {
                EXPECT_NE(it->app.id, entry);
                before = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        EXPECT_TRUE(before) << "the program ran before it was sampled";
        EXPECT_TRUE(after);
    }
    fs::remove_all(dir);
}

TEST(LinuxProcessTable, theFdsOfAProcessThatDidNotRunAreNotListedAgain) {
    MovingTree tree("fds");
    // 900 and 901 stand still in CPU time (901 has a second thread, counted in it too); 902's cannot be told.
    tree.stat(900, 1, 10, 5000);
    tree.stat(901, 1, 10, 5000, 100, 2);
    tree.stat(902, 1, 10, 5000);
    for (int pid : {900, 901, 902}) {
        if (pid != 902) tree.ran(pid, 5000);
        tree.io(pid, 0);
        tree.memory(pid, 1000);
    }
    // Their first turns, then a round: each is listed at least once.
    for (int second = 1; second <= 15; ++second)
        tree.turn();
    const std::uint64_t active = tree.table->lastActive(900);
    const std::uint64_t listed = tree.files->listings();
    const std::uint64_t statLines = tree.table->statReadings();
    EXPECT_NE(active, 0u);
    EXPECT_GE(listed, 3u);
    for (int second = 1; second <= 20; ++second)
        tree.turn();
    EXPECT_EQ(tree.table->statReadings(), statLines + 20u) << "only the one whose CPU time is unknown, every turn";
    EXPECT_EQ(tree.table->lastActive(900), active);
    EXPECT_EQ(tree.table->lastActive(901), active);
    EXPECT_GT(tree.table->lastActive(902), active);
    EXPECT_EQ(tree.files->listings(), listed + 2u) << "only the one whose CPU time is unknown, once per round";

    // Once it ran (and opened the GPU), it is listed on its next round.
    tree.ran(900, 5100);
    tree.openGPU(900);
    int seenAt = 0;
    for (int second = 1; second <= 10 && seenAt == 0; ++second) {
        tree.turn();
        if (tree.gpuHolders().contains(900)) seenAt = second;
    }
    EXPECT_GE(seenAt, 1) << "its fds are listed again within 10 s";
}
