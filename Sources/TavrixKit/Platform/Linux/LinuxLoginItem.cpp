/*
 * Turns starting at login on and off by writing or removing one autostart desktop entry, and reads
 * that file back to tell whether it is on. A change reports its failure as text, where empty means
 * success. The lock guards just the two stored texts, one from the last change and one from the
 * last look at a link. The check that an entry belongs to the app serves both the reading side and
 * the file writer, which gets it through the entry kind.
 */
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
        // Just the exact text "false" disables the entry; "False" or an empty value does not.
        if (key == "X-GNOME-Autostart-enabled") disabled = value == "false";
        return !disabled;
    });
    return disabled;
}

/// The autostart file as one of our files: a small desktop entry, readable by the session, that starts this app.
const OwnFileKind& entryKind() {
    static const OwnFileKind kind{maxEntrySize, [](std::string_view text) { return LinuxLoginItem::ours(text); }, 0644};
    return kind;
}

} // namespace

LinuxLoginItem::LinuxLoginItem(fs::path folder, std::string program)
    : folder_(std::move(folder)), program_(std::move(program)) {}

std::string LinuxLoginItem::execValue(std::string_view program) {
    std::string quoted = "\"";
    for (char c : program) {
        // For the path a$b this pass gives a\$b, and the pass below makes it a\\$b in the file. A
        // percent sign is doubled because a single one starts a field code in Exec.
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    quoted += '"';
    // The value itself is a string: a backslash is written twice, control characters as escapes.
    std::string value;
    // This pass has to come second, as it must also double the backslashes that the quoting added:
    // one backslash in the path ends up as four.
    for (char c : quoted) {
        switch (c) {
        case '\\':
            value += "\\\\";
            break;
        case '\n':
            value += "\\n";
            break;
        case '\t':
            value += "\\t";
            break;
        case '\r':
            value += "\\r";
            break;
        default:
            value += c;
        }
    }
    return value;
}

// The text ends inside the [Desktop Entry] group, so `change` can append "Hidden=true" and have it
// count for this entry.
std::string LinuxLoginItem::entryText(std::string_view program) {
    return "[Desktop Entry]\nType=Application\nName=Tavrix\nExec=" + execValue(program) + "\n";
}

// Says nothing about which app is started; `enabled` pairs it with `ours` or `startsProgram` for
// that.
bool LinuxLoginItem::startsApp(std::string_view text) {
    auto keys = parseDesktopEntry(text);
    if (!keys || keys->hidden) return false;
    return !gnomeDisabled(text);
}

bool LinuxLoginItem::ours(std::string_view text) {
    auto keys = parseDesktopEntry(text);
    // The folder plays no part: "/opt/x/tavrix" and "/usr/bin/tavrix" both match.
    return keys && fs::path(execProgram(keys->exec)).filename() == "tavrix";
}

bool LinuxLoginItem::startsProgram(std::string_view text) const {
    auto keys = parseDesktopEntry(text);
    if (!keys) return false;
    std::string program;
    const std::string quoted = execProgram(keys->exec);
    // Undoes the doubling of percent signs by `execValue`: "/opt/50%%/app" is compared as
    // "/opt/50%/app". A lone percent sign is kept.
    for (std::size_t i = 0; i < quoted.size(); ++i) {
        program += quoted[i];
        if (quoted[i] == '%' && i + 1 < quoted.size() && quoted[i + 1] == '%') ++i;
    }
    // An unknown program path is empty and must not match an entry whose program is empty too.
    return !program_.empty() && program == program_;
}

bool LinuxLoginItem::enabled() {
    auto& calls = FileCalls::system();
    const fs::path target = file();
    std::string linkProblem;
    // A refusal is just noted here; the text read below still decides the result. When there is no
    // link or the link passes, the empty text replaces an earlier refusal.
    if (isSymbolicLink(target)) {
        auto linked = checkLinkedFile(calls, target, entryKind());
        if (linked.refusal != LinkRefusal::none) linkProblem = refusalText(linked.refusal, linked.error);
    }
    // Only an entry that starts this app counts: another program's entry at our name is not "Open at login".
    auto read = readWholeFile(calls, target, maxEntrySize);
    const bool on = read.outcome == FileRead::Outcome::read && startsApp(read.text) &&
                    (ours(read.text) || startsProgram(read.text));
    // Taken after the file work, so that `problem` on another thread does not wait for the disk.
    std::lock_guard lock(mutex_);
    linkProblem_ = std::move(linkProblem);
    return on;
}

bool LinuxLoginItem::setEnabled(bool on) {
    std::string problem = change(on);
    std::lock_guard lock(mutex_);
    writeProblem_ = std::move(problem);
    return writeProblem_.empty();
}

std::string LinuxLoginItem::problem() {
    std::lock_guard lock(mutex_);
    return writeProblem_.empty() ? linkProblem_ : writeProblem_;
}

std::string LinuxLoginItem::refusalText(LinkRefusal why, int error) const {
    return file().filename().string() + " " + linkRefusalText(why, error) +
           ", so \"Open at login\" leaves it as it is.";
}

std::string LinuxLoginItem::change(bool on) {
    auto& calls = FileCalls::system();
    const fs::path target = file();
    auto said = [&](const OwnFileWrite& written) -> std::string {
        if (written.refusal != LinkRefusal::none) return refusalText(written.refusal, written.error);
        if (written.error)
            return "The login entry " + target.string() +
                   " could not be written: " + std::system_category().message(written.error) + ".";
        return {};
    };
    if (!on) {
        // A link stays: its entry is turned off where it is kept.
        if (isSymbolicLink(target))
            return said(writeOwnFile(calls, target, entryText(program_) + "Hidden=true\n", entryKind()));
        std::error_code ec;
        // A file that was not there counts as removed: the call then returns false with no error
        // set.
        if (fs::remove(target, ec) || !ec || ec == std::errc::no_such_file_or_directory) return {};
        return "The login entry " + target.string() + " could not be removed: " + ec.message() + ".";
    }
    // Asked for after the removal above, which does not need the path.
    if (program_.empty()) return "The running program's path is not known, so no login entry can start it.";
    if (int error = makeOwnFolder(calls, folder_))
        return "The folder " + folder_.string() + " could not be made: " + std::system_category().message(error) + ".";
    return said(writeOwnFile(calls, target, entryText(program_), entryKind()));
}

std::unique_ptr<LoginItem> makeLoginItem() {
    UserFolder config = XDGFolders::config();
    if (!config) return nullptr;
    std::error_code ec;
    fs::path program = fs::read_symlink("/proc/self/exe", ec);
    // Without the running program's path, or a config folder above, there is no login item, so
    // callers must expect null.
    if (ec) return nullptr;
    return std::make_unique<LinuxLoginItem>(config.path / "autostart", program.string());
}

} // namespace tavrix::platform
