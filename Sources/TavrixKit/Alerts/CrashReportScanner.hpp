#pragma once

#include "TavrixKit/Platform/CrashJournal.hpp"
#include "TavrixKit/Support/Clock.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix {

/// One new crash report.
struct CrashReport {
    std::string appName; ///< never empty
    std::optional<std::string> bundleID;

    bool operator==(const CrashReport&) const = default;
};

/// Finds the app crashes since the previous scan: crash report files (".ips", a one-line JSON header) in a
/// folder, and the system's core-dump records when a crash journal is given. Not for use from two threads.
class CrashReportScanner {
public:
    /// The name shown for the app whose executable crashed.
    using NameForPath = std::function<std::string(const std::string& exePath)>;

    /// Reports of files created after `since` are new; so are core dumps of crashes after `since`. Without a
    /// `nameForPath`, an app is named after its executable's file name.
    CrashReportScanner(std::filesystem::path directory, WallTime since,
                       std::unique_ptr<platform::CrashJournal> journal = nullptr, NameForPath nameForPath = {});

    const std::filesystem::path& directory() const { return directory_; }
    /// Report files created after this moment are new; the end of the previous scan.
    WallTime lastScan() const { return lastScan_; }

    /// Blocking: the reports of the files created after `lastScan()` and not after `now`, then the core
    /// dumps recorded since the previous scan. Sets `lastScan()` to `now`, also when nothing could be read.
    std::vector<CrashReport> newReports(WallTime now);

    /// The report described by one header line; absent unless it is a JSON object with "bug_type" "309" and
    /// a non-empty "app_name", and not a first-party process without a bundle identifier.
    static std::optional<CrashReport> parse(std::string_view header);

    /// The header line of the first bytes of a report file: the first non-empty line, which must be valid
    /// UTF-8 (what follows it is not looked at, so a character cut at the end of the read does no harm).
    static std::optional<std::string> headerLine(std::string_view bytes);

    /// "~/Library/Logs/DiagnosticReports".
    static const std::filesystem::path& defaultDirectory();

    /// The report of one core-dump record: absent unless it is a core dump (MESSAGE_ID) of `userID`'s
    /// process (COREDUMP_UID) that crashed after `since` (COREDUMP_TIMESTAMP, else __REALTIME_TIMESTAMP). The
    /// app is named by `nameForPath` over COREDUMP_EXE (COREDUMP_COMM when there is none), falling back to
    /// the executable's file name, then COREDUMP_COMM; no bundle identifier.
    static std::optional<CrashReport> coredumpReport(const platform::JournalFields& record, std::uint32_t userID,
                                                     WallTime since, const NameForPath& nameForPath = {});

    /// The last component of an executable path ("/usr/bin/editor" → "editor").
    static std::string executableName(const std::string& exePath);

private:
    std::filesystem::path directory_;
    WallTime lastScan_;
    WallTime since_;
    std::unique_ptr<platform::CrashJournal> journal_;
    NameForPath nameForPath_;
};

} // namespace tavrix
