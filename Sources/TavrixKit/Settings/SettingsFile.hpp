#pragma once

#include "TavrixKit/Settings/SettingsFileCalls.hpp"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tavrix {

/// The largest settings file the store reads; a larger one is kept aside unread.
inline constexpr std::size_t maxSettingsFileSize = 1024 * 1024;

/// What reading the settings file gave.
struct SettingsFileRead {
    enum class Outcome {
        read,       ///< `text` holds the whole file
        missing,    ///< no file (nor a link to one)
        notRegular, ///< a FIFO, a folder, a device...: never opened for reading in earnest
        tooLarge,   ///< over `maxSettingsFileSize`
        failed,     ///< could not be opened or read: `error` says why
    };
    Outcome outcome = Outcome::missing;
    std::string text;
    int error = 0;
};

/// Reads the whole file without ever blocking on a FIFO or a device; follows symbolic links.
SettingsFileRead readSettingsFile(SettingsFileCalls& calls, const std::filesystem::path& file);

/// The file that a write to `file` replaces: `file` itself, or the end of its chain of symbolic links (a
/// link is written through, never replaced). `file` when the chain loops.
std::filesystem::path settingsWriteTarget(const std::filesystem::path& file);

/// Replaces the file (the target of its links) with `content` so that a reader, or a crash, sees either
/// the old file or the whole new one: a private temporary file ".<name>.tmp-XXXXXX" in the same folder,
/// flushed, renamed over the target, then the folder flushed so the rename itself survives a power loss.
/// Missing folders are created, private to the user. 0 on success, else the `errno` of the step that failed.
int writeSettingsFile(SettingsFileCalls& calls, const std::filesystem::path& file, std::string_view content);

/// Moves a file the store cannot use out of the way, keeping it for the user: "<name>.bad-<unix time>",
/// with "-2", "-3"... when that name is taken. The new path, or nothing when it could not be moved.
std::optional<std::filesystem::path> keepSettingsFileAside(const std::filesystem::path& file);

/// Keeps a copy of `text` beside the file under the name `keepSettingsFileAside` would choose (the file
/// itself stays). The copy's path, or nothing when it could not be written.
std::optional<std::filesystem::path> copySettingsFileAside(SettingsFileCalls& calls, const std::filesystem::path& file,
                                                           std::string_view text);

/// Removes the temporary files that a writer killed mid-write left beside `file`, when older than `age`.
void removeStaleSettingsTemporaries(const std::filesystem::path& file, std::chrono::seconds age);

} // namespace tavrix
