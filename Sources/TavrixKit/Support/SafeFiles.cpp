/*
 * Reads whole files, and writes them by atomic replacement or, when the path is a symbolic link,
 * in place at the link's end. Content is read only from descriptors that `openRegularFile` hands
 * out after inspecting the file; whoever receives one must close it. `writeOwnFile` picks the
 * route: `replaceOwnFile` for a plain path, `writeThroughLink` for a link, which goes through
 * `followLink` and `openLinkEnd` just as `checkLinkedFile` does. Errors travel as saved `errno`
 * values, because a later call such as `close` may overwrite `errno`.
 */
#include "TavrixKit/Support/SafeFiles.hpp"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrix {

namespace fs = std::filesystem;

namespace {

/// Six random letters or digits for a temporary file's name.
std::string randomSuffix() {
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // One generator per thread, so no lock is needed. The process id goes into the upper 32 bits
    // of the seed. Names may still collide; `replaceOwnFile` handles that with `O_EXCL`.
    thread_local std::mt19937_64 random(std::random_device{}() ^ (static_cast<std::uint64_t>(::getpid()) << 32));
    std::string suffix(6, 'X');
    // `sizeof letters` counts the terminating NUL, so 63 - 1 = 62 characters can be drawn.
    for (auto& c : suffix)
        c = letters[random() % (sizeof letters - 1)];
    return suffix;
}

/// Reads an open file from where it stands to its end; `tooLarge` past `maxSize` bytes.
FileRead::Outcome readAll(FileCalls& calls, int fd, std::size_t maxSize, std::string& text, int& error) {
    char buffer[16384];
    for (;;) {
        ssize_t n = calls.read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = errno;
            // Partial content is dropped, so text is handed on only with the outcome `read`.
            text.clear();
            return FileRead::Outcome::failed;
        }
        if (n == 0) return FileRead::Outcome::read;
        // Checking after the append lets the text overshoot by at most one buffer before it is
        // dropped; a file of exactly `maxSize` bytes passes.
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.size() > maxSize) { // grew while being read
            text.clear();
            return FileRead::Outcome::tooLarge;
        }
    }
}

/// Reads the first `size` bytes of an open file (fewer when it is shorter).
FileRead::Outcome readHeader(int fd, std::size_t size, std::string& text, int& error) {
    // `pread` at offset 0 leaves the descriptor's position alone. The string is sized first and
    // then cut to what arrived: asked for 16 bytes of a 10-byte file, it ends up 10 long.
    text.resize(size);
    ssize_t n;
    do
        n = ::pread(fd, text.data(), size, 0);
    while (n < 0 && errno == EINTR);
    if (n < 0) {
        error = errno;
        text.clear();
        return FileRead::Outcome::failed;
    }
    text.resize(static_cast<std::size_t>(n));
    return FileRead::Outcome::read;
}

/// A regular file opened after its kind was looked at.
struct RegularFile {
    // Set only on full success, and then the caller's to close. With -1, look at `notRegular`
    // first: it comes with `error` 0.
    int fd = -1;
    int error = 0;           ///< why it could not be opened, with `fd` -1
    bool notRegular = false; ///< a FIFO, a socket, a device, a folder, or a link where none is followed
    struct stat info {};     ///< the open file's
};

/// Opens `path` with `flags` only when it is a regular file. What stands there is looked at first through a
/// descriptor that opens nothing (`O_PATH`), and the file is then opened through that descriptor, so a FIFO,
/// a socket or a device is never opened, not even for a moment: opening one can block or act by itself.
RegularFile openRegularFile(FileCalls& calls, const char* path, int flags, bool followLinks) {
    RegularFile result;
    const int nofollow = followLinks ? 0 : O_NOFOLLOW;
    // With `O_NOFOLLOW`, `O_PATH` opens a link itself rather than failing, so a link shows up in
    // the `fstat` below as not regular.
    int probe = calls.open(path, O_PATH | O_CLOEXEC | nofollow, 0);
    if (probe < 0) {
        result.error = errno;
        return result;
    }
    struct stat seen {};
    if (calls.fstat(probe, &seen) != 0) {
        result.error = errno;
        calls.close(probe);
        return result;
    }
    if (!S_ISREG(seen.st_mode)) {
        result.notRegular = true;
        calls.close(probe);
        return result;
    }
    // Should a FIFO or a terminal have taken the file's place by the time the path is opened
    // again, `O_NONBLOCK` keeps the open from waiting and `O_NOCTTY` keeps the terminal from
    // becoming the controlling one.
    const int openFlags = flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", probe);
    // The entry under /proc is itself a link to the probed file, so `nofollow` must not be added
    // here; it belongs only to the second opening by path.
    int fd = calls.open(self, openFlags, 0);
    result.error = fd < 0 ? errno : 0;
    // Without /proc the path is opened again; what is found there must be the file looked at.
    if (fd < 0 && result.error == ENOENT && ::access("/proc/self/fd", F_OK) != 0) {
        fd = calls.open(path, openFlags | nofollow, 0);
        result.error = fd < 0 ? errno : 0;
    }
    // The probe has to stay open until here, since the /proc path names its descriptor number.
    calls.close(probe);
    if (fd < 0) return result;
    if (calls.fstat(fd, &result.info) != 0) {
        result.error = errno;
        calls.close(fd);
        result.fd = -1;
        return result;
    }
    // Device and inode together identify a file. A mismatch means the path was given another file
    // between the two opens, and it is reported as `notRegular`.
    if (!S_ISREG(result.info.st_mode) || result.info.st_dev != seen.st_dev || result.info.st_ino != seen.st_ino) {
        result.notRegular = true;
        calls.close(fd);
        return result;
    }
    result.fd = fd;
    return result;
}

