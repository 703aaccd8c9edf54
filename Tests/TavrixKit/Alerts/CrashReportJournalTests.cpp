/*
 * Follows a crash from an entry in the systemd journal to a crash report. Raw journal data becomes
 * a map of fields, one map becomes a report or nothing, and the scanner turns a batch of maps into
 * the reports that are new. Separate tests cover the two conversions; the scanner is driven first
 * by a fake journal with fixture records, then by a journal file written during the test. Whether
 * a crash counts depends on its user and on its time against the scanner's start, so most records
 * are placed around that instant.
 */
#include "TavrixKit/Alerts/CrashReportScanner.hpp"
#include "TavrixKit/Platform/Linux/LinuxCrashJournal.hpp"
#include "TavrixKit/Platform/Linux/LinuxText.hpp"

#include "Support/FakeCrashJournal.hpp"
#include "Support/VirtualClock.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace tavrix {
namespace {

using platform::JournalFields;
using namespace std::chrono_literals;

// Journal times are decimal microseconds, so this instant reads 1800000000000000 in the records
// below.
constexpr double kStart = 1'800'000'000.0; // the scanner's start, seconds since 1970
constexpr const char* kJournalRemote = "/lib/systemd/systemd-journal-remote";

/// A fresh folder under the system's temporary folder, removed at the end of the test.
class TemporaryFolder {
public:
    TemporaryFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tavrix-journal-XXXXXX").string();
        // mkdtemp writes the final name over the X's in place, which is why the pattern is a
        // writable string. On failure path_ stays empty, and the destructor then has nothing to
        // remove.
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TemporaryFolder() {
        // The overload with an error code keeps a failed removal from throwing out of the
        // destructor.
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

std::vector<JournalFields> fixtureRecords() {
    auto text = linux_text::readFile(std::string(TAVRIX_FIXTURES) + "/crash/coredumps.export");
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one. An unreadable file marks the test as failed and the empty text is
    // parsed instead.
    EXPECT_TRUE(text);
    return test::journalExport(text.value_or(""));
}

// Starts from a record that does give a report, crashed 100 s after kStart and received 2 s later,
// and applies the changes, so a test row names only what it is about. An empty value removes the
// field: {"COREDUMP_EXE", ""} means no executable field at all, not an empty one.
JournalFields coredump(std::initializer_list<std::pair<const std::string, std::string>> changes) {
    JournalFields record{
        {"MESSAGE_ID", "fc2e22bc6ee647b6b90729ab34a250b1"}, {"COREDUMP_UID", "1000"},
        {"COREDUMP_TIMESTAMP", "1800000100000000"},         {"__REALTIME_TIMESTAMP", "1800000102000000"},
        {"COREDUMP_EXE", "/opt/notes/bin/notes-editor"},    {"COREDUMP_COMM", "notes-editor"}};
    for (const auto& [name, value] : changes) {
        if (value.empty()) {
            record.erase(name);
        } else {
            record[name] = value;
        }
    }
    return record;
}

TEST(CrashReportJournal, journalFixtureYieldsOneReport) {
    test::VirtualClock clock(kStart);
    auto journal = std::make_unique<test::FakeCrashJournal>();
    // The scanner takes ownership of the journal below. This pointer stays usable because the
    // scanner lives until the end of the test.
    auto* fake = journal.get();
    fake->pending = fixtureRecords();
    // Four records go in and one report comes out, so this count shows that the other three were
    // really there to be turned down.
    ASSERT_EQ(fake->pending.size(), 4u);

    CrashReportScanner scanner(std::filesystem::path(TAVRIX_FIXTURES) / "crash" / "no-reports-here", clock.now(),
                               std::move(journal));
    clock.advance(30);
    EXPECT_EQ(scanner.newReports(clock.now()), (std::vector<CrashReport>{{"notes-editor", std::nullopt}}));
    EXPECT_EQ(scanner.lastScan(), clock.now());

    clock.advance(30);
    // The second scan finds nothing, but it must still ask the journal: askedSince below expects
    // one entry for each scan.
    EXPECT_TRUE(scanner.newReports(clock.now()).empty());
    // The journal keeps its own place; it is always told the scanner's start.
    EXPECT_EQ(fake->askedSince,
              (std::vector<WallTime>{wallTimeFromSeconds1970(kStart), wallTimeFromSeconds1970(kStart)}));
}

TEST(CrashReportJournal, appNameComesFromNameForPath) {
    auto journal = std::make_unique<test::FakeCrashJournal>();
    journal->pending = fixtureRecords();
    std::vector<std::string> asked;
    // The callback writes to asked by reference, so asked is declared before the scanner and
    // outlives it.
    CrashReportScanner scanner({}, wallTimeFromSeconds1970(kStart), std::move(journal), [&](const std::string& exe) {
        asked.push_back(exe);
        return std::string("Notes");
    });
    EXPECT_EQ(scanner.newReports(wallTimeFromSeconds1970(kStart + 30)),
              (std::vector<CrashReport>{{"Notes", std::nullopt}}));
    // One call for four records: those that give no report do not reach the name lookup. It
    // receives the full path, not the file name.
    EXPECT_EQ(asked, (std::vector<std::string>{"/opt/notes/bin/notes-editor"}));
}

// A record counts when its message id is that of a core dump, its user is the given one and its
// crash time is later than the start, not equal to it. The receive time stands in only when the
// crash time is absent: a crash 1 s before the start that was recorded 1 s after it gives no
// report.
TEST(CrashReportJournal, coredumpRecordToReport) {
    struct Case {
        const char* what;
        JournalFields record;
        std::optional<std::string> appName;
    };
    // The name is the file name of the executable, without the " (deleted)" that Linux adds once
    // the file is gone. If the path is missing or ends in a slash, the command name is used, and
    // with neither there is no report. The huge time is the largest unsigned 64-bit number; it
    // must count as late and not wrap round to a date before the start.
    const std::vector<Case> cases = {
        {"a core dump of this user", coredump({}), "notes-editor"},
        {"another message", coredump({{"MESSAGE_ID", "f77379a8490b408bbe5f6940505a777b"}}), std::nullopt},
        {"no message id", coredump({{"MESSAGE_ID", ""}}), std::nullopt},
        {"another user's process", coredump({{"COREDUMP_UID", "0"}}), std::nullopt},
        {"a user id that is not a number", coredump({{"COREDUMP_UID", "1000x"}}), std::nullopt},
        {"crashed exactly at the start", coredump({{"COREDUMP_TIMESTAMP", "1800000000000000"}}), std::nullopt},
        {"crashed just after the start", coredump({{"COREDUMP_TIMESTAMP", "1800000000000001"}}), "notes-editor"},
        {"crashed before the start, recorded after",
         coredump({{"COREDUMP_TIMESTAMP", "1799999999000000"}, {"__REALTIME_TIMESTAMP", "1800000001000000"}}),
         std::nullopt},
        {"no crash time: the record's time", coredump({{"COREDUMP_TIMESTAMP", ""}}), "notes-editor"},
        {"no crash time, recorded before the start",
         coredump({{"COREDUMP_TIMESTAMP", ""}, {"__REALTIME_TIMESTAMP", "1799999999000000"}}), std::nullopt},
        {"no time at all", coredump({{"COREDUMP_TIMESTAMP", ""}, {"__REALTIME_TIMESTAMP", ""}}), std::nullopt},
        {"a time far beyond any date", coredump({{"COREDUMP_TIMESTAMP", "18446744073709551615"}}), "notes-editor"},
        {"an executable replaced while it ran", coredump({{"COREDUMP_EXE", "/usr/bin/music-player (deleted)"}}),
         "music-player"},
        {"no executable: the command name", coredump({{"COREDUMP_EXE", ""}, {"COREDUMP_COMM", "worker"}}), "worker"},
        {"no executable, no command name", coredump({{"COREDUMP_EXE", ""}, {"COREDUMP_COMM", ""}}), std::nullopt},
        {"an executable path without a file name", coredump({{"COREDUMP_EXE", "/opt/notes/"}}), "notes-editor"},
    };
    const WallTime start = wallTimeFromSeconds1970(kStart);
    for (const auto& c : cases) {
        auto report = CrashReportScanner::coredumpReport(c.record, 1000, start);
        // Reducing the report to an optional name lets one comparison catch a wrong name, a
        // missing report and an unwanted one.
        EXPECT_EQ(report ? std::optional(report->appName) : std::nullopt, c.appName) << c.what;
        if (report) {
            EXPECT_FALSE(report->bundleID) << c.what;
        }
    }

    // A name the app rules cannot give falls back to the executable's file name.
    auto unnamed = [](const std::string&) { return std::string(); };
    EXPECT_EQ(CrashReportScanner::coredumpReport(coredump({}), 1000, start, unnamed),
              (CrashReport{"notes-editor", std::nullopt}));
}

TEST(CrashReportJournal, journalDataBecomesRecordFields) {
    using Data = std::array<std::optional<std::string_view>, platform::kCoredumpFields.size()>;
    // Data has one slot for each entry of kCoredumpFields, in the order the first row shows,
    // holding raw "NAME=value" bytes. Slots left out of the braces are empty optionals.
    struct Case {
        const char* what;
        Data data;
        std::optional<std::uint64_t> received;
        JournalFields record;
    };
    // The length is given because the text holds a NUL, where a plain C string would end: 14 bytes
    // of "COREDUMP_COMM=" and 5 of value make 19. The row below only views these bytes, so the
    // string must outlive the table.
    const std::string binary("COREDUMP_COMM=a\nb\0c", 19);
    // Only the first '=' separates name and value, so "/usr/bin/a=b" stays whole. An absent field
    // is left out, while "COREDUMP_UID=" is kept with an empty value. A slot accepts just its own
    // full name: "COREDUMP_COMMAND=x" is not taken for COREDUMP_COMM although it begins the same
    // way.
    const std::vector<Case> cases = {
        {"every field",
         Data{"MESSAGE_ID=fc2e", "COREDUMP_UID=1000", "COREDUMP_EXE=/usr/bin/a=b", "COREDUMP_COMM=a",
              "COREDUMP_TIMESTAMP=5"},
         7,
         {{"MESSAGE_ID", "fc2e"},
          {"COREDUMP_UID", "1000"},
          {"COREDUMP_EXE", "/usr/bin/a=b"},
          {"COREDUMP_COMM", "a"},
          {"COREDUMP_TIMESTAMP", "5"},
          {"__REALTIME_TIMESTAMP", "7"}}},
        {"missing fields and no receive time",
         Data{std::nullopt, "COREDUMP_UID="},
         std::nullopt,
         {{"COREDUMP_UID", ""}}},
        {"values are bytes",
         Data{std::nullopt, std::nullopt, std::nullopt, std::string_view(binary)},
         std::nullopt,
         {{"COREDUMP_COMM", std::string("a\nb\0c", 5)}}},
        {"data of another field, or without its name",
         Data{"COREDUMP_UID=0", "COREDUMP_UID", "=/usr/bin/x", "COREDUMP_COMMAND=x", "COREDUMP_TIMESTAMPS=1"},
         std::nullopt,
         {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::coredumpRecord(c.data, c.received), c.record) << c.what;
}

TEST(CrashReportJournal, systemJournalOpensOrIsAbsent) {
    auto journal = platform::makeCrashJournal();
    if (!journal) return; // no readable journal on this machine: crash records are simply absent
    // Whatever this machine's journal holds, every record handed out is one of this user's core dumps.
    for (const auto& record : journal->newCoredumps(std::chrono::system_clock::now() - 24h)) {
        // at() throws when the field is absent, which fails the test just as a wrong value does.
        EXPECT_EQ(record.at("MESSAGE_ID"), platform::kCoredumpMessageID);
        EXPECT_EQ(record.at("COREDUMP_UID"), std::to_string(journal->userID()));
        EXPECT_TRUE(record.contains("__REALTIME_TIMESTAMP"));
    }
}

/// Writes export-format records into a journal file, as the journal service would (a second write to the
/// same file replaces it and keeps the old one beside it, much like a rotation).
bool writeJournal(const std::filesystem::path& file, const std::string& exportText) {
    auto input = file.parent_path() / "records.export";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the command reads the file.
    std::ofstream(input, std::ios::binary) << exportText;
    // The quotes keep paths with spaces in one piece; the paths themselves must not contain a
    // single quote.
    std::string command =
        std::string(kJournalRemote) + " -o '" + file.string() + "' '" + input.string() + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, or the loop would never end.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

TEST(CrashReportJournal, readsEachNewCoredumpOfAJournalFileOnce) {
    if (!std::filesystem::exists(kJournalRemote)) GTEST_SKIP() << "needs systemd-journal-remote to write journals";
    TemporaryFolder root;
    auto folder = root.path() / "var/log/journal";
    std::filesystem::create_directories(folder);
    EXPECT_FALSE(platform::LinuxCrashJournal::create(root.path())) << "no journal file: absent";

    // The fixture's user 1000 becomes this user, its user 0 someone else.
    auto me = std::to_string(::getuid());
    auto other = std::to_string(::getuid() + 1);
    auto text = linux_text::readFile(std::string(TAVRIX_FIXTURES) + "/crash/coredumps.export").value_or("");
    // The "@" keeps the two swaps apart. For user 999 the other id is 1000; written straight away,
    // it would be turned into 999 by the next step. The line break in each pattern makes it match
    // whole ids, so 1000 is not found inside 10001.
    text = replaced(replaced(replaced(text, "COREDUMP_UID=0\n", "COREDUMP_UID=@\n"), "COREDUMP_UID=1000\n",
                             "COREDUMP_UID=" + me + "\n"),
                    "COREDUMP_UID=@\n", "COREDUMP_UID=" + other + "\n");
    ASSERT_TRUE(writeJournal(folder / "crash.journal", text));

    auto journal = platform::LinuxCrashJournal::create(root.path());
    ASSERT_TRUE(journal);
    EXPECT_EQ(journal->userID(), ::getuid());
    // Nothing creates this folder under the fresh root, so the reports below can come only from
    // the journal.
    CrashReportScanner scanner(root.path() / "no-reports-here", wallTimeFromSeconds1970(kStart), std::move(journal));
    EXPECT_EQ(scanner.newReports(wallTimeFromSeconds1970(kStart + 30)),
              (std::vector<CrashReport>{{"notes-editor", std::nullopt}}));
    EXPECT_TRUE(scanner.newReports(wallTimeFromSeconds1970(kStart + 60)).empty());

    // A crash recorded later, in a new file, is found by the next scan, and the earlier one is not found again.
    std::string later = "__REALTIME_TIMESTAMP=1800000202000000\n__MONOTONIC_TIMESTAMP=10120000000\n"
                        "_BOOT_ID=0f1e2d3c4b5a69788796a5b4c3d2e1f0\nMESSAGE_ID=fc2e22bc6ee647b6b90729ab34a250b1\n"
                        "COREDUMP_UID=" +
                        me +
                        "\nCOREDUMP_TIMESTAMP=1800000200000000\nCOREDUMP_COMM=music-player\n"
                        "COREDUMP_EXE=/usr/bin/music-player\nMESSAGE=Process 4400 dumped core.\n\n";
    // Writing to the same name sets the earlier file aside in the same folder, so the first crash
    // can still be read there and must not be reported twice.
    ASSERT_TRUE(writeJournal(folder / "crash.journal", later));
    // The crash lies 200 s after the start and the scan at 90 s: the time of a scan is no upper
    // limit for the crashes it reports.
    EXPECT_EQ(scanner.newReports(wallTimeFromSeconds1970(kStart + 90)),
              (std::vector<CrashReport>{{"music-player", std::nullopt}}));
    EXPECT_TRUE(scanner.newReports(wallTimeFromSeconds1970(kStart + 120)).empty());
}

} // namespace
} // namespace tavrix
