#pragma once

#include "TavrixKit/Settings/SettingsFileCalls.hpp"
#include "TavrixKit/Support/SafeFiles.hpp"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tavrix {

/// The largest settings file the store reads; a larger one is kept aside unread.
inline constexpr std::size_t maxSettingsFileSize = 1024 * 1024;

/// What reading the settings file gave.
using SettingsFileRead = FileRead;

/// Reads the whole file without ever blocking on a FIFO or a device; follows symbolic links.
SettingsFileRead readSettingsFile(SettingsFileCalls& calls, const std::filesystem::path& file);

/// Which keys are the app's own.
using SettingsKeyFilter = std::function<bool(std::string_view key)>;

/// The settings file as one of our files: at most `maxSettingsFileSize`, holding a settings document that is
/// recognisably ours: empty, or holding at least one key `ownKey` accepts (null: any key), so that a link to a
/// JSON file of the user's that is not a settings file (a package.json) is never written into.
OwnFileKind settingsFileKind(SettingsKeyFilter ownKey = {});

/// Writes `content` as the settings file by the rules of `writeOwnFile` (a link is written through only into a
/// settings file of this user's, as `settingsFileKind(ownKey)` recognises it); missing folders of `file` are
/// created first, private to the user.
OwnFileWrite writeSettingsFile(SettingsFileCalls& calls, const std::filesystem::path& file, std::string_view content,
                               SettingsKeyFilter ownKey = {});

/// Moves a file of our own that the store cannot use out of the way, keeping it for the user: "<name>.bad-<unix
/// time>", with "-2", "-3"... when that name is taken. Never used on a symbolic link. The new path, or nothing when it
/// could not be moved.
std::optional<std::filesystem::path> keepSettingsFileAside(const std::filesystem::path& file);

/// Keeps a copy of `text` beside the file under the name `keepSettingsFileAside` would choose (the file
/// itself stays). The copy's path, or nothing when it could not be written.
std::optional<std::filesystem::path> copySettingsFileAside(SettingsFileCalls& calls, const std::filesystem::path& file,
                                                           std::string_view text);

/// Removes the temporary files that a writer killed mid-write left beside `file`, when older than `age`.
void removeStaleSettingsTemporaries(const std::filesystem::path& file, std::chrono::seconds age);

} // namespace tavrix