/// Where a link ends, through every link on the way; with the kind of file found there.
struct LinkEnd {
    // `path` is filled only when the link resolved, and `info` only when the `lstat` of that path
    // worked too.
    LinkRefusal refusal = LinkRefusal::none;
    int error = 0;
    std::string path;
    struct stat info {};
};

LinkEnd followLink(const fs::path& link) {
    LinkEnd end;
    char resolved[PATH_MAX];
    if (!::realpath(link.c_str(), resolved)) {
        end.error = errno;
        // These three errors mean the way itself is broken: a missing part, a part that is not a
        // folder, or links in a circle. Others, such as `EACCES`, leave open whether a file is
        // there.
        end.refusal = end.error == ENOENT || end.error == ENOTDIR || end.error == ELOOP ? LinkRefusal::dangling
                                                                                        : LinkRefusal::unreadable;
        return end;
    }
    end.path = resolved;
    // `realpath` has already resolved the links, so `lstat` describes the final file and would
    // expose a link put there since.
    if (::lstat(resolved, &end.info) != 0) {
        end.error = errno;
        end.refusal = LinkRefusal::dangling;
    } else if (!S_ISREG(end.info.st_mode)) {
        // Never opened at all: opening a device can do something by itself.
        end.refusal = LinkRefusal::notRegular;
    }
    return end;
}

/// Opens the file at the end of a link without following anything more; checks that it is what `followLink` saw,
/// a regular file of this user's with one name, no larger than `kind.maxSize`, whose content `kind.understood`
/// accepts. The open descriptor, positioned after the content, or -1 with the refusal.
int openLinkEnd(FileCalls& calls, const LinkEnd& end, int flags, const OwnFileKind& kind, LinkedFile& result) {
    // No link is followed: `end.path` is fully resolved, so a link found there now is a change
    // since `followLink` looked.
    RegularFile opened = openRegularFile(calls, end.path.c_str(), flags, false);
    if (opened.fd < 0) {
        result.error = opened.error;
        result.refusal = opened.notRegular                                 ? LinkRefusal::notRegular
                         : opened.error == ELOOP || opened.error == ENOENT ? LinkRefusal::dangling
                                                                           : LinkRefusal::unreadable;
        return -1;
    }
    const int fd = opened.fd;
    // Every refusal after the open goes through here, so the descriptor is closed and no refused
    // content reaches the caller.
    auto refuse = [&](LinkRefusal why) {
        result.refusal = why;
        result.text.clear();
        calls.close(fd);
        return -1;
    };
    const struct stat& info = opened.info;
    if (info.st_dev != end.info.st_dev || info.st_ino != end.info.st_ino) return refuse(LinkRefusal::notRegular);
    if (info.st_uid != ::getuid()) return refuse(LinkRefusal::notOurs);
    // Writing in place changes the content under every name of a file, so one with a second hard
    // link is refused.
    if (info.st_nlink != 1) return refuse(LinkRefusal::hardLinked);
    // When only a header is read, this is the sole check of the file's size; otherwise `readAll`
    // also catches growth after the `fstat`.
    if (static_cast<std::uint64_t>(info.st_size) > kind.maxSize) return refuse(LinkRefusal::tooLarge);
    const auto outcome = kind.headerSize > 0 ? readHeader(fd, kind.headerSize, result.text, result.error)
                                             : readAll(calls, fd, kind.maxSize, result.text, result.error);
    if (outcome == FileRead::Outcome::tooLarge) return refuse(LinkRefusal::tooLarge);
    if (outcome != FileRead::Outcome::read) return refuse(LinkRefusal::unreadable);
    if (kind.understood && !kind.understood(result.text)) return refuse(LinkRefusal::notUnderstood);
    return fd;
}

