#pragma once

#include "TavrixKit/Support/Clock.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tavrix {

/// The keys of a desktop file's [Desktop Entry] group that app identities read, with escapes resolved.
struct DesktopEntryKeys {
    std::string type;
    std::string name;
    std::string exec;
    std::string tryExec;
    std::vector<std::string> categories;
    bool hidden = false;
    bool noDisplay = false;
    bool terminal = false;
};

/// Reads the [Desktop Entry] group of a desktop file: calls `line(key, value)` for each of its key=value lines
/// in order, both trimmed and with escapes as written, until `line` returns false. Comments, blank lines and
/// other groups are passed over. False when the file has no such group.
bool readDesktopEntryGroup(std::string_view text,
                           const std::function<bool(std::string_view key, std::string_view value)>& line);

/// Parses a desktop file; absent when it has no [Desktop Entry] group.
std::optional<DesktopEntryKeys> parseDesktopEntry(std::string_view text);

/// The program an Exec= value starts: its first argument with quoting removed, skipping an "env" prefix and
/// its VAR=value settings. Empty when there is none.
std::string execProgram(std::string_view exec);

/// One installed application, as its desktop file describes it.
struct DesktopEntry {
    std::string file; ///< absolute path of the desktop file
    std::string id;   ///< desktop file id ("org.gnome.Terminal.desktop"; "kde4-foo.desktop" for kde4/foo.desktop)
    std::string name; ///< Name=
    /// Absolute paths of the executables its Exec= and TryExec= start, as found through PATH and with symbolic
    /// links resolved. Shells, interpreters and launchers (env, flatpak, snap...) are left out.
    std::vector<std::string> programs;
    bool terminalEmulator = false; ///< Categories= holds TerminalEmulator
    /// Whether a process running one of `programs` counts as this app (not hidden from menus, not a command
    /// for a terminal).
    bool claimsPrograms = false;
};

/// The applications installed for the user: desktop files under $XDG_DATA_HOME/applications and
/// $XDG_DATA_DIRS/*/applications (plus the flatpak and snap export folders), indexed by id and by program.
/// Read once and re-read when one of the folders changes, which is checked at most every `recheckInterval`.
/// Not safe for concurrent use.
class DesktopEntries {
public:
    struct Options {
        std::filesystem::path root = "/";    ///< every folder below is taken under this root (tests use fixtures)
        std::vector<std::string> dataDirs;   ///< in precedence order: $XDG_DATA_HOME first, then $XDG_DATA_DIRS
        std::vector<std::string> searchPath; ///< $PATH
        const Clock* clock = &SystemClock::shared();
        Seconds recheckInterval{5.0};
    };

    /// Options from the environment ($HOME, $XDG_DATA_HOME, $XDG_DATA_DIRS, $PATH), folders under `root`.
    static Options environment(std::filesystem::path root = "/");

    explicit DesktopEntries(Options options = environment());

    /// Re-reads the entries when a folder changed; checks at most every `recheckInterval`. True when re-read.
    bool refreshIfDue();

    /// The entry of a desktop file id, with or without ".desktop".
    const DesktopEntry* byId(std::string_view id) const;
    /// The entry that claims an executable path.
    const DesktopEntry* byProgram(std::string_view path) const;
    const std::vector<DesktopEntry>& all() const { return entries_; }

    /// An absolute path with every symbolic link resolved, links and all taken under `root` ("/" of the
    /// result is `root`). The path itself when a link loops or a component is missing.
    static std::string resolveLinks(const std::filesystem::path& root, std::string_view path);

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    struct Stamp {
        std::filesystem::path folder;
        bool exists = false;
        std::int64_t modified = 0;
    };

    void scan();
    std::optional<std::string> findProgram(std::string_view program) const;

    Options options_;
    std::vector<DesktopEntry> entries_;
    std::unordered_map<std::string, std::size_t, Hash, std::equal_to<>> byId_;
    std::unordered_map<std::string, std::size_t, Hash, std::equal_to<>> byProgram_;
    std::vector<Stamp> stamps_;
    std::optional<MonoTime> lastCheck_;
};

} // namespace tavrix
