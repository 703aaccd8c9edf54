#pragma once

// systemd-coredump's records in the journal (sd-journal), read for the current user only.

#include "TavrixKit/Platform/CrashJournal.hpp"

#include <cstddef>
#include <filesystem>
#include <memory>

struct sd_journal;

namespace tavrix::platform {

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
