#pragma once

// systemd-coredump's records in the journal (sd-journal), read for the current user only.

#include "TavrixKit/Platform/CrashJournal.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

struct sd_journal;

namespace tavrix::platform {

/// The fields a crash report is made of; the core itself ("COREDUMP") is never loaded.
inline constexpr std::array<std::string_view, 5> kCoredumpFields{"MESSAGE_ID", "COREDUMP_UID", "COREDUMP_EXE",
                                                                 "COREDUMP_COMM", "COREDUMP_TIMESTAMP"};

/// One record from what the journal gave for each of `kCoredumpFields` (absent: the record has no such
/// field), each as sd_journal_get_data gives it ("NAME=value", the value any bytes), and the microseconds
/// since 1970 at which the journal received it ("__REALTIME_TIMESTAMP"). Data that does not start with its
/// own field's name and "=" is left out.
JournalFields coredumpRecord(const std::array<std::optional<std::string_view>, kCoredumpFields.size()>& data,
                             std::optional<std::uint64_t> receivedMicros);

class LinuxCrashJournal final : public CrashJournal {
public:
    /// The local journal (under `root`, the journal folders of another system tree), filtered to core dumps
    /// of this user's processes. Empty when no journal file can be read (no journal, or no access to it).
    static std::unique_ptr<LinuxCrashJournal> create(const std::filesystem::path& root = "/");
    ~LinuxCrashJournal() override;
    LinuxCrashJournal(const LinuxCrashJournal&) = delete;
    LinuxCrashJournal& operator=(const LinuxCrashJournal&) = delete;

    std::uint32_t userID() const override { return userID_; }
    /// At most `maxRecordsPerCall` records per call; the rest come with the next calls.
    std::vector<JournalFields> newCoredumps(WallTime since) override;

    static constexpr std::size_t maxRecordsPerCall = 256;

private:
    LinuxCrashJournal(sd_journal* journal, std::uint32_t userID) : journal_(journal), userID_(userID) {}

    sd_journal* journal_;
    std::uint32_t userID_;
    bool positioned_ = false;
};

} // namespace tavrix::platform
