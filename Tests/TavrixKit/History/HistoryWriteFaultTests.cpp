/*
 * Drives a HistoryStore into write failures (a lock held by another connection, a full disk, a
 * folder that cannot be made) and checks what it reports meanwhile and what is in the file
 * afterwards. Snapshots carry their own time, so minutes and hours pass in a few calls without
 * sleeping. Each test sets up the obstacle, records through it, reads the status while it still
 * stands, removes it and records again. Standard error is captured around that stretch, so a
 * message repeated at every failed try shows up in the count. Rows are read back through a
 * separate HistoryFile connection.
 */
#include "TavrixKit/History/HistoryStore.hpp"

#include "TavrixKit/History/HistoryTestSupport.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include <fcntl.h>
#include <unistd.h>

using namespace tavrix;
using namespace tavrix::test;

namespace {

namespace fs = std::filesystem;

// Divides evenly by 3600, so kTen + 3600 is the next hour and kTen + 60 * m is the exact `ts` of a
// minute row.
constexpr std::int64_t kTen = 1'748'858'400; // the start of an hour

// Moves on by one character after a match, so overlapping matches count too: "aa" is found twice
// in "aaa".
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// One app with fixed figures, so that each recorded snapshot adds exactly one to the `samples` of
// app "a" in its hour.
LiveSnapshot withApp(double t, double cpu) {
    auto s = lightSnapshot(t, cpu);
    s.apps = {app("a", 1.0, 1000)};
    return s;
}

// Absent both for a missing row and for a NULL figure. Callers that need a value fall back to -1,
// which no test here records.
std::optional<double> cpuAt(HistoryFile& file, std::int64_t ts) {
    return file.number("SELECT cpu FROM minute WHERE ts = " + std::to_string(ts));
}

// The lock spans two boundaries at once: the minute from 3540 to 3600 and the hour ending at 3600.
// Neither the finished minute row nor the pending app totals may be lost because their first write
// failed.
TEST(HistoryWriteFault, aLockHeldAcrossAMinuteAndAnHourKeepsTheirRowsForTheNextWrite) {
    TempFolder folder;
    const auto path = folder / "history.sqlite";
    HistoryStore store(path);
    // Opened only after the store's flush, so the tables exist before this connection uses them.
    HistoryFile other(openedAt(store, path));
    store.record(withApp(kTen + 10, 0.2), 10).get();   // the first app totals are written at once
    store.record(withApp(kTen + 3300, 0.2), 10).get(); // and again 300 s on
    store.record(withApp(kTen + 3590, 0.2), 10).get(); // pending when the hour ends

    ::testing::internal::CaptureStderr();
    other.execute("BEGIN IMMEDIATE"); // another program holds the write lock past the busy timeout
    // All three fall in the minute that starts at 3600, and each is waited for, so the writes they
    // cause have met the lock before the status is read.
    for (std::int64_t t : {kTen + 3610, kTen + 3630, kTen + 3650})
        store.record(withApp(static_cast<double>(t), 0.4), 10).get();
    // Must be read before COMMIT: the next write that succeeds turns the status back to recording.
    const auto whileLocked = store.status();
    other.execute("COMMIT");
    // Starts the minute at 3660, which completes the one at 3600 and gives the store a reason to
    // write again.
    store.record(withApp(kTen + 3670, 0.6), 10).get();
    store.flush().get();
    const std::string log = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(whileLocked.state, HistoryStatus::State::failing);
    EXPECT_NE(whileLocked.text.find("locked"), std::string::npos) << whileLocked.text;
    // Several writes may fail under the lock, but one outage gives one message.
    EXPECT_EQ(occurrences(log, "cannot write the history"), 1u) << log;
    EXPECT_EQ(store.status(), (HistoryStatus{HistoryStatus::State::recording, ""}));
    // The sample at 3590 belongs to the minute 3540, which ended while the lock was held.
    EXPECT_DOUBLE_EQ(cpuAt(other, kTen + 3540).value_or(-1), 0.2);
    EXPECT_DOUBLE_EQ(cpuAt(other, kTen + 3600).value_or(-1), 0.4);
    // Samples at 10, 3300 and 3590. The third was still unwritten when the hour turned, so a 2
    // here would mean it was lost.
    EXPECT_EQ(other.number("SELECT samples FROM app_hour WHERE hour = " + std::to_string(kTen)), 3);
    // Samples at 3610, 3630, 3650 and 3670: three taken under the lock and one after it.
    EXPECT_EQ(other.number("SELECT samples FROM app_hour WHERE hour = " + std::to_string(kTen + 3600)), 4);
}

/// Fills the file system that holds `folder`; the filler goes with `freeSpace`.
class Filler {
public:
    // A short write still returns a positive count and the loop goes on, so it ends when not even
    // one more byte fits. The file stays in place after closing and keeps the space taken.
    explicit Filler(const fs::path& folder) : path_(folder / "filler") {
        int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        std::string block(4096, 'f');
        while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
        }
        if (fd >= 0) ::close(fd);
    }
    // The descriptor is already closed, so removing the name gives the blocks back at once.
    void freeSpace() { fs::remove(path_); }

private:
    fs::path path_;
};

