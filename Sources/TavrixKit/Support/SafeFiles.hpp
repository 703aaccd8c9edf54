#pragma once

#include "TavrixKit/Support/FileCalls.hpp"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

// The one set of rules by which the app writes its files. A file of our own is replaced whole and atomically. A
// symbolic link at one of our paths (a dotfiles repository keeps the real file elsewhere) is followed only into an
// existing regular file this user owns that holds what we keep there; nothing is ever created, renamed, moved or
// truncated through a link, and no folder is made outside our own.

namespace tavrix {

/// Writes all of `data` to `fd`, going on after short writes and interruptions: 0, else the error.
int writeAll(FileCalls& calls, int fd, std::string_view data);

/// What reading a file whole gave.
struct FileRead {
    enum class Outcome {
        read,       ///< `text` holds the whole file
        missing,    ///< no file (nor a link to one)
        notRegular, ///< a FIFO, a folder, a device...: never opened for reading in earnest
        tooLarge,   ///< over the size asked for
        failed,     ///< could not be opened or read: `error` says why
    };
    Outcome outcome = Outcome::missing;
    std::string text;
    int error = 0;
};

/// Reads the whole file, following links; a file over `maxSize` bytes is not read. What the path leads to is
/// looked at before anything is opened: a FIFO, a socket or a device is never opened (`notRegular`).
FileRead readWholeFile(FileCalls& calls, const std::filesystem::path& file, std::size_t maxSize);

/// Why a symbolic link at one of our paths is left alone.
enum class LinkRefusal {
    none,
    dangling,      ///< it leads nowhere: its file, or a folder on the way, is missing
    notRegular,    ///< it leads to a folder, a FIFO, a device...
    notOurs,       ///< it leads to a file another user owns
    hardLinked,    ///< it leads to a file that has other names too
    tooLarge,      ///< it leads to a file larger than we ever write there
    notUnderstood, ///< it leads to a file that does not hold what we keep there
    unreadable,    ///< the file it leads to could not be opened or read
};

/// The reason in words, completing "<file name> …", e.g. "links to a file that belongs to another user".
/// `error`: the `errno` of an unreadable file.
std::string linkRefusalText(LinkRefusal why, int error = 0);

/// What one of our files holds, as far as writing through a link needs to know.
struct OwnFileKind {
    /// The largest file written through a link.
    std::size_t maxSize = 1024 * 1024;
    /// Whether a file's content is what we keep there; null accepts anything.
    std::function<bool(std::string_view)> understood;
    /// A new file's permissions.
    mode_t mode = 0600;
    /// How much of the file `understood` is shown (a header); 0: all of it.
    std::size_t headerSize = 0;
};

/// Whether a symbolic link stands at `path` (whatever it leads to).
bool isSymbolicLink(const std::filesystem::path& path);

/// What the file a symbolic link at `link` leads to is, looked at without changing anything.
struct LinkedFile {
    LinkRefusal refusal = LinkRefusal::none; ///< `none`: we may write into it
    int error = 0;                           ///< with `unreadable`
    std::string text;                        ///< its content, when it was read
};
LinkedFile checkLinkedFile(FileCalls& calls, const std::filesystem::path& link, const OwnFileKind& kind);

/// What writing one of our files gave.
struct OwnFileWrite {
    int error = 0;                           ///< the `errno` of the step that failed
    LinkRefusal refusal = LinkRefusal::none; ///< why a link was left alone
    bool ok() const { return error == 0 && refusal == LinkRefusal::none; }
};

/// Writes `content` as the whole of our file at `path`:
/// - no file, or one that is not a symbolic link: replaced so that a reader, or a crash, sees either the old file
///   or the whole new one (a private temporary file ".<name>.tmp-XXXXXX" beside it, flushed, renamed over it, then
///   the folder flushed); a new file gets `kind.mode`;
/// - a symbolic link: its file is written into in place when `checkLinkedFile` accepts it, checked again on the
///   open file; otherwise nothing at all is touched and `refusal` says why.
/// Creates no folder.
OwnFileWrite writeOwnFile(FileCalls& calls, const std::filesystem::path& path, std::string_view content,
                          const OwnFileKind& kind);

/// Creates our folder and its missing parents, each private to the user (0700). A part is created with `mkdir`,
/// which never follows a link standing in its place, so a link to nowhere makes nothing. 0 when `folder` is then
/// a folder (a link to a folder only when this user owns it), else an `errno`.
int makeOwnFolder(FileCalls& calls, const std::filesystem::path& folder);

/// Takes group and other access away from `path` when it is this user's and of the kind expected (a folder, 0700,
/// or a regular file, 0600). A symbolic link is left alone, and so is a shared folder such as /tmp.
void tightenOwn(const std::filesystem::path& path, bool folder);

} // namespace tavrix
