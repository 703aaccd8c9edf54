/*
 * Collects new crashes from two sources, .ips files in a folder and coredump records from a
 * journal, and turns both into CrashReport values. For each file created since the last scan,
 * newReports reads the head, takes its first line and parses that as JSON; journal records go
 * through coredumpReport instead. Entries that cannot be read or do not qualify are skipped
 * without an error. lastScan_ advances with each call and bounds the files, while the journal
 * records are bounded by since_, which newReports leaves unchanged.
 */
#include "TavrixKit/Alerts/CrashReportScanner.hpp"

#include "TavrixKit/Support/UTF8.hpp"
#include "TavrixKit/Support/XDGFolders.hpp"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <utility>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

namespace tavrix {

namespace {

using nlohmann::json;

// A header line longer than this is cut off, and the cut JSON then fails to parse, so that report
// is skipped.
constexpr std::size_t kHeaderBytes = 4096;

/// The first `limit` bytes of a regular file. Absent when it cannot be opened or read, or is not a regular
/// file (a pipe or device named like a report must not block or feed the scan).
std::optional<std::string> readHead(const std::filesystem::path& path, std::size_t limit) {
    // O_NONBLOCK lets the open of a pipe without a writer return at once. The file type is then
    // checked on the descriptor, so the check and the read concern the same file even if the path
    // changes in between.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> result;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        std::string bytes(limit, '\0');
        std::size_t filled = 0;
        bool failed = false;
        // A read may deliver less than asked for, so it repeats until the limit or the end of the
        // file. An interrupted read is retried; another error discards what was read so far.
        while (filled < limit) {
            ssize_t n = ::read(fd, bytes.data() + filled, limit - filled);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) failed = true;
            if (n <= 0) break;
            filled += static_cast<std::size_t>(n);
        }
        if (!failed) {
            // Cuts the zero padding off a file shorter than the limit, which would otherwise end
            // up in the header line.
            bytes.resize(filled);
            result = std::move(bytes);
        }
    }
    ::close(fd);
    return result;
}

std::filesystem::path homeFolder() {
    return XDGFolders::home().path;
}

// The whole text must be the number: "12a", an empty text and a value too large for T all give an
// absent result.
template <class T> std::optional<T> field(const platform::JournalFields& record, const char* name) {
    auto it = record.find(name);
    if (it == record.end()) return std::nullopt;
    const std::string& text = it->second;
    T value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// A missing field and an empty one look the same to the caller, which lets the fallbacks in
// coredumpReport test for empty alone.
std::string textField(const platform::JournalFields& record, const char* name) {
    auto it = record.find(name);
    return it == record.end() ? std::string() : it->second;
}

} // namespace

CrashReportScanner::CrashReportScanner(std::filesystem::path directory, WallTime since,
                                       std::unique_ptr<platform::CrashJournal> journal, NameForPath nameForPath)
    : directory_(std::move(directory)), lastScan_(since), since_(since), journal_(std::move(journal)),
      nameForPath_(std::move(nameForPath)) {}

std::vector<CrashReport> CrashReportScanner::newReports(WallTime now) {
    std::vector<CrashReport> reports;

    std::error_code error;
    std::filesystem::directory_iterator it(directory_, error);
    // A folder that is missing or fails midway sets error and ends the loop; reports found so far
    // are kept and the journal is still asked.
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        const std::filesystem::path& path = it->path();
        std::string name = path.filename().string();
        if (name.empty() || name.front() == '.') continue;
        if (path.extension() != ".ips") continue;
        auto created = platform::fileCreationDate(path);
        // The window excludes its start and includes its end. With scans at 100 and 160, a file
        // created at 160 belongs to the second scan and not to the third; one dated after now
        // waits for a later scan.
        if (!created || *created <= lastScan_ || *created > now) continue;
        auto head = readHead(path, kHeaderBytes);
        if (!head) continue;
        auto line = headerLine(*head);
        if (!line) continue;
        if (auto report = parse(*line)) reports.push_back(std::move(*report));
    }

    if (journal_) {
        // Nothing here filters out a record handed over twice, so newCoredumps has to return each
        // one only once.
        for (const auto& record : journal_->newCoredumps(since_)) {
            if (auto report = coredumpReport(record, journal_->userID(), since_, nameForPath_))
                reports.push_back(std::move(*report));
        }
    }

    // Moved only after the loop, which compares each file with the previous scan time.
    lastScan_ = now;
    return reports;
}

