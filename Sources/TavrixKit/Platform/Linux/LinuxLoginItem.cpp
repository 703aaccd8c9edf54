#include "TavrixKit/Platform/Linux/LinuxLoginItem.hpp"

#include "TavrixKit/Platform/Policy/DesktopEntries.hpp"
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

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

/// X-GNOME-Autostart-enabled=false in the [Desktop Entry] group.
bool gnomeDisabled(std::string_view text) {
    bool inGroup = false;
    while (!text.empty()) {
        auto nl = text.find('\n');
        std::string_view line = trimmed(text.substr(0, nl));
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            inGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inGroup) continue;
        auto eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        if (trimmed(line.substr(0, eq)) == "X-GNOME-Autostart-enabled" && trimmed(line.substr(eq + 1)) == "false")
            return true;
    }
    return false;
}

/// Reads a regular file of bounded size without blocking on a FIFO; absent when it cannot.
std::optional<std::string> readSmallFile(const fs::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0 && errno == ELOOP) fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::size_t>(st.st_size) > maxEntrySize) {
        ::close(fd);
        return std::nullopt;
    }
    std::string text;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.size() > maxEntrySize) break;
    }
    ::close(fd);
    return text;
}

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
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
    auto text = readSmallFile(file());
    return text && startsApp(*text);
}

bool LinuxLoginItem::setEnabled(bool on) {
    std::error_code ec;
    const fs::path target = file();
    if (!on) {
        if (fs::remove(target, ec)) return true;
        return !ec || ec == std::errc::no_such_file_or_directory;
    }
    if (program_.empty()) return false;
    fs::create_directories(folder_, ec);
    if (ec) return false;
    std::string temp = (folder_ / ".tavrix.desktop.tmp-XXXXXX").string();
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    const bool written = ::fchmod(fd, 0644) == 0 && writeAll(fd, entryText(program_)) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    int dir = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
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
