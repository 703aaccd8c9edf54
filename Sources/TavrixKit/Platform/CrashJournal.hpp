#pragma once

// Where new crashes come from besides the report folder: the system's crash records (on Linux,
// systemd-coredump's records in the journal, Platform/Linux/LinuxCrashJournal.hpp; tests use FakeCrashJournal).

#include "TavrixKit/Support/Clock.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix::platform {

/// One journal record: field name → value ("COREDUMP_EXE" → "/usr/bin/editor"). "__REALTIME_TIMESTAMP" holds
/// the microseconds since 1970 at which the journal received the record.
using JournalFields = std::map<std::string, std::string>;

/// MESSAGE_ID of systemd-coredump's records.
inline constexpr std::string_view kCoredumpMessageID = "fc2e22bc6ee647b6b90729ab34a250b1";

class CrashJournal {
public:
    virtual ~CrashJournal() = default;

    /// The user whose crashes this journal reports.
    virtual std::uint32_t userID() const = 0;

    /// The core-dump records of that user that reached the journal since the previous call. The first call
    /// starts with the records received at or after `since`; later calls go on where the previous one ended,
    /// so a record written late is still seen once, and never twice. Blocking.
    virtual std::vector<JournalFields> newCoredumps(WallTime since) = 0;
};

/// The system's crash records; empty when this user cannot read them (no journal, no access).
std::unique_ptr<CrashJournal> makeCrashJournal();

/// When a file was created: its birth time, or its last modification when the file system keeps no birth
/// time. Absent when the file cannot be examined.
std::optional<WallTime> fileCreationDate(const std::filesystem::path& path);

} // namespace tavrix::platform
