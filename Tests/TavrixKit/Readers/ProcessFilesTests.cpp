// The per-process fd index: which fds are listed when, and who holds a socket.
#include "TavrixKit/Platform/Linux/LinuxProcessFiles.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrix::platform {
namespace {

namespace fs = std::filesystem;
using Key = LinuxProcessFiles::ProcessKey;
using DrmFile = LinuxProcessFiles::DrmFile;

TEST(ProcessFiles, fdLinks) {
    struct Case {
        const char* link;
        std::optional<std::uint64_t> socket;
        bool drm;
    };
    const Case cases[] = {
        {"socket:[12345]", 12345, false},
        {"socket:[0]", 0, false},
        {"socket:[]", std::nullopt, false},
        {"socket:[12a]", std::nullopt, false},
        {"socket:[+5]", std::nullopt, false},
        {"socket:[99999999999999999999999]", std::nullopt, false},
        {"socket:[12", std::nullopt, false},
        {"pipe:[12345]", std::nullopt, false},
        {"anon_inode:[eventfd]", std::nullopt, false},
        {"/dev/dri/renderD128", std::nullopt, true},
        {"/dev/dri/card0", std::nullopt, true},
        {"/dev/dri/", std::nullopt, false},
        {"/dev/dri/by-path/pci-0000:00:02.0-card", std::nullopt, false},
        {"/dev/null", std::nullopt, false},
        {"/home/me/dev/dri/card0", std::nullopt, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(socketInode(c.link), c.socket) << c.link;
        EXPECT_EQ(isDrmDevice(c.link), c.drm) << c.link;
    }
}

TEST(ProcessFiles, statusAndStatFields) {
    EXPECT_EQ(parseStatusUid("Name:\tbash\nUid:\t1000\t1001\t1002\t1003\nGid:\t5\n"), 1000u);
    EXPECT_EQ(parseStatusUid("Name:\tbash\n"), std::nullopt);
    EXPECT_EQ(parseStatusUid("Uid:\tx\n"), std::nullopt);

    const char* stat = "4242 (a (weird) name) S 1 4242 4242 0 -1 4194560 100 0 0 0 7 3 0 0 20 0 1 0 987654 "
                       "1000 20 18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 0 17 3 0 0 0 0 0";
    EXPECT_EQ(parseStatStartTicks(stat), 987654u);
    EXPECT_EQ(parseStatStartTicks("1 (init) S 1 1"), std::nullopt);
    EXPECT_EQ(parseStatStartTicks("no parenthesis"), std::nullopt);
}

TEST(ProcessFiles, readsThisProcessStartTime) {
    auto keys = LinuxProcessFiles::readProcessKeys();
    auto self = std::find_if(keys.begin(), keys.end(), [](const Key& k) { return k.pid == ::getpid(); });
    ASSERT_NE(self, keys.end());
    EXPECT_GT(self->start, 0u);
    auto again = LinuxProcessFiles::readProcessKeys();
    EXPECT_NE(std::find(again.begin(), again.end(), *self), again.end());
}

/// A /proc tree a test changes between samples.
struct ProcTree {
    fs::path root;
    ProcTree() {
        root = fs::temp_directory_path() / ("tavrix-fds-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
    }
    ~ProcTree() { fs::remove_all(root); }

    fs::path folder(int pid) const { return root / "proc" / std::to_string(pid); }
    void process(int pid, unsigned uid) const {
        fs::create_directories(folder(pid) / "fd");
        std::ofstream(folder(pid) / "status")
            << "Name:\tp\nUid:\t" << uid << "\t" << uid << "\t" << uid << "\t" << uid << "\n";
    }
    void fd(int pid, int fd, const std::string& link) const {
        fs::remove(folder(pid) / "fd" / std::to_string(fd));
        fs::create_symlink(link, folder(pid) / "fd" / std::to_string(fd));
    }
    void close(int pid, int fd) const { fs::remove(folder(pid) / "fd" / std::to_string(fd)); }
};

struct Index {
    std::uint64_t now = std::uint64_t{1} << 50;
    std::unique_ptr<LinuxProcessFiles> files;
    explicit Index(const ProcTree& tree, std::size_t keepNumbersFrom = 32) {
        LinuxProcessFiles::Options options;
        options.root = tree.root;
        options.uid = 1000;
        options.keepNumbersFrom = keepNumbersFrom;
        options.bootTime = [this] { return now; };
        files = std::make_unique<LinuxProcessFiles>(options);
    }
    std::vector<DrmFile> drm() const {
        std::vector<DrmFile> out;
        files->drmFiles(out);
        std::sort(out.begin(), out.end(),
                  [](auto& a, auto& b) { return std::tie(a.process.pid, a.fd) < std::tie(b.process.pid, b.fd); });
        return out;
    }
};

TEST(ProcessFiles, listsANewProcessOnceAndForgetsItWhenGone) {
    ProcTree tree;
    tree.process(10, 1000);
    tree.fd(10, 0, "/dev/null");
    tree.fd(10, 5, "/dev/dri/renderD128");
    tree.fd(10, 6, "socket:[700]");
    tree.process(11, 0); // another user's
    tree.fd(11, 3, "/dev/dri/card0");
    tree.fd(11, 4, "socket:[701]");
    Index index(tree);

    index.files->refresh({{10, 1}, {11, 2}});
    EXPECT_EQ(index.files->listings(), 1u);
    EXPECT_EQ(index.drm(), (std::vector<DrmFile>{{{10, 1}, 5}}));
    EXPECT_EQ(index.files->socketOwner(700), (Key{10, 1}));
    EXPECT_EQ(index.files->socketOwner(701), std::nullopt);

    // Steady state: nothing is listed again, even when the process opens more files.
    tree.fd(10, 7, "/dev/dri/card0");
    for (int i = 0; i < 3; ++i)
        index.files->refresh({{10, 1}, {11, 2}});
    EXPECT_EQ(index.files->listings(), 1u);
    EXPECT_EQ(index.drm().size(), 1u);

    // The same pid with another start time is another process.
    index.files->refresh({{10, 99}, {11, 2}});
    EXPECT_EQ(index.files->listings(), 2u);
    EXPECT_EQ(index.drm(), (std::vector<DrmFile>{{{10, 99}, 5}, {{10, 99}, 7}}));

    index.files->refresh({{11, 2}});
    EXPECT_TRUE(index.drm().empty());
    EXPECT_EQ(index.files->socketOwner(700), std::nullopt);
}

TEST(ProcessFiles, unknownSocketsAreLookedForAtMostOncePerSample) {
    ProcTree tree;
    tree.process(20, 1000);
    tree.fd(20, 3, "socket:[800]");
    tree.process(21, 1000);
    tree.process(22, 0); // another user's: never listed
    tree.fd(22, 3, "socket:[810]");
    Index index(tree);
    index.files->refresh({{20, 5}, {21, 6}, {22, 7}});
    EXPECT_EQ(index.files->listings(), 2u);

    index.files->lookFor({800}); // known: nothing to look for, and the sample keeps its search
    EXPECT_EQ(index.files->listings(), 2u);

    tree.fd(21, 4, "socket:[801]");
    tree.fd(21, 5, "socket:[802]");
    EXPECT_EQ(index.files->socketOwner(801), std::nullopt);
    index.files->lookFor({800, 801, 802});
    EXPECT_EQ(index.files->listings(), 3u) << "the newest process holds both: the search stops there";
    EXPECT_EQ(index.files->socketOwner(801), (Key{21, 6}));
    EXPECT_EQ(index.files->socketOwner(802), (Key{21, 6}));

    tree.fd(20, 6, "socket:[803]");
    index.files->lookFor({803, 810, 999}); // this sample has had its search
    EXPECT_EQ(index.files->socketOwner(803), std::nullopt);
    EXPECT_EQ(index.files->listings(), 3u);

    // Next sample: 21 found a socket last time, so it is listed first; then 20, which holds it.
    index.files->refresh({{20, 5}, {21, 6}, {22, 7}});
    index.files->lookFor({803, 810, 999});
    EXPECT_EQ(index.files->socketOwner(803), (Key{20, 5}));
    EXPECT_EQ(index.files->socketOwner(810), std::nullopt);
    EXPECT_EQ(index.files->listings(), 5u);
}

TEST(ProcessFiles, aSharedSocketBelongsToTheProcessThatStartedFirst) {
    ProcTree tree;
    for (int pid : {30, 31, 32}) {
        tree.process(pid, 1000);
        tree.fd(pid, 3, "socket:[900]");
    }
    Index index(tree);
    index.files->refresh({{31, 50}, {30, 70}, {32, 50}});
    EXPECT_EQ(index.files->socketOwner(900), (Key{31, 50}));

    index.files->refresh({{30, 70}, {32, 50}}); // forgotten with its holder, found again by a search
    EXPECT_EQ(index.files->socketOwner(900), std::nullopt);
    index.files->lookFor({900});
    EXPECT_EQ(index.files->socketOwner(900), (Key{30, 70})) << "the newest is listed first and the search stops";
}

TEST(ProcessFiles, aYoungProcessIsListedOnceMoreWhenItHasSettled) {
    // Pids at the start of the relisting round, so their round comes 10 s after they were met.
    const int young = 64, old = 128;
    ProcTree tree;
    tree.process(young, 1000);
    tree.process(old, 1000);
    Index index(tree);
    const std::uint64_t second = 1'000'000'000;
    const std::vector<Key> live{{young, 99 * second}, {old, 10 * second}}; // one started a second ago
    index.now = 100 * second;
    index.files->refresh(live);
    EXPECT_EQ(index.files->listings(), 2u);

    tree.fd(young, 8, "/dev/dri/renderD128"); // it opens the GPU after it started
    for (std::uint64_t s = 101; s <= 108; ++s) {
        index.now = s * second;
        index.files->refresh(live);
    }
    EXPECT_TRUE(index.drm().empty());

    index.now = 109 * second; // 10 s old, a second before its round
    index.files->refresh(live);
    EXPECT_EQ(index.drm(), (std::vector<DrmFile>{{{young, 99 * second}, 8}}));
    EXPECT_EQ(index.files->listings(), 3u);

    index.now = 110 * second; // the old one's round; the young one was just listed
    index.files->refresh(live);
    EXPECT_EQ(index.files->listings(), 4u);
}

TEST(ProcessFiles, everyProcessIsListedAgainWithinTenSeconds) {
    // Pids at the start of the relisting round: their first turn comes a full round after they were met; 100
    // is further on the round.
    const std::vector<int> pids{64, 128, 100};
    ProcTree tree;
    for (int pid : pids)
        tree.process(pid, 1000);
    Index index(tree);
    const std::uint64_t second = 1'000'000'000;
    std::vector<Key> live;
    for (int pid : pids)
        live.push_back({pid, 1});
    index.now = 100 * second;
    index.files->refresh(live);
    for (int pid : pids)
        tree.fd(pid, 9, "/dev/dri/renderD128"); // each opens the GPU afterwards

    std::map<int, int> seen; // pid → the second its new fd was first listed
    for (int s = 1; s <= 25; ++s) {
        index.now = (100 + static_cast<std::uint64_t>(s)) * second;
        index.files->refresh(live);
        for (const DrmFile& file : index.drm())
            seen.try_emplace(file.process.pid, s);
    }
    // 100 is 36/64 of the round along: it comes due at 100 + 10 - 5.625 s, listed in the sample before.
    EXPECT_EQ(seen, (std::map<int, int>{{64, 10}, {128, 10}, {100, 4}}));
    EXPECT_EQ(index.files->listings(), 3u + 2u + 2u + 3u) << "listed once per round, not every sample";
}

TEST(ProcessFiles, aProcessWithManyFilesIsListedByWhatChanged) {
    const int pid = 64; // at the start of both rounds: relisted 10 s after it was met, every link read at 60 s
    ProcTree tree;
    tree.process(pid, 1000);
    tree.fd(pid, 0, "/dev/null");
    tree.fd(pid, 3, "socket:[1000]");
    tree.fd(pid, 4, "/dev/dri/renderD128");
    tree.fd(pid, 5, "/home/me/notes.txt");
    Index index(tree, 1);
    const std::uint64_t second = 1'000'000'000;
    const std::vector<Key> live{{pid, 1}};
    auto sampleUntil = [&](std::uint64_t last) {
        for (std::uint64_t s = index.now / second + 1; s <= last; ++s) {
            index.now = s * second;
            index.files->refresh(live);
        }
    };
    index.now = 100 * second;
    index.files->refresh(live);
    EXPECT_EQ(index.files->linksRead(), 4u);

    // Fds come and go: only the new numbers' links are read, and what the gone ones held is dropped.
    tree.fd(pid, 6, "socket:[1001]");
    tree.fd(pid, 7, "/dev/dri/card0");
    tree.close(pid, 3);
    tree.close(pid, 4);
    sampleUntil(110);
    EXPECT_EQ(index.files->listings(), 2u);
    EXPECT_EQ(index.files->linksRead(), 4u + 2u);
    EXPECT_EQ(index.drm(), (std::vector<DrmFile>{{{pid, 1}, 7}}));
    EXPECT_EQ(index.files->socketOwner(1000), std::nullopt);
    EXPECT_EQ(index.files->socketOwner(1001), (Key{pid, 1}));

    // Unchanged numbers: listed, no link read.
    sampleUntil(120);
    EXPECT_EQ(index.files->listings(), 3u);
    EXPECT_EQ(index.files->linksRead(), 6u);

    // Numbers closed and opened again pointing elsewhere look unchanged to the cheap listing.
    tree.fd(pid, 5, "socket:[1002]");
    tree.fd(pid, 0, "/dev/dri/renderD129");
    tree.fd(pid, 7, "/dev/null");
    sampleUntil(130);
    EXPECT_EQ(index.files->linksRead(), 6u);
    // A socket there is new to the connection table, so it is looked for: the cheap listing finds nothing, and
    // every link is read.
    EXPECT_EQ(index.files->socketOwner(1002), std::nullopt);
    index.files->lookFor({1002});
    EXPECT_EQ(index.files->socketOwner(1002), (Key{pid, 1}));
    EXPECT_EQ(index.files->socketOwner(1001), (Key{pid, 1}));
    EXPECT_EQ(index.files->linksRead(), 6u + 4u);
    EXPECT_EQ(index.drm(), (std::vector<DrmFile>{{{pid, 1}, 0}}));

    // A GPU opened in a reused number, with no socket to look for, is found on the slower round that reads
    // every link, a minute after the search read them.
    tree.fd(pid, 5, "/dev/dri/renderD128");
    sampleUntil(189);
    EXPECT_EQ(index.drm(), (std::vector<DrmFile>{{{pid, 1}, 0}}));
    EXPECT_EQ(index.files->linksRead(), 10u);
    sampleUntil(190);
    EXPECT_EQ(index.drm(), (std::vector<DrmFile>{{{pid, 1}, 0}, {{pid, 1}, 5}}));
    EXPECT_EQ(index.files->linksRead(), 10u + 4u);
}

TEST(ProcessFiles, thisProcessSocketInAReusedNumberIsFound) {
    LinuxProcessFiles::Options options;
    options.keepNumbersFrom = 1;
    options.rereadEvery = std::uint64_t{86'400} * 1'000'000'000; // not within this test, whatever the pid
    std::uint64_t now = std::uint64_t{1} << 50;
    options.bootTime = [&now] { return now; };
    LinuxProcessFiles files(options);
    auto keys = LinuxProcessFiles::readProcessKeys();
    auto self = std::find_if(keys.begin(), keys.end(), [](const Key& k) { return k.pid == ::getpid(); });
    ASSERT_NE(self, keys.end());
    const std::vector<Key> live{*self};
    auto inode = [](int fd) {
        struct stat st {};
        EXPECT_EQ(::fstat(fd, &st), 0);
        return static_cast<std::uint64_t>(st.st_ino);
    };
    auto nextRound = [&] {
        now += LinuxProcessFiles::relistEvery + 1;
        files.refresh(live);
    };

    int file = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    int first[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, first), 0);
    files.refresh(live);
    EXPECT_EQ(files.socketOwner(inode(first[0])), *self);

    int second[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, second), 0);
    const auto read = files.linksRead();
    nextRound();
    EXPECT_EQ(files.linksRead(), read + 2) << "only the two new fds";
    EXPECT_EQ(files.socketOwner(inode(second[1])), *self);

    // The file's number now holds a socket.
    int third[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, third), 0);
    ASSERT_EQ(::dup3(third[0], file, O_CLOEXEC), file);
    ::close(third[0]);
    ::close(third[1]);
    nextRound();
    EXPECT_EQ(files.linksRead(), read + 2);
    files.lookFor({inode(file)});
    EXPECT_EQ(files.socketOwner(inode(file)), *self);

    for (int fd : {file, first[0], first[1], second[0], second[1]})
        ::close(fd);
}

TEST(ProcessFiles, aProcessWhoseFilesCannotBeReadHoldsNothing) {
    ProcTree tree;
    tree.process(50, 1000);
    fs::remove(tree.folder(50) / "fd");
    Index index(tree);
    index.files->refresh({{50, 1}, {51, 1}}); // 51 has no folder at all: ended meanwhile
    EXPECT_TRUE(index.drm().empty());
    index.files->lookFor({1});
    EXPECT_EQ(index.files->socketOwner(1), std::nullopt);
}

} // namespace
} // namespace tavrix::platform
