#include "TavrixKit/Settings/SettingsFile.hpp"

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <random>

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace tavrix {

namespace fs = std::filesystem;

namespace {

/// Creates the folder and any missing parents, private to the user. A failure shows later, when the file
/// in it cannot be created.
void makeFolders(SettingsFileCalls& calls, const fs::path& folder) {
    fs::path partial;
    for (const auto& part : folder) {
        partial /= part;
        if (calls.mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return;
    }
}

/// 0 when all of `data` was written, else the error.
int writeAll(SettingsFileCalls& calls, int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = calls.write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return EIO;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

/// Six random letters or digits for a temporary file's name.
std::string randomSuffix() {
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 random(std::random_device{}() ^ (static_cast<std::uint64_t>(::getpid()) << 32));
    std::string suffix(6, 'X');
    for (auto& c : suffix)
        c = letters[random() % (sizeof letters - 1)];
    return suffix;
}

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
    if (folder.empty()) folder = ".";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    const std::string prefix = temporaryPrefix(file);
    const std::time_t cutoff = std::time(nullptr) - static_cast<std::time_t>(age.count());
    while (dirent* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        if (!name.starts_with(prefix)) continue;
        struct stat info {};
        if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISREG(info.st_mode) && info.st_mtime < cutoff) ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

} // namespace

SettingsFileRead readSettingsFile(SettingsFileCalls& calls, const fs::path& file) {
    using Outcome = SettingsFileRead::Outcome;
    SettingsFileRead result;
    // Non-blocking, so that a FIFO or a device at the path cannot hold the store up.
    int fd = calls.open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
    if (fd < 0) {
        result.error = errno;
        result.outcome = result.error == ENOENT ? Outcome::missing : Outcome::failed;
        return result;
    }
    struct stat info {};
    if (calls.fstat(fd, &info) != 0) {
        result.error = errno;
        result.outcome = Outcome::failed;
    } else if (!S_ISREG(info.st_mode)) {
        result.outcome = Outcome::notRegular;
    } else if (static_cast<std::uint64_t>(info.st_size) > maxSettingsFileSize) {
        result.outcome = Outcome::tooLarge;
    } else {
        result.outcome = Outcome::read;
        char buffer[16384];
        for (;;) {
            ssize_t n = calls.read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                result.error = errno;
                result.outcome = Outcome::failed;
                result.text.clear();
                break;
            }
            if (n == 0) break;
            result.text.append(buffer, static_cast<std::size_t>(n));
            if (result.text.size() > maxSettingsFileSize) { // grew while being read
                result.outcome = Outcome::tooLarge;
                result.text.clear();
                break;
            }
        }
    }
    calls.close(fd);
    return result;
}

fs::path settingsWriteTarget(const fs::path& file) {
    fs::path target = file;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat info {};
        if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return target;
        std::string link(4096, '\0');
        ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= link.size()) return file;
        link.resize(static_cast<std::size_t>(n));
        fs::path next(link);
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    return file;
}

int writeSettingsFile(SettingsFileCalls& calls, const fs::path& file, std::string_view content) {
    const fs::path target = settingsWriteTarget(file);
    auto folder = target.parent_path();
    if (folder.empty()) folder = ".";
    makeFolders(calls, folder);

    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = (folder / (temporaryPrefix(target) + randomSuffix())).string();
        fd = calls.open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) return errno;
    }
    if (fd < 0) return EEXIST;
    int error = writeAll(calls, fd, content);
    if (!error && calls.fsync(fd) != 0) error = errno;
    if (calls.close(fd) != 0 && !error) error = errno;
    if (!error && calls.rename(temp.c_str(), target.c_str()) != 0) error = errno;
    if (error) {
        ::unlink(temp.c_str());
        return error;
    }
    int dir = calls.open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (dir >= 0) {
        calls.fsync(dir);
        calls.close(dir);
    }
    return 0;
}

std::optional<fs::path> keepSettingsFileAside(const fs::path& file) {
    const std::time_t now = std::time(nullptr);
    for (int attempt = 1; attempt < 100; ++attempt) {
        std::string aside = asideName(file, now, attempt);
        if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return aside;
        if (errno == EINVAL) { // the file system cannot refuse to replace: check by hand
            struct stat info {};
            if (::lstat(aside.c_str(), &info) == 0) continue;
            if (::rename(file.c_str(), aside.c_str()) == 0) return aside;
            return std::nullopt;
        }
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

std::optional<fs::path> copySettingsFileAside(SettingsFileCalls& calls, const fs::path& file, std::string_view text) {
    const std::time_t now = std::time(nullptr);
    for (int attempt = 1; attempt < 100; ++attempt) {
        std::string aside = asideName(file, now, attempt);
        int fd = calls.open(aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return std::nullopt;
        bool ok = writeAll(calls, fd, text) == 0 && calls.fsync(fd) == 0;
        ok = calls.close(fd) == 0 && ok;
        if (ok) return aside;
        ::unlink(aside.c_str());
        return std::nullopt;
    }
    return std::nullopt;
}

void removeStaleSettingsTemporaries(const fs::path& file, std::chrono::seconds age) {
    removeStaleIn(file, age);
    if (auto target = settingsWriteTarget(file); target != file) removeStaleIn(target, age);
}

} // namespace tavrix