// Overwrites the existing file at the link's end, so the link and the file's inode, owner and
// permissions stay; `kind.mode` plays no part.
OwnFileWrite writeThroughLink(FileCalls& calls, const fs::path& link, std::string_view content,
                              const OwnFileKind& kind) {
    OwnFileWrite result;
    // Larger content would be refused as `tooLarge` at the next check, so it is turned down before
    // the file is touched.
    if (content.size() > kind.maxSize) {
        result.refusal = LinkRefusal::tooLarge;
        return result;
    }
    LinkEnd end = followLink(link);
    if (end.refusal != LinkRefusal::none) {
        result.refusal = end.refusal;
        // The `errno` is passed on only for `unreadable`; for a dangling link the refusal alone
        // tells the reason.
        result.error = end.refusal == LinkRefusal::unreadable ? end.error : 0;
        return result;
    }
    LinkedFile found;
    // Opened for reading and writing at once, so the file that passed the checks is the very one
    // written, with no second lookup of the path.
    int fd = openLinkEnd(calls, end, O_RDWR, kind, found);
    if (fd < 0) {
        result.refusal = found.refusal;
        result.error = found.refusal == LinkRefusal::unreadable ? found.error : 0;
        return result;
    }
    // Checking the content may have moved the position to the end, so writing must first go back
    // to the start.
    int error = ::lseek(fd, 0, SEEK_SET) == 0 ? 0 : errno;
    if (!error) error = writeAll(calls, fd, content);
    // Cuts off what remains of a longer old content: with 60 new bytes over 100 old ones, bytes 60
    // to 99 go.
    if (!error && ::ftruncate(fd, static_cast<off_t>(content.size())) != 0) error = errno;
    if (!error && calls.fsync(fd) != 0) error = errno;
    if (calls.close(fd) != 0 && !error) error = errno;
    result.error = error;
    return result;
}

OwnFileWrite replaceOwnFile(FileCalls& calls, const fs::path& file, std::string_view content, const OwnFileKind& kind) {
    OwnFileWrite result;
    // A bare file name has no parent path; its folder is the current one.
    auto folder = file.parent_path();
    if (folder.empty()) folder = ".";
    const std::string prefix = "." + file.filename().string() + ".tmp-";
    std::string temp;
    int fd = -1;
    // A name already taken gives `EEXIST` and another suffix is tried, up to 100 times; any other
    // error ends the attempt. The temporary file sits in the target's folder because `rename`
    // cannot cross file systems.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = (folder / (prefix + randomSuffix())).string();
        fd = calls.open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kind.mode);
        if (fd < 0 && errno != EEXIST) {
            result.error = errno;
            return result;
        }
    }
    if (fd < 0) {
        result.error = EEXIST;
        return result;
    }
    // The mode given to `open` is reduced by the umask; this sets it exactly. Permissions of the
    // file being replaced are not carried over.
    int error = ::fchmod(fd, kind.mode) == 0 ? 0 : errno;
    if (!error) error = writeAll(calls, fd, content);
    // The content must reach the disk before the rename, or a crash could leave the final name on
    // an incomplete file.
    if (!error && calls.fsync(fd) != 0) error = errno;
    if (calls.close(fd) != 0 && !error) error = errno;
    if (!error && calls.rename(temp.c_str(), file.c_str()) != 0) error = errno;
    if (error) {
        ::unlink(temp.c_str());
        result.error = error;
        return result;
    }
    // Flushing the folder makes the rename itself durable. The new file is already in place, so a
    // failure here is not reported.
    int dir = calls.open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (dir >= 0) {
        calls.fsync(dir);
        calls.close(dir);
    }
    return result;
}

} // namespace

