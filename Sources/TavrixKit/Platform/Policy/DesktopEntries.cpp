/*
 * Turns installed desktop files into a list of applications that can be looked up by desktop file
 * id or by executable path. `environment` gathers the folders, then the constructor runs `scan`,
 * which parses each file, finds the programs it starts and fills the list with its two indexes.
 * The indexes hold positions in `entries_`, so all of them are cleared and rebuilt together.
 * `scan` also stamps the folders it visits, and `refreshIfDue` compares those stamps later to
 * decide whether to scan again. A pointer from `byId` or `byProgram` is good until the next scan.
 */
#include "TavrixKit/Platform/Policy/DesktopEntries.hpp"

#include "TavrixKit/Support/Trim.hpp"
#include "TavrixKit/Support/UTF8.hpp"

#include "TavrixKit/Support/XDGFolders.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <system_error>

namespace tavrix {

namespace fs = std::filesystem;

namespace {

// Reading stops at this size: a longer file is cut there and its first part is still parsed.
constexpr std::size_t kMaxDesktopFile = 256 * 1024;

/// The string escapes of desktop files: \s \n \t \r \\ (any other sequence is kept as written).
std::string unescapeValue(std::string_view v) {
    std::string out;
    out.reserve(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        char c = v[i];
        if (c == '\\' && i + 1 < v.size()) {
            char n = v[i + 1];
            // Zero marks an unknown escape. The backslash is then copied alone and the next
            // character gets its own turn, so "\x" stays "\x"; a backslash at the very end is kept
            // too.
            char r = n == 's' ? ' ' : n == 'n' ? '\n' : n == 't' ? '\t' : n == 'r' ? '\r' : n == '\\' ? '\\' : 0;
            if (r) {
                out.push_back(r);
                ++i;
                continue;
            }
        }
        out.push_back(c);
    }
    return out;
}

// The match is exact, so "True" or "yes" counts as false.
bool isTrue(std::string_view v) {
    return v == "true" || v == "1";
}

std::optional<std::string> readSmallFile(const fs::path& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return std::nullopt;
    std::string out;
    std::array<char, 8192> buffer;
    while (out.size() < kMaxDesktopFile) {
        std::size_t n = std::fread(buffer.data(), 1, buffer.size(), f);
        out.append(buffer.data(), std::min(n, kMaxDesktopFile - out.size()));
        // A short read means end of file or an error; `ferror` below tells the two apart, and an
        // error discards what was read.
        if (n < buffer.size()) break;
    }
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return std::nullopt;
    return out;
}

std::string_view baseName(std::string_view path) {
    auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

/// Programs that start something else: a process running one of them is not the app whose entry names them.
bool isLauncherOrInterpreter(std::string_view program) {
    static constexpr std::array<std::string_view, 30> kExact = {
        "sh",          "bash",    "dash",     "zsh",        "fish",         "ksh",       "csh",      "tcsh",
        "env",         "flatpak", "snap",     "node",       "nodejs",       "mono",      "wine",     "gjs",
        "sudo",        "pkexec",  "xdg-open", "gtk-launch", "gapplication", "kioclient", "kde-open", "bwrap",
        "systemd-run", "nice",    "ionice",   "firejail",   "busybox",      "dbus-send"};
    // Prefixes catch versioned names: "python3.11" matches "python". They also match longer names
    // such as "javaws".
    static constexpr std::array<std::string_view, 8> kPrefixes = {"python", "perl",     "ruby",      "java",
                                                                  "lua",    "electron", "kioclient", "kde-open"};
    std::string_view name = baseName(program);
    for (auto e : kExact)
        if (name == e) return true;
    for (auto p : kPrefixes)
        if (name.substr(0, p.size()) == p) return true;
    return false;
}

// Items are trimmed and empty ones dropped, so "A;;B;" gives "A" and "B". Callers rely on this
// when they look at an item's first character.
std::vector<std::string> splitList(std::string_view text, char sep) {
    std::vector<std::string> out;
    while (!text.empty()) {
        auto p = text.find(sep);
        std::string_view item = trimmed(text.substr(0, p));
        if (!item.empty()) out.emplace_back(item);
        text.remove_prefix(p == std::string_view::npos ? text.size() : p + 1);
    }
    return out;
}

fs::path underRoot(const fs::path& root, std::string_view absolute) {
    // Joining a path with an absolute one would discard the root: "/fixture" / "/usr" is "/usr".
    // With the slashes stripped, the result is "/fixture/usr".
    while (!absolute.empty() && absolute.front() == '/')
        absolute.remove_prefix(1);
    return root / absolute;
}

std::int64_t modifiedNanoseconds(const fs::path& p, bool& exists) {
    std::error_code ec;
    auto t = fs::last_write_time(p, ec);
    // Anything that is not a directory counts as missing and gets time 0, so a folder that appears
    // or disappears later differs from its stamp.
    exists = !ec && fs::is_directory(p, ec);
    if (!exists) return 0;
    return static_cast<std::int64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count());
}

} // namespace

// Works through views into `text`, so nothing is copied, and a last line without a newline is read
// like the others. The key and value given to the callback are valid only as long as `text` is.
bool readDesktopEntryGroup(std::string_view text,
                           const std::function<bool(std::string_view key, std::string_view value)>& line) {
    bool inGroup = false;
    bool found = false;
    while (!text.empty()) {
        auto nl = text.find('\n');
        std::string_view row = trimmed(text.substr(0, nl));
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        if (row.empty() || row.front() == '#') continue;
        if (row.front() == '[') {
            // Any header after the wanted group ends the reading, so a second [Desktop Entry]
            // group further down is ignored.
            if (found && inGroup) break; // the group ended
            inGroup = row == "[Desktop Entry]";
            found = found || inGroup;
            continue;
        }
        if (!inGroup) continue;
        auto eq = row.find('=');
        if (eq == std::string_view::npos) continue;
        // The split is at the first '=', so a value may contain more of them: "Exec=env A=1 app"
        // gives the value "env A=1 app".
        if (!line(trimmed(row.substr(0, eq)), trimmed(row.substr(eq + 1)))) break;
    }
    return found;
}

std::optional<DesktopEntryKeys> parseDesktopEntry(std::string_view text) {
    DesktopEntryKeys keys;
    bool seenName = false, seenType = false, seenExec = false, seenTryExec = false, seenCategories = false;
    bool seenHidden = false, seenNoDisplay = false, seenTerminal = false;
    const bool found = readDesktopEntryGroup(text, [&](std::string_view key, std::string_view value) {
        // The first occurrence of a key wins; a repeated one matches no branch below and is
        // dropped. Keys are compared whole, so a translated "Name[de]" does not replace "Name".
        auto take = [&](std::string_view name, bool& seen) {
            if (key != name || seen) return false;
            seen = true;
            return true;
        };
        if (take("Type", seenType))
            keys.type = unescapeValue(value);
        else if (take("Name", seenName))
            keys.name = cleanName(unescapeValue(value));
        else if (take("Exec", seenExec))
            keys.exec = unescapeValue(value);
        else if (take("TryExec", seenTryExec))
            keys.tryExec = unescapeValue(value);
        else if (take("Categories", seenCategories))
            keys.categories = splitList(value, ';');
        else if (take("Hidden", seenHidden))
            keys.hidden = isTrue(value);
        else if (take("NoDisplay", seenNoDisplay))
            keys.noDisplay = isTrue(value);
        else if (take("Terminal", seenTerminal))
            keys.terminal = isTrue(value);
        return true;
    });
    if (!found) return std::nullopt;
    return keys;
}

// Expects a value whose desktop file escapes are already resolved, because quoting is a second
// layer on top of them. For example `env -u FOO BAR=1 "/opt/My App/run" %U` gives "/opt/My
// App/run": "env" is recognised, "-u" takes FOO with it, BAR=1 is a setting, and the next argument
// is the program.
std::string execProgram(std::string_view exec) {
    // Arguments are separated by spaces; a quoted argument may hold spaces and \" \` \$ \\ escapes.
    auto nextArgument = [&exec]() -> std::optional<std::string> {
        auto b = exec.find_first_not_of(" \t");
        if (b == std::string_view::npos) return std::nullopt;
        exec.remove_prefix(b);
        std::string arg;
        bool quoted = false;
        std::size_t i = 0;
        for (; i < exec.size(); ++i) {
            char c = exec[i];
            if (quoted) {
                // Inside quotes a backslash gives the next character as it stands; outside quotes
                // it is an ordinary character.
                if (c == '\\' && i + 1 < exec.size()) {
                    arg.push_back(exec[++i]);
                } else if (c == '"') {
                    quoted = false;
                } else {
                    arg.push_back(c);
                }
            } else if (c == '"') {
                quoted = true;
            } else if (c == ' ' || c == '\t') {
                break;
            } else {
                arg.push_back(c);
            }
        }
        // Consumes the argument from the captured `exec`, so each call continues where the last
        // one stopped. An empty quoted argument gives an empty string, while absent means the text
        // has run out.
        exec.remove_prefix(i);
        return arg;
    };

    auto first = nextArgument();
    if (!first) return {};
    if (baseName(*first) != "env") return *first;
    while (auto arg = nextArgument()) {
        if (arg->empty()) continue;
        if (arg->front() == '-') {
            // These options take their value as a separate argument, which must be consumed here
            // or it would be taken for the program.
            if (*arg == "-u" || *arg == "--unset" || *arg == "-C" || *arg == "--chdir") nextArgument();
            continue;
        }
        auto eq = arg->find('=');
        // A slash before the '=' means a path: "/opt/a=b/run" is a program, while "LIB=/opt/x" is
        // a setting. Without any slash `find` gives npos, which is greater than `eq`, so "A=1" is
        // a setting too.
        if (eq != std::string::npos && arg->find('/') > eq) continue; // VAR=value
        return *arg;
    }
    return {};
}

DesktopEntries::Options DesktopEntries::environment(fs::path root) {
    Options o;
    o.root = std::move(root);
    auto env = [](const char* name) -> std::string_view {
        const char* v = std::getenv(name);
        return v ? std::string_view(v) : std::string_view();
    };
    std::string dataHome = XDGFolders::data().path.string();
    // The order of `dataDirs` is the precedence in `scan`, so the user's own folder has to be
    // first.
    if (!dataHome.empty()) o.dataDirs.push_back(dataHome);
    std::string_view dirs = env("XDG_DATA_DIRS");
    if (dirs.empty()) dirs = "/usr/local/share:/usr/share";
    // Relative folders are dropped, here and for PATH below.
    for (auto& d : splitList(dirs, ':'))
        if (d.front() == '/') o.dataDirs.push_back(d);
    // The export folders of flatpak and snap, in case the session did not add them.
    std::vector<std::string> exports{"/var/lib/flatpak/exports/share", "/var/lib/snapd/desktop"};
    if (!dataHome.empty()) exports.insert(exports.begin(), dataHome + "/flatpak/exports/share");
    // Appended last and without duplicates, so folders the session did list keep their precedence.
    for (auto& e : exports)
        if (std::find(o.dataDirs.begin(), o.dataDirs.end(), e) == o.dataDirs.end()) o.dataDirs.push_back(e);
    std::string_view path = env("PATH");
    if (path.empty()) path = "/usr/local/bin:/usr/bin:/bin";
    for (auto& d : splitList(path, ':'))
        if (d.front() == '/') o.searchPath.push_back(d);
    return o;
}

DesktopEntries::DesktopEntries(Options options) : options_(std::move(options)) {
    if (!options_.clock) options_.clock = &SystemClock::shared();
    // The first scan counts as a check, so `refreshIfDue` does nothing until a full interval has
    // passed.
    lastCheck_ = options_.clock->monotonicNow();
    scan();
}

bool DesktopEntries::refreshIfDue() {
    MonoTime now = options_.clock->monotonicNow();
    // With the default interval of 5 s and a check at 10 s, a call at 14 s returns here and one at
    // 15 s goes on. A clock reading earlier than the last check also goes on instead of waiting
    // for the old time to come round again.
    if (lastCheck_ && now - *lastCheck_ < options_.recheckInterval && now >= *lastCheck_) return false;
    lastCheck_ = now;
    bool changed = false;
    // A folder's time changes when names in it are added, removed or renamed, not when a file is
    // rewritten in place. An edit of that kind is picked up at the next scan that something else
    // causes.
    for (const Stamp& s : stamps_) {
        bool exists = false;
        std::int64_t modified = modifiedNanoseconds(s.folder, exists);
        if (exists != s.exists || modified != s.modified) {
            changed = true;
            break;
        }
    }
    if (!changed) return false;
    scan();
    return true;
}

const DesktopEntry* DesktopEntries::byId(std::string_view id) const {
    if (id.empty()) return nullptr;
    std::string key(id);
    // ".desktop" is 8 characters long; the length test keeps the subtraction from wrapping on
    // shorter ids. "firefox" is looked up as "firefox.desktop".
    if (key.size() < 8 || key.compare(key.size() - 8, 8, ".desktop") != 0) key += ".desktop";
    auto it = byId_.find(key);
    return it == byId_.end() ? nullptr : &entries_[it->second];
}

const DesktopEntry* DesktopEntries::byProgram(std::string_view path) const {
    // The path is compared as text, without resolving links; `scan` indexes both the found and the
    // resolved path of a program for this reason.
    auto it = byProgram_.find(path);
    return it == byProgram_.end() ? nullptr : &entries_[it->second];
}

// Walks the path one component at a time: `pending` holds what is still to be visited, `done` the
// link-free part so far. If "/bin" links to "usr/bin", "/bin/ls" becomes pending "usr", "bin",
// "ls" and ends as "/usr/bin/ls".
std::string DesktopEntries::resolveLinks(const fs::path& root, std::string_view path) {
    if (path.empty() || path.front() != '/') return std::string(path);
    std::deque<std::string> pending;
    for (auto& c : splitList(path, '/'))
        pending.push_back(c);
    std::vector<std::string> done;
    int links = 0;
    while (!pending.empty()) {
        std::string c = std::move(pending.front());
        pending.pop_front();
        if (c == ".") continue;
        if (c == "..") {
            // `done` has no links left in it, so this steps to the real parent. At the top there
            // is nothing to remove and ".." stays at the root.
            if (!done.empty()) done.pop_back();
            continue;
        }
        std::string here;
        for (auto& d : done)
            here += "/" + d;
        here += "/" + c;
        std::error_code ec;
        fs::path full = underRoot(root, here);
        auto status = fs::symlink_status(full, ec);
        if (ec || status.type() == fs::file_type::not_found) return std::string(path);
        if (status.type() != fs::file_type::symlink) {
            done.push_back(std::move(c));
            continue;
        }
        // Bounds the walk, since links that point at each other would otherwise keep refilling
        // `pending`.
        if (++links > 40) return std::string(path);
        std::string target = fs::read_symlink(full, ec).string();
        if (ec || target.empty()) return std::string(path);
        // An absolute target starts again from the root. A relative one continues from `done`,
        // which is the folder holding the link because the link's own name was never added.
        if (target.front() == '/') done.clear();
        auto parts = splitList(target, '/');
        pending.insert(pending.begin(), parts.begin(), parts.end());
    }
    std::string out;
    for (auto& d : done)
        out += "/" + d;
    return out.empty() ? "/" : out;
}

// Takes an absolute path as it is or looks a bare name up in `searchPath`, where the first usable
// match wins. The result is without the root and with links unresolved; a relative path containing
// a slash is refused.
std::optional<std::string> DesktopEntries::findProgram(std::string_view program) const {
    auto usable = [&](const std::string& absolute) {
        // Links are followed inside the root: an absolute link target names a file under the root, not of
        // the machine running this.
        std::error_code ec;
        fs::path p = underRoot(options_.root, resolveLinks(options_.root, absolute));
        // Does not follow links, so a path that `resolveLinks` gave back unresolved because of a
        // loop is not a regular file here and is rejected.
        auto st = fs::symlink_status(p, ec);
        return !ec && fs::is_regular_file(st) &&
               (st.permissions() & (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec)) !=
                   fs::perms::none;
    };
    if (program.empty()) return std::nullopt;
    if (program.find('/') != std::string_view::npos) {
        if (program.front() != '/') return std::nullopt;
        std::string p(program);
        return usable(p) ? std::optional(p) : std::nullopt;
    }
    for (const std::string& dir : options_.searchPath) {
        std::string p = dir;
        if (p.back() != '/') p += '/';
        p += program;
        if (usable(p)) return p;
    }
    return std::nullopt;
}

void DesktopEntries::scan() {
    entries_.clear();
    byId_.clear();
    byProgram_.clear();
    stamps_.clear();
    std::unordered_map<std::string, bool, Hash, std::equal_to<>> seenIds;

    for (const std::string& dataDir : options_.dataDirs) {
        std::string appsDir = dataDir;
        if (appsDir.back() != '/') appsDir += '/';
        appsDir += "applications";
        fs::path folder = underRoot(options_.root, appsDir);
        Stamp top{folder};
        top.modified = modifiedNanoseconds(folder, top.exists);
        // Missing folders are stamped as well, so that creating one later is noticed.
        stamps_.push_back(top);
        if (!top.exists) continue;

        std::error_code ec;
        std::vector<std::pair<std::string, fs::path>> files; // (relative path, full path)
        for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
             !ec && it != end; it.increment(ec)) {
            // Direct children have depth 0. Entries deeper than 8 are skipped and not entered,
            // which bounds the walk.
            if (it.depth() > 8) {
                it.disable_recursion_pending();
                continue;
            }
            std::error_code sec;
            if (it->is_directory(sec)) {
                Stamp s{it->path()};
                s.modified = modifiedNanoseconds(s.folder, s.exists);
                // Subfolders need their own stamps because a change inside one does not alter the
                // time of the folder above it.
                stamps_.push_back(s);
                continue;
            }
            if (it->path().extension() != ".desktop" || !it->is_regular_file(sec)) continue;
            files.emplace_back(it->path().lexically_relative(folder).generic_string(), it->path());
        }
        // Directory order is unspecified; sorting makes the winner of a clash the same on each
        // scan. "kde4-foo.desktop" and "kde4/foo.desktop" share an id, and the first wins since
        // '-' sorts before '/'.
        std::sort(files.begin(), files.end());

        for (auto& [relative, full] : files) {
            std::string id = relative;
            std::replace(id.begin(), id.end(), '/', '-');
            // The id is claimed before the file is read, so a file that turns out hidden or
            // unreadable still masks those in later folders. A user's copy with Hidden=true
            // thereby removes the system's entry.
            if (!seenIds.emplace(id, true).second) continue; // a folder earlier in the order has this id
            auto text = readSmallFile(full);
            if (!text) continue;
            auto keys = parseDesktopEntry(*text);
            if (!keys || keys->hidden || keys->type != "Application") continue;

            DesktopEntry e;
            e.file = appsDir + "/" + relative;
            e.id = id;
            e.name = keys->name;
            e.terminalEmulator = std::find(keys->categories.begin(), keys->categories.end(), "TerminalEmulator") !=
                                 keys->categories.end();
            e.claimsPrograms = !keys->noDisplay && !keys->terminal;
            for (const std::string& program : {execProgram(keys->exec), keys->tryExec}) {
                auto found = findProgram(program);
                if (!found) continue;
                std::string resolved = resolveLinks(options_.root, *found);
                // Both names are tested: an app path that links to "/usr/bin/python3" would
                // otherwise claim every process of that interpreter.
                if (isLauncherOrInterpreter(*found) || isLauncherOrInterpreter(resolved)) continue;
                for (auto& p : {*found, resolved})
                    if (std::find(e.programs.begin(), e.programs.end(), p) == e.programs.end()) e.programs.push_back(p);
            }
            std::size_t index = entries_.size();
            byId_.emplace(e.id, index);
            // Entries that claim nothing stay reachable by id. `emplace` keeps an existing key, so
            // when two entries start the same program, the one scanned first keeps it.
            if (e.claimsPrograms)
                for (auto& p : e.programs)
                    byProgram_.emplace(p, index);
            // Moves `e` away, so it has to come after the indexes have read its id and programs;
            // `index` is the position it lands on.
            entries_.push_back(std::move(e));
        }
    }
}

} // namespace tavrix
