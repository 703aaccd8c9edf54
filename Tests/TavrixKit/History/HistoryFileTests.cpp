/*
 * Checks what a HistoryStore does with its database file: where it goes, who may read it, and what
 * happens when something else is already there. A test builds a file or folder, opens a store on
 * it, usually through openStore, then compares status, log text, folder listing or bytes with what
 * was there before. Content that is not a fitting database is moved aside and recording starts
 * afresh; a file that cannot be locked, written or opened turns history off and stays untouched.
 * Each of these two outcomes has one parameterised test with its cases listed after it.
 */
#include "TavrixKit/History/HistoryStore.hpp"

#include "TavrixKit/History/HistoryTestSupport.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <thread>

using namespace tavrix;
using namespace tavrix::test;

namespace {

namespace fs = std::filesystem;

constexpr double kTen = 1'748'858'400;

// Follows symbolic links. A missing path does not throw: its permissions are reported as unknown,
// which the mask turns into 07777, so a comparison with 0600 or 0700 fails.
fs::perms modeOf(const fs::path& p) {
    return fs::status(p).permissions() & fs::perms::mask;
}

// Counts overlapping matches too, because the search resumes one character after the last hit:
// "aa" is found twice in "aaa".
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Lists one level. Directory iteration has no defined order, so the paths are sorted; two listings
// of an unchanged folder then compare equal as vectors.
std::vector<fs::path> filesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

/// A store at `path`, once its opening is over; what it wrote to standard error meanwhile goes to `log`.
std::unique_ptr<HistoryStore> openStore(const fs::path& path, std::string& log) {
    ::testing::internal::CaptureStderr();
    // The capture has to be running before create and must not end until flush has returned: flush
    // waits its turn behind the opening, so by then the opening's messages are written. Google
    // Test allows one capture at a time, so a caller must not have its own running.
    auto store = HistoryStore::create(path);
    store->flush().get();
    log = ::testing::internal::GetCapturedStderr();
    return store;
}

TEST(HistoryLocation, followsXDGDataHomeElseTheHomeFolder) {
    {
        ScopedEnv data("XDG_DATA_HOME", "/data/user");
        ScopedEnv home("HOME", "/home/user");
        EXPECT_EQ(HistoryStore::defaultURL(), fs::path("/data/user/Tavrix/history.sqlite"));
    }
    // The elements of the braced list need one common type, and a bare nullptr is not a const
    // char*; hence the cast. A relative value counts as unset, as the XDG rules demand, and so
    // does an empty one.
    for (const char* ignored : {static_cast<const char*>(nullptr), "", "relative/data"}) {
        ScopedEnv data("XDG_DATA_HOME", ignored);
        ScopedEnv home("HOME", "/home/user");
        EXPECT_EQ(HistoryStore::defaultURL(), fs::path("/home/user/.local/share/Tavrix/history.sqlite"));
    }
    ScopedEnv data("XDG_DATA_HOME", nullptr);
    ScopedEnv home("HOME", nullptr); // the password entry's home folder then
    // The real home folder differs between machines, so the check is on the shape of the path:
    // absolute, with the usual ending.
    EXPECT_TRUE(HistoryStore::defaultURL().is_absolute()) << HistoryStore::defaultURL();
    EXPECT_TRUE(HistoryStore::defaultURL().string().ends_with("/.local/share/Tavrix/history.sqlite"));
    std::string log;
    // An empty path is not a request for a database in memory, which the default constructor
    // gives; it turns history off.
    EXPECT_EQ(openStore(fs::path(), log)->status().state, HistoryStatus::State::off);
}

TEST(HistoryLocation, createsMissingFoldersForTheOwnerOnly) {
    TempFolder folder;
    fs::create_directory(folder / "shared");
    // Set explicitly because create_directory applies the process's umask, which could leave the
    // folder with less than 0755.
    fs::permissions(folder / "shared", fs::perms(0755), fs::perm_options::replace);
    ScopedEnv data("XDG_DATA_HOME", (folder / "shared" / "data").c_str());

    std::string log;
    // Two levels are missing here, data and Tavrix, and both must come out as 0700.
    auto store = openStore(HistoryStore::defaultURL(), log);
    EXPECT_EQ(store->status(), (HistoryStatus{HistoryStatus::State::recording, ""}));
    EXPECT_TRUE(fs::exists(folder / "shared" / "data" / "Tavrix" / "history.sqlite"));
    EXPECT_EQ(modeOf(folder / "shared" / "data"), fs::perms::owner_all);
    EXPECT_EQ(modeOf(folder / "shared" / "data" / "Tavrix"), fs::perms::owner_all);
    EXPECT_EQ(modeOf(folder / "shared"), fs::perms(0755)); // not the history's folder: left alone
}

TEST(HistoryLocation, anExistingOpenFolderAndItsFilesBecomeTheUsersAlone) {
    for (bool existingFiles : {false, true}) {
        SCOPED_TRACE(existingFiles ? "files there, 0644" : "no files yet");
        TempFolder folder;
        const auto tavrix = folder / "Tavrix";
        const auto path = tavrix / "history.sqlite";
        fs::create_directory(tavrix);
        fs::permissions(tavrix, fs::perms(0755), fs::perm_options::replace);
        std::optional<HistoryFile> other; // keeps the -wal and -shm files there while the store opens
        if (existingFiles) {
            other.emplace(path);
            // Write-ahead mode is what brings -wal and -shm into being, and the CREATE TABLE puts
            // something in the log. SQLite removes both files when the last connection closes, so
            // this one has to stay open past the store's opening. The notes table is foreign to
            // the store and does not keep it from recording.
            other->execute("PRAGMA journal_mode=WAL");
            other->execute("CREATE TABLE notes (text TEXT)");
            for (const char* suffix : {"", "-wal", "-shm"})
                fs::permissions(path.string() + suffix, fs::perms(0644), fs::perm_options::replace);
        }
        std::string log;
        auto store = openStore(path, log);
        // The snapshot leaves a minute pending and the flush writes it, so the round without
        // earlier files has a log and an index to look at too.
        store->record(lightSnapshot(kTen, 0.5), std::nullopt).get();
        store->flush().get();

        EXPECT_EQ(store->status().state, HistoryStatus::State::recording) << store->status().text;
        EXPECT_EQ(modeOf(tavrix), fs::perms(0700));
        for (const char* suffix : {"", "-wal", "-shm"}) {
            // Checked first, so that a missing file is reported as missing and not as one with a
            // wrong mode.
            ASSERT_TRUE(fs::exists(path.string() + suffix)) << suffix;
            EXPECT_EQ(modeOf(path.string() + suffix), fs::perms(0600)) << suffix;
        }
    }
}

TEST(HistoryLocation, sizeCountsTheLogAndItsIndex) {
    TempFolder folder;
    const auto path = folder / "history.sqlite";
    // No file yet: the size is 0 and not an error.
    EXPECT_EQ(HistoryStore::fileSize(path), 0u);
    HistoryStore store(path);
    store.record(lightSnapshot(kTen, 0.5), std::nullopt).get();
    store.flush().get();
    // Measured while the store is open, because closing the last connection folds the log into the
    // database and removes -wal and -shm.
    std::uintmax_t expected = 0;
    for (const char* suffix : {"", "-wal", "-shm"})
        expected += fs::file_size(path.string() + suffix);
    // Guards the comparison below: with an empty log, leaving it out of the sum would go
    // unnoticed.
    EXPECT_GT(fs::file_size(path.string() + "-wal"), 0u);
    EXPECT_EQ(HistoryStore::fileSize(path), expected);
}

/// A small database with the history tables and `rows` minute rows, in rollback-journal mode, closed.
void makeDatabase(const fs::path& path, int rows = 1) {
    { HistoryStore store(path); }
    HistoryFile f(path);
    // The store above has made the tables and is closed again, so this is the sole connection, as
    // the change of mode requires. Leaving write-ahead mode folds the log into the main file and
    // removes -wal and -shm. The cases that compare bytes or make the folder read-only depend on
    // that one file holding everything.
    f.execute("PRAGMA journal_mode=DELETE");
    // One transaction for the lot; otherwise each insert, up to 3000 of them, would be committed
    // to disk separately.
    f.execute("BEGIN");
    for (int i = 0; i < rows; ++i)
        f.insertMinute(static_cast<std::int64_t>(kTen) + 60 * i, 0.5, 1e9, 5, 1e6);
    f.execute("COMMIT");
}

/// A database whose tables are made by `sql` instead of the store's.
void makeDatabase(const fs::path& path, const std::string& sql) {
    // No store runs first, so tables that the SQL does not name are missing as well.
    HistoryFile f(path);
    f.execute(sql);
}

/// Overwrites a page in the middle of the file (a leaf of `minute`) with garbage.
void damage(const fs::path& path) {
    std::string bytes = readBytes(path);
    const std::size_t page = 4096;
    // More than 8 pages puts the middle well away from page 0, which holds the file header and
    // must survive for the file to be recognised as SQLite. With 41 pages, 41 / 2 is 20, so bytes
    // 81920 to 86015 are overwritten. A failed ASSERT leaves this function, not the calling test.
    ASSERT_GT(bytes.size(), 8 * page);
    bytes.replace((bytes.size() / page / 2) * page, page, page, '\xee');
    writeBytes(path, bytes);
}

// Two tests add a column fan to these: where fan may be null the table fits, where it is NOT NULL
// without a default the file is unfit.
constexpr const char* kOurMinuteColumns = "ts INTEGER PRIMARY KEY, cpu REAL, memory REAL, gpu REAL, watts REAL, "
                                          "battery REAL, disk_read REAL, disk_write REAL, net_in REAL, net_out REAL";

// Files that cannot be the history: each is kept aside, whole, and a fresh database takes its place.

struct UnfitFile {
    // Becomes the last part of the test's name, so it may hold letters, digits and underscores and
    // must differ from case to case.
    const char* name;
    // Runs before the store exists and must leave the file complete and closed, because its bytes
    // are read straight afterwards.
    std::function<void(const fs::path&)> make;
    // A piece of the status text, matched as a substring.
    const char* reason;
};

class HistoryUnfitFile : public ::testing::TestWithParam<UnfitFile> {};

TEST_P(HistoryUnfitFile, isKeptAsideWholeAndAFreshHistoryBegins) {
    TempFolder folder;
    const auto path = folder / "history.sqlite";
    GetParam().make(path);
    const std::string before = readBytes(path);

    std::string log;
    auto store = openStore(path, log);

    const auto files = filesIn(folder.path());
    // rfind with start 0 can match at the very beginning and nowhere else, so it tests for the
    // prefix. What follows the prefix is left open; the full name is taken from the folder.
    std::vector<fs::path> aside;
    for (const auto& f : files)
        if (f.filename().string().rfind("history.sqlite.damaged-", 0) == 0) aside.push_back(f);
    // An ASSERT, because front() below needs an element.
    ASSERT_EQ(aside.size(), 1u) << log;
    EXPECT_EQ(readBytes(aside.front()), before);
    EXPECT_EQ(modeOf(path), fs::perms(0600));

    const auto status = store->status();
    EXPECT_EQ(status.state, HistoryStatus::State::recording);
    // The text must name the kept file as well as the reason, so that the old data can be found.
    EXPECT_NE(status.text.find(aside.front().filename().string()), std::string::npos) << status.text;
    EXPECT_NE(status.text.find(GetParam().reason), std::string::npos) << status.text;
    EXPECT_EQ(occurrences(log, "kept as"), 1u) << log;

    // The first snapshot falls in minute kTen, the second in kTen + 60. The second closes the
    // first's minute, so that row is written without a flush and holds 0.25 alone.
    store->record(lightSnapshot(kTen + 5, 0.25), std::nullopt).get();
    store->record(lightSnapshot(kTen + 65, 0.5), std::nullopt).get();
    HistoryFile fresh(path);
    EXPECT_EQ(fresh.number("SELECT cpu FROM minute WHERE ts = " + std::to_string(static_cast<std::int64_t>(kTen))),
              0.25);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HistoryUnfitFile,
    ::testing::Values(
        UnfitFile{"notADatabase",
                  [](const fs::path& p) {
                      // 40 lines of 36 bytes make 1440, more than the 100 bytes of an SQLite
                      // header, so there is a whole header to read and reject.
                      std::string text;
                      for (int i = 0; i < 40; ++i)
                          text += "These are my notes, not a database.\n";
                      writeBytes(p, text);
                  },
                  "not a database"},
        UnfitFile{"damaged",
                  [](const fs::path& p) {
                      // 3000 rows take the file past the 8 pages that damage insists on. The
                      // header stays valid, so the expected reason is malformed content and not a
                      // foreign file.
                      makeDatabase(p, 3000);
                      damage(p);
                  },
                  "malformed"},
        UnfitFile{"otherColumns",
                  [](const fs::path& p) {
                      // ts is there, so cpu is the column reported as missing.
                      makeDatabase(p, "CREATE TABLE minute (ts INTEGER PRIMARY KEY, load REAL, used REAL);"
                                      "INSERT INTO minute VALUES (1, 2, 3)");
                  },
                  "minute has no column cpu"},
        UnfitFile{"sameCountOtherNames",
                  [](const fs::path& p) {
                      // Ten columns, as many as the store's own app_hour, and with the right key:
                      // counting columns would accept this table, comparing names does not.
                      makeDatabase(p, "CREATE TABLE app_hour (hour INTEGER, app TEXT, title TEXT, path TEXT, "
                                      "cpu REAL, memory REAL, count INTEGER, written REAL, net_in REAL, "
                                      "net_out REAL, PRIMARY KEY (hour, app))");
                  },
                  "app_hour has no column name"},
        UnfitFile{"aViewNamedMinute",
                  [](const fs::path& p) { makeDatabase(p, "CREATE VIEW minute AS SELECT 1 AS ts, 0.5 AS cpu"); },
                  "minute is a view"},
        UnfitFile{"aNewerColumnThatNeedsAValue",
                  [](const fs::path& p) {
                      // The store does not know fan, so its inserts would give it no value and
                      // fail on NOT NULL.
                      makeDatabase(p,
                                   std::string("CREATE TABLE minute (") + kOurMinuteColumns + ", fan REAL NOT NULL)");
                  },
                  "requires a value in column fan"},
        UnfitFile{"anotherKey",
                  [](const fs::path& p) {
                      // The column names fit; what is missing is a primary key.
                      makeDatabase(p, "CREATE TABLE bluetooth_battery (ts INTEGER, device TEXT, percent INTEGER)");
                  },
                  "bluetooth_battery has another primary key"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HistoryFitFile, aTableWithAnExtraColumnIsWrittenByColumnName) {
    TempFolder folder;
    const auto path = folder / "history.sqlite";
    // fan stands first so that an insert by position would put the values one column off, with ts
    // landing in fan.
    makeDatabase(path, std::string("CREATE TABLE minute (fan REAL, ") + kOurMinuteColumns + ")");

    std::string log;
    auto store = openStore(path, log);
    store->record(lightSnapshot(kTen + 5, 0.25), std::nullopt).get();
    store->flush().get();

    EXPECT_EQ(store->status(), (HistoryStatus{HistoryStatus::State::recording, ""}));
    EXPECT_EQ(filesIn(folder.path()).size(), 3u); // the database, its log and the log's index
    HistoryFile file(path);
    EXPECT_EQ(file.number("SELECT cpu FROM minute"), 0.25);
    EXPECT_EQ(file.number("SELECT disk_write FROM minute"), 20);
    // NULL reads as nullopt: the store leaves a column it does not know without a value.
    EXPECT_EQ(file.number("SELECT fan FROM minute"), std::nullopt);
}

// Files that are fine but cannot be used now: history is off and the file stays as it was; what it holds is still
// reported where it can be read.

struct UnusableFile {
    const char* name;
    /// Puts the file at the path; what it returns keeps the file unusable (a lock, a mount) while the case runs.
    std::function<std::shared_ptr<void>(const fs::path&)> make;
    // Must appear in both the status text and the log.
    const char* reason;
    bool readable = false; ///< the minute it holds can still be read
};

class HistoryUnusableFile : public ::testing::TestWithParam<UnusableFile> {};

TEST_P(HistoryUnusableFile, turnsHistoryOffLeavesTheFileAsItWasAndSaysWhyOnce) {
    TempFolder folder;
    // The extra data folder gives the cases something to make read-only or mount over without
    // touching the temporary folder itself.
    const auto path = folder / "data" / "history.sqlite";
    fs::create_directory(folder / "data");
    // Declared before the store and so destroyed after it: the lock or mount outlasts everything
    // the store does. Null means that the case cannot be set up for this user or machine, and it
    // is skipped, not failed.
    auto keep = GetParam().make(path);
    if (!keep) GTEST_SKIP() << "cannot set this case up here";
    // A folder has no bytes to read, and reading a pipe would wait for a writer, so those cases
    // rest on the listing alone.
    const std::string before = fs::is_regular_file(path) ? readBytes(path) : "";
    const auto filesBefore = filesIn(path.parent_path());

    std::string log;
    auto store = openStore(path, log);
    // Recording while history is off must still complete its future, or get would hang here.
    store->record(lightSnapshot(kTen, 0.5), std::nullopt).get();
    const auto report = store->report(1, wallTimeFromSeconds1970(kTen + 120)).get();

    const auto status = store->status();
    EXPECT_EQ(status.state, HistoryStatus::State::off);
    EXPECT_NE(status.text.find(GetParam().reason), std::string::npos) << status.text;
    EXPECT_EQ(occurrences(log, "history is off"), 1u) << log;
    EXPECT_NE(log.find(GetParam().reason), std::string::npos) << log;
    if (GetParam().readable) {
        // -1 cannot be an average, so a missing figure fails the comparison.
        EXPECT_DOUBLE_EQ(report.averageCPU.value_or(-1), 0.5);
    } else {
        // Neither a minute in the file nor the snapshot just recorded counts.
        EXPECT_EQ(report.hoursAwake, 0);
    }
    // No copy kept aside, and no journal or log left behind.
    EXPECT_EQ(filesIn(path.parent_path()), filesBefore);
    if (fs::is_regular_file(path)) {
        EXPECT_EQ(readBytes(path), before);
    }
}

// Blocks other connections for as long as the returned pointer lives. makeDatabase leaves
// rollback-journal mode, where an exclusive lock shuts out readers too; that is why this case is
// not marked readable.
std::shared_ptr<void> lockedExclusively(const fs::path& p) {
    makeDatabase(p);
    auto other = std::make_shared<HistoryFile>(p);
    // Exclusive mode keeps locks from one transaction to the next; BEGIN EXCLUSIVE takes the lock
    // now and not at the first write.
    other->execute("PRAGMA locking_mode=EXCLUSIVE");
    other->execute("BEGIN EXCLUSIVE");
    return other;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HistoryUnusableFile,
    ::testing::Values(UnusableFile{"lockedByAnotherConnection", lockedExclusively, "locked"},
                      UnusableFile{"readOnlyFile",
                                   [](const fs::path& p) -> std::shared_ptr<void> {
                                       if (geteuid() == 0) return nullptr; // root writes whatever the mode
                                       makeDatabase(p);
                                       fs::permissions(p, fs::perms(0444), fs::perm_options::replace);
                                       // Nothing has to be kept alive; any non-null pointer says
                                       // that the case is set up.
                                       return std::make_shared<int>();
                                   },
                                   "cannot be written", true},
                      UnusableFile{"readOnlyFolder",
                                   [](const fs::path& p) -> std::shared_ptr<void> {
                                       if (geteuid() == 0) return nullptr;
                                       makeDatabase(p);
                                       // The file itself stays writable, but SQLite has to create
                                       // its journal or log next to it. Read and search rights
                                       // remain, so the listing and the bytes can still be
                                       // checked.
                                       fs::permissions(p.parent_path(), fs::perms(0555), fs::perm_options::replace);
                                       return std::make_shared<int>();
                                   },
                                   "cannot be written", true},
                      UnusableFile{"readOnlyFileSystem",
                                   [](const fs::path& p) -> std::shared_ptr<void> {
                                       // Mounting needs rights that a test run may lack; the case
                                       // is then skipped.
                                       auto mount = std::make_shared<ScopedTmpfs>(p.parent_path(), "size=1m,mode=0700");
                                       if (!mount->mounted()) return nullptr;
                                       // The order matters: a database made before the mount would
                                       // be hidden beneath it, and after makeReadOnly none could
                                       // be made.
                                       makeDatabase(p);
                                       if (!mount->makeReadOnly()) return nullptr;
                                       return mount;
                                   },
                                   "Read-only file system", true},
                      UnusableFile{"aFolderAtThePath",
                                   [](const fs::path& p) -> std::shared_ptr<void> {
                                       fs::create_directory(p);
                                       return std::make_shared<int>();
                                   },
                                   "not a regular file"},
                      UnusableFile{"aPipeAtThePath",
                                   [](const fs::path& p) -> std::shared_ptr<void> {
                                       // The mode is the one a history file has; the type is what
                                       // rules the pipe out.
                                       if (mkfifo(p.c_str(), 0600) != 0) return nullptr;
                                       return std::make_shared<int>();
                                   },
                                   "not a regular file"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HistoryUnusableFile, aFolderThatCannotBeMadeTurnsHistoryOff) {
    TempFolder folder;
    // A plain file already has the folder's name, so creating the folder fails. The store must not
    // clear that file out of the way.
    writeBytes(folder / "Tavrix", "a file where the folder should be");
    std::string log;
    auto store = openStore(folder / "Tavrix" / "history.sqlite", log);
    EXPECT_EQ(store->status().state, HistoryStatus::State::off);
    EXPECT_EQ(occurrences(log, "history is off"), 1u) << log;
    EXPECT_EQ(readBytes(folder / "Tavrix"), "a file where the folder should be");
}

TEST(HistoryUnusableFile, aLockReleasedBeforeTheNextRunLetsHistoryBackOn) {
    TempFolder folder;
    const auto path = folder / "history.sqlite";
    std::string log;
    {
        // The block ends the lock: this pointer is the sole owner of the connection, and
        // destroying it closes it.
        auto lock = lockedExclusively(path);
        EXPECT_EQ(openStore(path, log)->status().state, HistoryStatus::State::off);
    }
    auto store = openStore(path, log);
    EXPECT_EQ(store->status().state, HistoryStatus::State::recording);
    // Nothing is recorded in this test, so 0.5 can come from makeDatabase's row alone: the locked
    // file was kept and is in use again.
    auto report = store->report(1, wallTimeFromSeconds1970(kTen + 120)).get();
    EXPECT_DOUBLE_EQ(report.averageCPU.value_or(-1), 0.5);
}

TEST(HistoryStatusChanges, areHandedOverOnTheStoresThreadFromTheCurrentOneOn) {
    TempFolder folder;
    // 4096 bytes that are no database, so the opening ends with a text to report, where an
    // ordinary start has an empty one.
    writeBytes(folder / "history.sqlite", std::string(4096, 'x'));
    std::string log;
    ::testing::internal::CaptureStderr();
    // The handler runs on the store's thread and this one reads the results, hence the mutex. What
    // the handler refers to is declared outside the block, so that it outlives the store.
    std::mutex mutex;
    std::vector<HistoryStatus> seen;
    std::thread::id thread;
    {
        // Constructed directly and not through create: the opening is over once the constructor
        // returns.
        HistoryStore store(folder / "history.sqlite");
        store.onStatusChange([&](const HistoryStatus& s) {
            std::lock_guard lock(mutex);
            seen.push_back(s);
            thread = std::this_thread::get_id();
        });
        // Waits until the handler, registered before it, has had its turn.
        store.flush().get();
    }
    ::testing::internal::GetCapturedStderr();
    std::lock_guard lock(mutex);
    ASSERT_EQ(seen.size(), 1u); // the opening was over when the handler came: it gets the outcome once
    EXPECT_EQ(seen[0].state, HistoryStatus::State::recording);
    EXPECT_NE(seen[0].text.find("kept as"), std::string::npos);
    EXPECT_NE(thread, std::this_thread::get_id());
}

} // namespace
