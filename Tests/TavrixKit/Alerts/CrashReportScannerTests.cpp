/*
 * Checks how crash reports are picked out of a folder, from raw bytes to a list of app names. The
 * first two tests feed tables of strings to the static steps: headerLine takes one line of text
 * out of the bytes, and parse turns such a line into a CrashReport or nothing. The other tests run
 * newReports on real files and follow lastScan, the state that carries over from one scan to the
 * next and makes the order of calls matter. Expected times come from the clock or from the file
 * itself, not from the dates in file names and headers.
 */
#include "TavrixKit/Alerts/CrashReportScanner.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace tavrix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

/// A fresh folder under the system's temporary folder, removed at the end of the test.
class TemporaryFolder {
public:
    TemporaryFolder() {
        // mkdtemp overwrites the six X characters in place, so it needs this writable copy. On
        // failure path_ stays empty, which tests must check before they write anything.
        std::string pattern = (fs::temp_directory_path() / "tavrix-crash-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TemporaryFolder() {
        // With an error code remove_all reports failure instead of throwing, and an exception
        // leaving a destructor would end the whole test program.
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// The temporary stream is closed at the end of the statement, so the content is on file before the
// next scan. The parent folder must exist already: a failed open goes unreported here.
void write(const fs::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// The name is inserted without JSON escaping, so it must not contain quotes or backslashes.
std::string header(const std::string& appName) {
    return R"({"bug_type":"309","app_name":")" + appName + R"(","timestamp":"2027-01-15 10:00:00.00 +0000"})";
}

// Sorted because a folder is listed in no particular order. Duplicates stay, so a report returned
// twice fails the comparison.
std::vector<std::string> names(const std::vector<CrashReport>& reports) {
    std::vector<std::string> result;
    for (const auto& report : reports)
        result.push_back(report.appName);
    std::sort(result.begin(), result.end());
    return result;
}

TEST(CrashReportHeader, parsesAppCrashHeaders) {
    struct Case {
        std::string header;
        std::optional<CrashReport> expected;
    };
    // A wrong type is fatal only for some keys: a numeric bug_type rejects the header, while a
    // numeric bundleID is just dropped. For is_first_party, 1 and 1.0 count as set, but "1", 2 and
    // 1e300 do not; the last fits no integer type, so it must not simply be cast to one.
    const std::vector<Case> cases = {
        {R"({"bug_type":"309","app_name":"Editor","bundleID":"org.example.editor"})",
         CrashReport{"Editor", "org.example.editor"}},
        {R"({"app_name":"Editor","bug_type":"309"})", CrashReport{"Editor", std::nullopt}},
        {R"({"bug_type":"309","app_name":"Editor","bundleID":7})", CrashReport{"Editor", std::nullopt}},
        {R"({"bug_type":309,"app_name":"Editor"})", std::nullopt},
        {R"({"bug_type":"288","app_name":"Editor"})", std::nullopt},
        {R"({"bug_type":"309"})", std::nullopt},
        {R"({"bug_type":"309","app_name":""})", std::nullopt},
        {R"({"bug_type":"309","app_name":["Editor"]})", std::nullopt},
        {R"(["bug_type","309"])", std::nullopt},
        {R"({"bug_type":"309","app_name":"Editor")", std::nullopt},
        {R"({"bug_type":"309","app_name":"Editor"} trailing)", std::nullopt},
        {"", std::nullopt},
        // A first-party process is reported only with a bundle identifier.
        {R"({"bug_type":"309","app_name":"Finder","is_first_party":1,"bundleID":"com.example.finder"})",
         CrashReport{"Finder", "com.example.finder"}},
        {R"({"bug_type":"309","app_name":"helperd","is_first_party":1})", std::nullopt},
        {R"({"bug_type":"309","app_name":"helperd","is_first_party":1.0})", std::nullopt},
        {R"({"bug_type":"309","app_name":"Tool","is_first_party":0})", CrashReport{"Tool", std::nullopt}},
        {R"({"bug_type":"309","app_name":"Tool","is_first_party":"1"})", CrashReport{"Tool", std::nullopt}},
        {R"({"bug_type":"309","app_name":"Tool","is_first_party":2})", CrashReport{"Tool", std::nullopt}},
        {R"({"bug_type":"309","app_name":"Tool","is_first_party":1e300})", CrashReport{"Tool", std::nullopt}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CrashReportScanner::parse(c.header), c.expected) << c.header;
}

TEST(CrashReportHeader, firstNonEmptyLineOfValidUTF8) {
    // Three bytes long, so its first two form an incomplete character.
    const std::string euro = "\xE2\x82\xAC";
    struct Case {
        std::string bytes;
        std::optional<std::string> line;
    };
    const std::vector<Case> cases = {
        {"{}\n{\"body\":1}\n", "{}"},
        {"{}", "{}"},
        {"\n\n{}\nrest", "{}"},
        {"\n\n\n", std::nullopt},
        {"", std::nullopt},
        {"{\"app_name\":\"" + euro + "\"}\n", "{\"app_name\":\"" + euro + "\"}"},
        // A character cut at the end of the read, after the header line, does not matter...
        {"{}\n" + euro.substr(0, 2), "{}"},
        // ...but the header line itself must be valid UTF-8.
        {"{\"a\":\"" + euro.substr(0, 2) + "\"}\n", std::nullopt},
        {"{\"a\":\"\xC0\xAF\"}", std::nullopt},         // overlong "/"
        {"{\"a\":\"\xED\xA0\x80\"}", std::nullopt},     // a surrogate
        {"{\"a\":\"\xF4\x90\x80\x80\"}", std::nullopt}, // above U+10FFFF
        {"{\"a\":\"\xF0\x9F\x92\xA5\"}", "{\"a\":\"\xF0\x9F\x92\xA5\"}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CrashReportScanner::headerLine(c.bytes), c.line) << c.bytes;
}

TEST(CrashReportScanner, findsNewReportsInTheFolder) {
    TemporaryFolder folder;
    ASSERT_FALSE(folder.path().empty());
    const fs::path& dir = folder.path();
    // The minute of margin here and at the later bound keeps small differences between file
    // timestamps and this clock from deciding the result.
    WallTime before = std::chrono::system_clock::now() - 1min;

    write(dir / "Editor-2027-01-15-100000.ips", header("Editor") + "\n{\"threads\":[]}\n");
    write(dir / "Blank-2027-01-15-100001.ips", "\n" + header("Blank") + "\n{}\n");
    write(dir / "Shouting-2027-01-15-100002.IPS", header("Shouting") + "\n");
    write(dir / "notes.txt", header("Notes") + "\n");
    write(dir / ".Hidden-2027-01-15-100003.ips", header("Hidden") + "\n");
    // Its name and JSON are in order, so only the bug_type keeps it out.
    write(dir / "Hang-2027-01-15-100004.ips", R"({"bug_type":"288","app_name":"Hang"})"
                                              "\n");
    fs::create_directory(dir / "Retired");
    write(dir / "Retired" / "Old-2027-01-15-100005.ips", header("Old") + "\n");
    fs::create_directory(dir / "Folder.ips");
    ASSERT_EQ(::mkfifo((dir / "Pipe-2027-01-15-100006.ips").c_str(), 0600), 0); // must not block the scan

    // A header longer than the 4,096 bytes read is cut and cannot be parsed.
    write(dir / "Long-2027-01-15-100007.ips",
          R"({"bug_type":"309","app_name":"Long","pad":")" + std::string(5000, 'x') + "\"}\n");
    // A multi-byte character cut at byte 4,096, after the header line: the header still counts.
    std::string cut = header("Cut") + "\n";
    // Places the character's first byte at offset 4,095, the last one read. The header and its
    // newline take 79 bytes, so 4,016 fillers follow, and the other two bytes of the character
    // fall outside the read.
    cut += std::string(4095 - cut.size(), 'x') + "\xE2\x82\xAC" + "more";
    write(dir / "Cut-2027-01-15-100008.ips", cut);

    WallTime now = std::chrono::system_clock::now() + 1min;
    CrashReportScanner scanner(dir, before);
    EXPECT_EQ(scanner.directory(), dir);
    EXPECT_EQ(scanner.lastScan(), before);
    auto reports = scanner.newReports(now);
    EXPECT_EQ(names(reports), (std::vector<std::string>{"Blank", "Cut", "Editor"}));
    EXPECT_EQ(scanner.lastScan(), now);

    // The files are still there, but this window opens at the previous now, a minute after they
    // were created.
    EXPECT_TRUE(scanner.newReports(now + 1min).empty()) << "each report is found once";
}

// Pins the window as open at lastScan and closed at now, so consecutive scans neither miss a
// report on the boundary nor return it twice.
TEST(CrashReportScanner, creationWindowIsAfterLastScanUpToNow) {
    TemporaryFolder folder;
    ASSERT_FALSE(folder.path().empty());
    fs::path report = folder.path() / "Editor-2027-01-15-100000.ips";
    write(report, header("Editor") + "\n");
    auto created = platform::fileCreationDate(report);
    ASSERT_TRUE(created);
    const auto tick = std::chrono::nanoseconds(1);

    struct Case {
        const char* what;
        WallTime since;
        std::vector<WallTime> scans;
        // Matched to scans by index, so both lists need the same length.
        std::vector<std::size_t> found; ///< reports found by each scan
    };
    // In the last case, with the creation time as 0, the first scan covers -2 to -1 ns and finds
    // nothing. It moves lastScan to -1, so the second covers -1 to 0 and finds the report.
    const std::vector<Case> cases = {
        {"created exactly at lastScan", *created, {*created + 1s}, {0}},
        {"created before lastScan", *created + tick, {*created + 1s}, {0}},
        {"created exactly at now", *created - tick, {*created}, {1}},
        {"created after now, found by the next scan", *created - 2 * tick, {*created - tick, *created}, {0, 1}},
    };
    for (const auto& c : cases) {
        // Each case needs its own scanner because scans move lastScan. The one file serves them
        // all, since scanning leaves it in place.
        CrashReportScanner scanner(folder.path(), c.since);
        for (std::size_t i = 0; i < c.scans.size(); ++i)
            EXPECT_EQ(scanner.newReports(c.scans[i]).size(), c.found[i]) << c.what << ", scan " << i;
    }
}

TEST(CrashReportScanner, missingFolderGivesNothingAndMovesOn) {
    WallTime start = std::chrono::system_clock::now();
    // The parent is absent too. An unreadable folder must give an empty result, not an exception,
    // and still advance lastScan.
    CrashReportScanner scanner(fs::temp_directory_path() / "tavrix-no-such-folder" / "DiagnosticReports", start);
    EXPECT_TRUE(scanner.newReports(start + 30s).empty());
    EXPECT_EQ(scanner.lastScan(), start + 30s);
}

} // namespace
} // namespace tavrix