// Skips leading newlines and takes the text up to the next one, or all of it when none follows.
// Input that is empty or only newlines gives nothing.
std::optional<std::string> CrashReportScanner::headerLine(std::string_view bytes) {
    auto begin = bytes.find_first_not_of('\n');
    if (begin == std::string_view::npos) return std::nullopt;
    bytes.remove_prefix(begin);
    std::string_view line = bytes.substr(0, bytes.find('\n'));
    if (!isValidUTF8(line)) return std::nullopt;
    return std::string(line);
}

std::optional<CrashReport> CrashReportScanner::parse(std::string_view header) {
    json document = json::parse(header.begin(), header.end(), nullptr, /*allow_exceptions=*/false);
    // Covers malformed text too, because a failed parse without exceptions yields a discarded
    // value, which is not an object.
    if (!document.is_object()) return std::nullopt;

    auto bugType = document.find("bug_type");
    // The value has to be the string "309"; a JSON number 309 is refused.
    if (bugType == document.end() || !bugType->is_string() || bugType->get_ref<const std::string&>() != "309")
        return std::nullopt;

    auto appName = document.find("app_name");
    if (appName == document.end() || !appName->is_string() || appName->get_ref<const std::string&>().empty())
        return std::nullopt;

    CrashReport report;
    report.appName = appName->get<std::string>();
    if (auto bundleID = document.find("bundleID"); bundleID != document.end() && bundleID->is_string())
        report.bundleID = bundleID->get<std::string>();

    // A first-party process without a bundle identifier is part of the system, not an app.
    if (auto firstParty = document.find("is_first_party"); firstParty != document.end() && !report.bundleID) {
        bool isOne = false;
        if (firstParty->is_number_integer()) {
            isOne = firstParty->get<std::int64_t>() == 1;
        } else if (firstParty->is_number_unsigned()) {
            isOne = firstParty->get<std::uint64_t>() == 1;
        } else if (firstParty->is_number_float()) {
            double value = firstParty->get<double>();
            isOne = value >= 1.0 && value < 2.0; // its integer value, the fraction dropped
        }
        if (isOne) return std::nullopt;
    }
    return report;
}

const std::filesystem::path& CrashReportScanner::defaultDirectory() {
    // Worked out on the first call and kept, so a later change of the home folder has no effect on
    // it.
    static const std::filesystem::path directory = homeFolder() / "Library/Logs/DiagnosticReports";
    return directory;
}

std::optional<CrashReport> CrashReportScanner::coredumpReport(const platform::JournalFields& record,
                                                              std::uint32_t userID, WallTime since,
                                                              const NameForPath& nameForPath) {
    if (textField(record, "MESSAGE_ID") != platform::kCoredumpMessageID) return std::nullopt;
    // A missing or malformed user ID is absent and compares unequal to any ID, so such a record is
    // refused as well.
    if (field<std::uint32_t>(record, "COREDUMP_UID") != userID) return std::nullopt;

    auto micros = field<std::uint64_t>(record, "COREDUMP_TIMESTAMP");
    if (!micros) micros = field<std::uint64_t>(record, "__REALTIME_TIMESTAMP");
    if (!micros) return std::nullopt;
    // Compared in microseconds: a bogus time stamp must not overflow a conversion.
    auto sinceMicros = std::chrono::duration_cast<std::chrono::microseconds>(since.time_since_epoch()).count();
    // A start before 1970 is negative and would become a huge number when cast to unsigned, so the
    // sign is tested first; in that case no record is too old.
    if (sinceMicros >= 0 && *micros <= static_cast<std::uint64_t>(sinceMicros)) return std::nullopt;

    std::string exe = textField(record, "COREDUMP_EXE");
    constexpr std::string_view kDeleted = " (deleted)"; // the executable was replaced while it ran
    // "/usr/bin/foo (deleted)" becomes "/usr/bin/foo", so the name lookup sees the original path.
    if (exe.size() > kDeleted.size() && exe.ends_with(kDeleted)) exe.resize(exe.size() - kDeleted.size());
    if (exe.empty()) exe = textField(record, "COREDUMP_COMM");

    // The name comes from the first source that gives one: the caller's lookup, the last part of
    // the path, then the command name. The last step matters when the path ends in a slash, which
    // leaves executableName with nothing.
    std::string name = nameForPath ? nameForPath(exe) : std::string();
    if (name.empty()) name = executableName(exe);
    if (name.empty()) name = textField(record, "COREDUMP_COMM");
    if (name.empty()) return std::nullopt;
    return CrashReport{std::move(name), std::nullopt};
}

std::string CrashReportScanner::executableName(const std::string& exePath) {
    auto slash = exePath.rfind('/');
    return slash == std::string::npos ? exePath : exePath.substr(slash + 1);
}

} // namespace tavrix
