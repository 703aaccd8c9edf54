#include "TavrixKit/Platform/Linux/LinuxLoginItem.hpp"

#include "TavrixKit/Platform/Policy/DesktopEntries.hpp"
#include "TavrixKit/Support/SafeFiles.hpp"
#include "TavrixKit/Support/XDGFolders.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

namespace tavrix::platform {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t maxEntrySize = 64 * 1024;

/// X-GNOME-Autostart-enabled=false in the [Desktop Entry] group.
bool gnomeDisabled(std::string_view text) {
    bool disabled = false;
    readDesktopEntryGroup(text, [&](std::string_view key, std::string_view value) {
        if (key == "X-GNOME-Autostart-enabled") disabled = value == "false";
        return !disabled;
    });
    return disabled;
}

/// The autostart file as one of our files: a small desktop entry, readable by the session.
const OwnFileKind& entryKind() {
    static const OwnFileKind kind{maxEntrySize,
                                  [](std::string_view text) { return parseDesktopEntry(text).has_value(); }, 0644};
    return kind;
}

} // namespace

LinuxLoginItem::LinuxLoginItem(fs::path folder, std::string program)
    : folder_(std::move(folder)), program_(std::move(program)) {}

std::string LinuxLoginItem::execValue(std::string_view program) {
    std::string quoted = "\"";
    for (char c : program) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    quoted += '"';
    // The value itself is a string: a backslash is written twice, control characters as escapes.
    std::string value;
    for (char c : quoted) {
        switch (c) {
        case '\\': value += "\\\\"; break;
        case '\n': value += "\\n"; break;
        case '\t': value += "\\t"; break;
        case '\r': value += "\\r"; break;
        default: value += c;
        }
    }
    return value;
}

std::string LinuxLoginItem::entryText(std::string_view program) {
    return "[Desktop Entry]\nType=Application\nName=Tavrix\nExec=" + execValue(program) + "\n";
}

bool LinuxLoginItem::startsApp(std::string_view text) {
    auto keys = parseDesktopEntry(text);
    if (!keys || keys->hidden) return false;
    return !gnomeDisabled(text);
}

bool LinuxLoginItem::enabled() {
    auto read = readWholeFile(FileCalls::system(), file(), maxEntrySize);
    return read.outcome == FileRead::Outcome::read && startsApp(read.text);
}

bool LinuxLoginItem::setEnabled(bool on) {
    auto& calls = FileCalls::system();
    const fs::path target = file();
    if (!on) {
        // A link stays: its entry is turned off where it is kept.
        if (isSymbolicLink(target))
            return writeOwnFile(calls, target, entryText(program_) + "Hidden=true\n", entryKind()).ok();
        std::error_code ec;
        if (fs::remove(target, ec)) return true;
        return !ec || ec == std::errc::no_such_file_or_directory;
    }
    if (program_.empty()) return false;
    if (makeOwnFolder(calls, folder_) != 0) return false;
    return writeOwnFile(calls, target, entryText(program_), entryKind()).ok();
}

std::unique_ptr<LoginItem> makeLoginItem() {
    UserFolder config = XDGFolders::config();
    if (!config) return nullptr;
    std::error_code ec;
    fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return nullptr;
    return std::make_unique<LinuxLoginItem>(config.path / "autostart", program.string());
}

} // namespace tavrix::platform
