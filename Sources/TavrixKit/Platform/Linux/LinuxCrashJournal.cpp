/*
 * Reads the core dump entries of one user from the systemd journal as name and value pairs, and
 * looks up file creation times. An object exists only once its journal is open, has readable files
 * and carries both filters, so the other methods use the handle without checking it. The handle's
 * read position is kept between calls: the first reading seeks to a start time and later ones go
 * on from the last entry read.
 */
#include "TavrixKit/Platform/Linux/LinuxCrashJournal.hpp"

#include <array>
#include <chrono>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <systemd/sd-journal.h>
#include <unistd.h>

namespace tavrix::platform {

JournalFields coredumpRecord(const std::array<std::optional<std::string_view>, kCoredumpFields.size()>& data,
                             std::optional<std::uint64_t> receivedMicros) {
    JournalFields record;
    for (std::size_t i = 0; i < kCoredumpFields.size(); ++i) {
        std::string_view name = kCoredumpFields[i];
        // The size test comes first so that the index of "=" is in range. "COREDUMP_EXE=/bin/a"
        // has "=" at index 12 and gives "/bin/a"; "COREDUMP_EXE=" gives an empty value, and a bare
        // "COREDUMP_EXE" is skipped.
        if (!data[i] || data[i]->size() <= name.size() || !data[i]->starts_with(name) || (*data[i])[name.size()] != '=')
            continue;
        record.emplace(name, data[i]->substr(name.size() + 1));
    }
    if (receivedMicros) record.emplace("__REALTIME_TIMESTAMP", std::to_string(*receivedMicros));
    return record;
}

std::unique_ptr<LinuxCrashJournal> LinuxCrashJournal::create(const std::filesystem::path& root) {
    sd_journal* journal = nullptr;
    int opened = root == "/" ? sd_journal_open(&journal, SD_JOURNAL_LOCAL_ONLY)
                             : sd_journal_open_directory(&journal, root.c_str(), SD_JOURNAL_OS_ROOT);
    if (opened < 0 || !journal) return nullptr;
    // Opening succeeds when no file could be read (none there, or no access); that is no journal either.
    std::uint64_t usage = 0;
    if (sd_journal_get_usage(journal, &usage) < 0 || usage == 0) {
        sd_journal_close(journal);
        return nullptr;
    }
    auto userID = static_cast<std::uint32_t>(::getuid());
    std::string messageMatch = "MESSAGE_ID=" + std::string(kCoredumpMessageID);
    std::string userMatch = "COREDUMP_UID=" + std::to_string(userID);
    // Matches on different fields must both hold, so an entry needs this message ID and this user.
    if (sd_journal_add_match(journal, messageMatch.data(), messageMatch.size()) < 0 ||
        sd_journal_add_match(journal, userMatch.data(), userMatch.size()) < 0) {
        sd_journal_close(journal);
        return nullptr;
    }
    // Watches the journal folders, so that files created later (rotation) are picked up by sd_journal_process.
    (void)sd_journal_get_fd(journal);
    // The constructor is private, which rules out make_unique. From here the object owns the
    // handle and its destructor closes it.
    return std::unique_ptr<LinuxCrashJournal>(new LinuxCrashJournal(journal, userID));
}

LinuxCrashJournal::~LinuxCrashJournal() {
    sd_journal_close(journal_);
}

std::vector<JournalFields> LinuxCrashJournal::newCoredumps(WallTime since) {
    std::vector<JournalFields> records;
    // `since` counts only until a seek succeeds; a failed seek leaves the flag unset, so the next
    // call tries again. Times before 1970 seek to 0.
    if (!positioned_) {
        auto micros = std::chrono::duration_cast<std::chrono::microseconds>(since.time_since_epoch()).count();
        if (sd_journal_seek_realtime_usec(journal_, micros > 0 ? static_cast<std::uint64_t>(micros) : 0) < 0)
            return records;
        positioned_ = true;
    } else {
        (void)sd_journal_process(journal_);
    }

    // The size is tested before the position moves; the other way round, a full batch would step
    // over an entry and lose it.
    while (records.size() < maxRecordsPerCall && sd_journal_next(journal_) > 0) {
        // Each field's data is copied: the journal may reuse its buffer on the next call.
        std::array<std::optional<std::string>, kCoredumpFields.size()> copies;
        std::array<std::optional<std::string_view>, kCoredumpFields.size()> fields;
        for (std::size_t i = 0; i < kCoredumpFields.size(); ++i) {
            const std::string name(kCoredumpFields[i]);
            const void* data = nullptr;
            std::size_t length = 0;
            if (sd_journal_get_data(journal_, name.c_str(), &data, &length) >= 0 && data) {
                copies[i].emplace(static_cast<const char*>(data), length);
                // The view points into `copies`, which lives until this entry's record is built.
                fields[i] = *copies[i];
            }
        }
        std::uint64_t received = 0;
        bool hasReceived = sd_journal_get_realtime_usec(journal_, &received) >= 0;
        records.push_back(coredumpRecord(fields, hasReceived ? std::optional(received) : std::nullopt));
    }
    return records;
}

std::unique_ptr<CrashJournal> makeCrashJournal() {
    return LinuxCrashJournal::create();
}

std::optional<WallTime> fileCreationDate(const std::filesystem::path& path) {
    struct statx info {};
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_MTIME, &info) != 0)
        return std::nullopt;
    const struct statx_timestamp* stamp = nullptr;
    // The mask tells which times the file system supplied; the modification time stands in where
    // there is no birth time.
    if (info.stx_mask & STATX_BTIME) {
        stamp = &info.stx_btime;
    } else if (info.stx_mask & STATX_MTIME) {
        stamp = &info.stx_mtime;
    } else {
        return std::nullopt;
    }
    auto since1970 = std::chrono::seconds(stamp->tv_sec) + std::chrono::nanoseconds(stamp->tv_nsec);
    return WallTime(std::chrono::duration_cast<WallTime::duration>(since1970));
}

} // namespace tavrix::platform