TEST(HistoryWriteFault, minutesRecordedOnAFullDiskAreWrittenOnceSpaceReturnsAnHourAtMost) {
    TempFolder folder;
    // Declared after the TempFolder and so destroyed before it: the mount is gone when the folder
    // is removed. The small size lets the filler use up the space quickly.
    ScopedTmpfs disk(folder / "disk", "size=512k,mode=0700");
    if (!disk.mounted()) GTEST_SKIP() << "this process may not mount a file system";
    const auto path = folder / "disk" / "history.sqlite";
    {
        HistoryStore store(path);
        // Creates the database and writes the first minute while there is still room. Left
        // pending, that minute would be the oldest one waiting and would be dropped.
        store.record(lightSnapshot(kTen, 0.0), std::nullopt).get();
        store.flush().get();

        ::testing::internal::CaptureStderr();
        Filler filler(folder / "disk");
        // Ninety minutes go by on a full disk: only the last hour of them can wait.
        for (std::int64_t m = 1; m <= 90; ++m)
            for (std::int64_t s : {5, 35})
                store.record(lightSnapshot(static_cast<double>(kTen + 60 * m + s), static_cast<double>(m) / 100),
                             std::nullopt);
        // The 180 samples above are queued without waiting. Operations run in order, so this
        // returns after the last of them has been handled.
        store.flush().get();
        const auto whileFull = store.status();
        filler.freeSpace();
        // Begins minute 91. With space available again, this one record must write the whole
        // backlog and clear the failure.
        store.record(lightSnapshot(static_cast<double>(kTen + 60 * 91), 0.5), std::nullopt).get();
        const std::string log = ::testing::internal::GetCapturedStderr();

        EXPECT_EQ(whileFull.state, HistoryStatus::State::failing);
        EXPECT_NE(whileFull.text.find("full"), std::string::npos) << whileFull.text;
        EXPECT_EQ(occurrences(log, "cannot write the history"), 1u) << log;
        EXPECT_EQ(store.status().state, HistoryStatus::State::recording);
    }
    // Opened after the store's scope has ended, because minute 91 is written when the store
    // closes.
    HistoryFile file(path);
    EXPECT_EQ(file.count("minute"), 1 + 60 + 1); // the first, the hour that waited, the last (at closing)
    // Sixty minutes can wait, so of 1 to 90 the ones kept are 31 to 90, and 30 is the newest one
    // dropped.
    EXPECT_FALSE(cpuAt(file, kTen + 60 * 30));
    for (std::int64_t m = 31; m <= 90; ++m)
        EXPECT_NEAR(cpuAt(file, kTen + 60 * m).value_or(-1), static_cast<double>(m) / 100, 1e-12) << m;
}