int writeAll(FileCalls& calls, int fd, std::string_view data) {
    while (!data.empty()) {
        // A short write just moves the start: if 4 of 10 bytes go out, the next call gets the
        // other 6. Empty data returns 0 without any call.
        ssize_t n = calls.write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // Without this, a `write` that keeps accepting nothing would loop forever.
        if (n == 0) return EIO;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

FileRead readWholeFile(FileCalls& calls, const fs::path& file, std::size_t maxSize) {
    using Outcome = FileRead::Outcome;
    FileRead result;
    RegularFile opened = openRegularFile(calls, file.c_str(), O_RDONLY, true);
    // Must come before the test of `fd`, which is -1 here too and would turn this into `failed`
    // with error 0.
    if (opened.notRegular) {
        result.outcome = Outcome::notRegular;
        return result;
    }
    if (opened.fd < 0) {
        result.error = opened.error;
        // Links are followed, so a link whose target is absent also counts as `missing`.
        result.outcome = result.error == ENOENT ? Outcome::missing : Outcome::failed;
        return result;
    }
    if (static_cast<std::uint64_t>(opened.info.st_size) > maxSize)
        result.outcome = Outcome::tooLarge;
    else
        result.outcome = readAll(calls, opened.fd, maxSize, result.text, result.error);
    calls.close(opened.fd);
    return result;
}

std::string linkRefusalText(LinkRefusal why, int error) {
    switch (why) {
    case LinkRefusal::none:
        return {};
    case LinkRefusal::dangling:
        return "links to a file that does not exist";
    case LinkRefusal::notRegular:
        return "links to something that is not a regular file";
    case LinkRefusal::notOurs:
        return "links to a file that belongs to another user";
    case LinkRefusal::hardLinked:
        return "links to a file that has other names too";
    case LinkRefusal::tooLarge:
        return "links to a file too large to be Tavrix's";
    case LinkRefusal::notUnderstood:
        return "links to a file that does not hold what Tavrix keeps there";
    case LinkRefusal::unreadable:
        return "links to a file that could not be read (" + std::system_category().message(error) + ")";
    }
    // Reached only for a value outside the enumeration; the switch has no default, which lets
    // compilers warn about an unhandled refusal.
    return {};
}

bool isSymbolicLink(const fs::path& path) {
    // `lstat` looks at the link, not its target. Any failure gives false, so `writeOwnFile` treats
    // an absent path as a file to create.
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

LinkedFile checkLinkedFile(FileCalls& calls, const fs::path& link, const OwnFileKind& kind) {
    LinkedFile result;
    LinkEnd end = followLink(link);
    if (end.refusal != LinkRefusal::none) {
        result.refusal = end.refusal;
        result.error = end.error;
        return result;
    }
    int fd = openLinkEnd(calls, end, O_RDONLY, kind, result);
    if (fd >= 0) calls.close(fd);
    return result;
}

OwnFileWrite writeOwnFile(FileCalls& calls, const fs::path& path, std::string_view content, const OwnFileKind& kind) {
    // Links must be sorted out first, because a rename onto a link replaces the link itself and
    // leaves its target unchanged.
    if (isSymbolicLink(path)) return writeThroughLink(calls, path, content, kind);
    return replaceOwnFile(calls, path, content, kind);
}

int makeOwnFolder(FileCalls& calls, const fs::path& folder) {
    if (folder.empty()) return 0;
    fs::path partial;
    // Builds the path part by part: for a/b/c it tries a, a/b, then a/b/c. `EEXIST` is the normal
    // answer for parts already there.
    for (const auto& part : folder) {
        partial /= part;
        if (calls.mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) break;
    }
    struct stat info {};
    // The verdict rests on what stands at `folder` now, not on the result of `mkdir`, which gives
    // `EEXIST` for a plain file as well.
    if (::lstat(folder.c_str(), &info) != 0) return errno;
    if (S_ISDIR(info.st_mode)) return 0;
    if (!S_ISLNK(info.st_mode)) return ENOTDIR;
    // Only a link gets this far; `stat` follows it, and the owner compared below is that of the
    // folder it leads to.
    if (::stat(folder.c_str(), &info) != 0) return errno;
    if (!S_ISDIR(info.st_mode)) return ENOTDIR;
    return info.st_uid == ::getuid() ? 0 : EACCES;
}

void tightenOwn(const fs::path& path, bool folder) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || st.st_uid != ::geteuid()) return;
    // For folders, the sticky bit marks a shared one such as /tmp, which is left alone.
    if (folder ? !S_ISDIR(st.st_mode) || (st.st_mode & S_ISVTX) : !S_ISREG(st.st_mode)) return;
    const mode_t wanted = folder ? 0700 : 0600;
    // Only removes bits, never adds any: a 0755 folder has 0055 too many and becomes 0700, while a
    // 0500 folder is left as it is.
    if ((st.st_mode & 07777) & ~wanted) ::chmod(path.c_str(), (st.st_mode & 07777) & wanted);
}

} // namespace tavrix
