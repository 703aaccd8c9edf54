/*
 * Reads and writes the settings file, keeps unusable settings aside under a new name, and clears
 * old temporary files. Reading and writing go through the shared file helpers, to which
 * settingsFileKind() supplies the size limit, the file mode and the test that recognises a
 * settings document. Moving and copying aside share asideName(), so both try the same sequence of
 * names and neither replaces a file that has one of them.
 */
#include "TavrixKit/Settings/SettingsFile.hpp"

#include "TavrixKit/Settings/SettingsStore.hpp"
#include "TavrixKit/Support/SafeFiles.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace tavrix {

namespace fs = std::filesystem;

namespace {

// For "settings.json" this gives ".settings.json.tmp-", the start of the names that
// removeStaleIn() may delete.
std::string temporaryPrefix(const fs::path& file) {
    std::string prefix(".");
    prefix += file.filename().string();
    prefix += ".tmp-";
    return prefix;
}

/// The names a file kept aside may take, in order of preference.
std::string asideName(const fs::path& file, std::time_t now, int attempt) {
    std::string base = file.string() + ".bad-" + std::to_string(static_cast<long long>(now));
    return attempt == 1 ? base : base + "-" + std::to_string(attempt);
}

void removeStaleIn(const fs::path& file, std::chrono::seconds age) {
    auto folder = file.parent_path();
    // A bare file name has an empty parent path, which opendir() cannot open, so the current
    // folder is named explicitly.
    if (folder.empty()) folder = ".";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    const std::string prefix = temporaryPrefix(file);
    // Only files modified before this moment go: at time 10000 with an age of 3600 the cutoff is
    // 6400, and a file modified at exactly 6400 stays.
    const std::time_t cutoff = std::time(nullptr) - static_cast<std::time_t>(age.count());
    while (dirent* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        if (!name.starts_with(prefix)) continue;
        struct stat info {};
        // Examines the entry itself and not a link's target, so a symbolic link with a matching
        // name is not a regular file and is left alone.
        if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISREG(info.st_mode) && info.st_mtime < cutoff) ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

} // namespace

SettingsFileRead readSettingsFile(SettingsFileCalls& calls, const fs::path& file) {
    return readWholeFile(calls, file, maxSettingsFileSize);
}

OwnFileKind settingsFileKind(SettingsKeyFilter ownKey) {
    return {maxSettingsFileSize,
            [ownKey = std::move(ownKey)](std::string_view text) {
                auto document = readSettingsDocument(text);
                if (!document) return false;
                // A document without values passes only if nothing was left out of it. Otherwise,
                // when a filter is set, the search below runs over no entries and refuses the
                // file.
                if (!ownKey || (document->values.empty() && document->leftOut == 0)) return true;
                return std::any_of(document->values.begin(), document->values.end(),
                                   [&](const auto& entry) { return ownKey(entry.first); });
            },
            0600};
}

OwnFileWrite writeSettingsFile(SettingsFileCalls& calls, const fs::path& file, std::string_view content,
                               SettingsKeyFilter ownKey) {
    // The folder has to exist before the file can be written into it; if that fails, its error is
    // returned and no write is tried.
    if (int error = makeOwnFolder(calls, file.parent_path())) return {error};
    return writeOwnFile(calls, file, content, settingsFileKind(std::move(ownKey)));
}

std::optional<fs::path> keepSettingsFileAside(const fs::path& file) {
    const std::time_t now = std::time(nullptr);
    for (int attempt = 1; attempt < 100; ++attempt) {
        std::string aside = asideName(file, now, attempt);
        // The kernel checks the name and renames in one step, so a file that already has this name
        // is not overwritten. A taken name gives EEXIST and the loop goes on to the next suffix,
        // up to "-99".
        if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return aside;
        if (errno == EINVAL) { // the file system cannot refuse to replace: check by hand
            struct stat info {};
            if (::lstat(aside.c_str(), &info) == 0) continue;
            if (::rename(file.c_str(), aside.c_str()) == 0) return aside;
            return std::nullopt;
        }
        // Other errors, such as a missing source file, would not go away with another name, so the
        // loop ends.
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

std::optional<fs::path> copySettingsFileAside(SettingsFileCalls& calls, const fs::path& file, std::string_view text) {
    const std::time_t now = std::time(nullptr);
    for (int attempt = 1; attempt < 100; ++attempt) {
        std::string aside = asideName(file, now, attempt);
        // O_EXCL makes the call fail if the name exists, even as a symbolic link, so the copy
        // always goes into a newly created file.
        int fd = calls.open(aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return std::nullopt;
        // fsync() runs only after a complete write, so a copy is reported only once its data has
        // been flushed.
        bool ok = writeAll(calls, fd, text) == 0 && calls.fsync(fd) == 0;
        // close() stands first so that it runs even after a failed write; with the operands
        // swapped, && would skip it and leak the descriptor. A failed close also counts as a
        // failed copy.
        ok = calls.close(fd) == 0 && ok;
        if (ok) return aside;
        ::unlink(aside.c_str());
        return std::nullopt;
    }
    return std::nullopt;
}

void removeStaleSettingsTemporaries(const fs::path& file, std::chrono::seconds age) {
    removeStaleIn(file, age);
}

} // namespace tavrix
