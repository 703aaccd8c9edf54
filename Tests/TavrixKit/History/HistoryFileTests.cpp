#include "TavrixKit/History/HistoryStore.hpp"

#include "TavrixKit/History/HistoryTestSupport.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace tavrix;
using namespace tavrix::test;

namespace {

namespace fs = std::filesystem;

constexpr double kTen = 1'748'858'400;

fs::perms modeOf(const fs::path& p) {
    return fs::status(p).permissions() & fs::perms::mask;
}

TEST(HistoryLocation, followsXDGDataHomeElseTheHomeFolder) {
    {
        ScopedEnv data("XDG_DATA_HOME", "/data/user");
        ScopedEnv home("HOME", "/home/user");
        EXPECT_EQ(HistoryStore::defaultURL(), fs::path("/data/user/Tavrix/history.sqlite"));
    }
    for (const char* ignored : {static_cast<const char*>(nullptr), "", "relative/data"}) {
        ScopedEnv data("XDG_DATA_HOME", ignored);
        ScopedEnv home("HOME", "/home/user");
        EXPECT_EQ(HistoryStore::defaultURL(), fs::path("/home/user/.local/share/Tavrix/history.sqlite"));
    }
    ScopedEnv data("XDG_DATA_HOME", nullptr);
    ScopedEnv home("HOME", nullptr); // the password entry's home folder then
    EXPECT_TRUE(HistoryStore::defaultURL().is_absolute()) << HistoryStore::defaultURL();
    EXPECT_TRUE(HistoryStore::defaultURL().string().ends_with("/.local/share/Tavrix/history.sqlite"));
    EXPECT_EQ(HistoryStore::create(fs::path()), nullptr);
}

TEST(HistoryLocation, createsMissingFoldersForTheOwnerOnlyAndLeavesExistingOnesAlone) {
    TempFolder folder;
    fs::create_directory(folder / "shared");
    fs::permissions(folder / "shared", fs::perms(0755), fs::perm_options::replace);
    ScopedEnv data("XDG_DATA_HOME", (folder / "shared" / "data").c_str());

    auto store = HistoryStore::create(HistoryStore::defaultURL());
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(fs::exists(folder / "shared" / "data" / "Tavrix" / "history.sqlite"));
    EXPECT_EQ(modeOf(folder / "shared" / "data"), fs::perms::owner_all);
    EXPECT_EQ(modeOf(folder / "shared" / "data" / "Tavrix"), fs::perms::owner_all);
    EXPECT_EQ(modeOf(folder / "shared"), fs::perms(0755));
}

TEST(HistoryLocation, aFolderThatCannotBeMadeTurnsHistoryOff) {
    TempFolder folder;
    writeBytes(folder / "Tavrix", "a file where the folder should be");
    ::testing::internal::CaptureStderr();
    auto store = HistoryStore::create(folder / "Tavrix" / "history.sqlite");
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(store, nullptr);
    EXPECT_NE(log.find("history is off"), std::string::npos) << log;
    EXPECT_EQ(readBytes(folder / "Tavrix"), "a file where the folder should be");
}

/// A small database with the history tables and one minute row, in rollback-journal mode, closed.
void makeDatabase(const fs::path& path, int rows = 1) {
    { HistoryStore store(path); }
    HistoryFile f(path);
    f.execute("PRAGMA journal_mode=DELETE");
    f.execute("BEGIN");
    for (int i = 0; i < rows; ++i)
        f.insertMinute(static_cast<std::int64_t>(kTen) + 60 * i, 0.5, 1e9, 5, 1e6);
    f.execute("COMMIT");
}

/// Overwrites a page in the middle of the file (a leaf of `minute`) with garbage.
void damage(const fs::path& path) {
    std::string bytes = readBytes(path);
    const std::size_t page = 4096;
    ASSERT_GT(bytes.size(), 8 * page);
    bytes.replace((bytes.size() / page / 2) * page, page, page, '\xee');
    writeBytes(path, bytes);
}

struct BadFile {
    const char* name;
    /// Puts the bad file at the path; may return something that keeps it bad (a lock) while the case runs.
    std::function<std::shared_ptr<void>(const fs::path&)> make;
    const char* reason;
};

class HistoryBadFile : public ::testing::TestWithParam<BadFile> {};

TEST_P(HistoryBadFile, turnsHistoryOffLeavesTheFileAsItWasAndSaysWhyOnce) {
    TempFolder folder;
    auto path = folder / "history.sqlite";
    auto keep = GetParam().make(path);
    const std::string before = readBytes(path);
    const auto filesBefore = std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator());