TEST(HistoryWriteFault, historyThatCouldNotOpenOnAFullDiskComesBackOnceSpaceReturnsAndSaysSo) {
    TempFolder folder;
    ScopedTmpfs disk(folder / "disk", "size=512k,mode=0700");
    if (!disk.mounted()) GTEST_SKIP() << "this process may not mount a file system";
    const auto path = folder / "disk" / "history.sqlite";
    // Outlives the store, whose callback holds a reference to it, and is read after the store is
    // gone.
    std::vector<HistoryStatus> seen;
    {
        // Comes before the store here, so the database cannot even be created and the state is off
        // rather than failing.
        Filler filler(folder / "disk");
        ::testing::internal::CaptureStderr();
        HistoryStore store(path);
        store.onStatusChange([&](const HistoryStatus& status) { seen.push_back(status); });
        // A snapshot every 5 s of virtual time: a minute on the full disk, then space comes back.
        std::int64_t t = kTen;
        for (; t < kTen + 60; t += 5)
            store.record(lightSnapshot(static_cast<double>(t), 0.25), std::nullopt).get();
        const auto whileFull = store.status();
        filler.freeSpace();
        const std::int64_t freed = t;
        for (; t < freed + 120; t += 5)
            store.record(lightSnapshot(static_cast<double>(t), 0.75), std::nullopt).get();
        store.flush().get();
        const std::string log = ::testing::internal::GetCapturedStderr();

        EXPECT_EQ(whileFull.state, HistoryStatus::State::off);
        EXPECT_NE(whileFull.text.find("tried again"), std::string::npos) << whileFull.text;
        // The store tries to open again while the disk is full, but the failure is logged once.
        EXPECT_EQ(occurrences(log, "history is off"), 1u) << log;
        EXPECT_EQ(occurrences(log, "history is recorded again"), 1u) << log;
        const auto back = store.status();
        EXPECT_EQ(back.state, HistoryStatus::State::recording);
        EXPECT_NE(back.text.find("recorded again"), std::string::npos) << back.text;
        // Recorded again within a minute of the space coming back.
        HistoryFile file(path);
        auto first = file.number("SELECT min(ts) FROM minute");
        ASSERT_TRUE(first);
        // A row's `ts` is the start of its minute. With `freed` at kTen + 60, the first row may be
        // no later than kTen + 120.
        EXPECT_LE(*first, static_cast<double>((freed + 60) / 60 * 60));
        // A minute holds the mean of its samples, so exactly 0.75 needs a minute made up wholly of
        // samples taken after the space came back.
        EXPECT_EQ(file.number("SELECT max(cpu) FROM minute"), 0.75);
    }
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().state, HistoryStatus::State::recording);
}

TEST(HistoryWriteFault, historyOffForAReasonThatPassesIsOpenedAgainWithinAMinuteOfSnapshots) {
    // Any user can set this up: a file stands where the history's folder goes, and is then taken away.
    TempFolder folder;
    const auto blocker = folder / "Tavrix";
    { std::ofstream(blocker) << "in the way"; }
    ::testing::internal::CaptureStderr();
    // The parent of this path is a regular file, so the folder cannot be made and the store starts
    // in the off state.
    HistoryStore store(blocker / "history.sqlite");
    std::int64_t t = kTen;
    for (; t < kTen + 90; t += 5)
        store.record(lightSnapshot(static_cast<double>(t), 0.25), std::nullopt).get();
    EXPECT_EQ(store.status().state, HistoryStatus::State::off);
    fs::remove(blocker);
    const std::int64_t cleared = t;
    // The bound of 600 s ends the loop if the store never recovers, so the test fails instead of
    // hanging.
    while (store.status().state != HistoryStatus::State::recording && t < cleared + 600) {
        store.record(lightSnapshot(static_cast<double>(t), 0.75), std::nullopt).get();
        t += 5;
    }
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(store.status().state, HistoryStatus::State::recording);
    // `t` has already moved past the snapshot that brought history back: reopening at cleared + 55
    // gives 60, the largest value allowed.
    EXPECT_LE(t - cleared, 60) << "seconds of snapshots before history was back";
    EXPECT_EQ(occurrences(log, "history is off"), 1u) << log;
    EXPECT_EQ(occurrences(log, "history is recorded again"), 1u) << log;
}

} // namespace