    ::testing::internal::CaptureStderr();
    auto store = HistoryStore::create(path);
    std::string log = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(store, nullptr);
    EXPECT_EQ(readBytes(path), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), filesBefore);
    std::size_t first = log.find("history is off");
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find("history is off", first + 1), std::string::npos) << log;
    EXPECT_NE(log.find(GetParam().reason), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Cases, HistoryBadFile,
                         ::testing::Values(BadFile{"notADatabase",
                                                   [](const fs::path& p) {
                                                       std::string text;
                                                       for (int i = 0; i < 40; ++i)
                                                           text += "These are my notes, not a database.\n";
                                                       writeBytes(p, text);
                                                       return std::shared_ptr<void>();
                                                   },
                                                   "not a database"},
                                           BadFile{"damaged",
                                                   [](const fs::path& p) {
                                                       makeDatabase(p, 3000);
                                                       damage(p);
                                                       return std::shared_ptr<void>();
                                                   },
                                                   "malformed"},
                                           BadFile{"lockedByAnotherConnection",
                                                   [](const fs::path& p) {
                                                       makeDatabase(p);
                                                       auto other = std::make_shared<HistoryFile>(p);
                                                       other->execute("PRAGMA locking_mode=EXCLUSIVE");
                                                       other->execute("BEGIN EXCLUSIVE");
                                                       return std::shared_ptr<void>(other);
                                                   },
                                                   "locked"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HistoryBadFile, aReadOnlyFileTurnsHistoryOff) {
    if (geteuid() == 0) GTEST_SKIP() << "root ignores file modes";
    TempFolder folder;
    auto path = folder / "history.sqlite";
    makeDatabase(path);
    fs::permissions(path, fs::perms(0444), fs::perm_options::replace);
    fs::permissions(folder.path(), fs::perms(0555), fs::perm_options::replace);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(HistoryStore::create(path), nullptr);
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("read-only"), std::string::npos) << log;
}

TEST(HistoryBadFile, aDamagedFileIsNeverRepairedOrDeleted) {
    TempFolder folder;
    auto path = folder / "history.sqlite";
    makeDatabase(path, 3000);
    damage(path);
    const std::string bytes = readBytes(path);
    for (int run = 0; run < 3; ++run) {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(HistoryStore::create(path), nullptr);
        ::testing::internal::GetCapturedStderr();
    }
    EXPECT_EQ(readBytes(path), bytes);
}

TEST(HistoryBadFile, aLockReleasedBeforeTheNextRunLetsHistoryBackOn) {
    TempFolder folder;
    auto path = folder / "history.sqlite";
    makeDatabase(path);
    {
        HistoryFile other(path);
        other.execute("PRAGMA locking_mode=EXCLUSIVE");
        other.execute("BEGIN EXCLUSIVE");
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(HistoryStore::create(path), nullptr);
        ::testing::internal::GetCapturedStderr();
    }
    auto store = HistoryStore::create(path);
    ASSERT_NE(store, nullptr);
    auto report = store->report(1, wallTimeFromSeconds1970(kTen + 120)).get();
    EXPECT_DOUBLE_EQ(report.averageCPU.value_or(-1), 0.5);
}

} // namespace
