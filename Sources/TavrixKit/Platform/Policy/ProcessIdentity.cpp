#include "TavrixKit/Platform/Policy/ProcessIdentity.hpp"

#include <algorithm>
#include <array>

namespace tavrix::policy {

namespace {

std::string asciiLower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

/// The non-empty "/"-separated components of a path, in order.
std::vector<std::string_view> components(std::string_view path) {
    std::vector<std::string_view> out;
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view c = path.substr(0, slash);
        if (!c.empty()) out.push_back(c);
        path.remove_prefix(slash == std::string_view::npos ? path.size() : slash + 1);
    }
    return out;
}

bool isBracketed(std::string_view path) {
    return path.size() >= 2 && path.front() == '[' && path.back() == ']';
}

bool isUnit(std::string_view c) {
    return c.ends_with(".scope") || c.ends_with(".service");
}

/// "\x2d" and the like, as systemd escapes unit names.
std::string unescapeUnit(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x' && hex(s[i + 2]) >= 0 && hex(s[i + 3]) >= 0) {
            out.push_back(static_cast<char>(hex(s[i + 2]) * 16 + hex(s[i + 3])));
            i += 3;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> out;
    for (;;) {
        auto p = s.find(sep);
        out.push_back(s.substr(0, p));
        if (p == std::string_view::npos) break;
        s.remove_prefix(p + 1);
    }
    return out;
}

std::string joined(const std::vector<std::string_view>& tokens, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to; ++i) {
        if (i > from) out += '-';
        out += tokens[i];
    }
    return out;
}

/// Where a cgroup path puts a process, as far as the system/user split goes.
enum class Place {
    unknown,     ///< no systemd path (no systemd, or the root cgroup)
    system,      ///< a systemd path outside user.slice: init.scope, system.slice, machine.slice…
    userService, ///< the user manager or one of the session's services
    userSession, ///< anything else of a user: login sessions, app scopes, nested app slices
};

/// `deepest` is the deepest unit of the path (empty when none).
Place placeOf(const std::vector<std::string_view>& parts, std::string_view& deepest) {
    deepest = {};
    for (std::string_view c : parts)
        if (isUnit(c)) deepest = c;
    if (parts.empty()) return Place::unknown;
    const std::string_view top = parts.front();
    if (!top.ends_with(".slice") && !top.ends_with(".scope")) return Place::unknown;
    if (top != "user.slice") return Place::system;

    auto manager = std::find_if(parts.begin(), parts.end(),
                                [](std::string_view c) { return c.starts_with("user@") && c.ends_with(".service"); });
    if (manager == parts.end() || manager + 1 == parts.end()) return Place::userSession;
    const std::string_view below = *(manager + 1);
    if (below == "init.scope" || below == "session.slice" || below == "background.slice") return Place::userService;
    const bool last = manager + 2 == parts.end();
    if (below.ends_with(".service") && last) return Place::userService; // a manager without slices
    if (below == "app.slice" && manager + 3 == parts.end() && (manager + 2)->ends_with(".service"))
        return Place::userService;
    return Place::userSession;
}

/// Whether a process in a terminal's unit is the terminal itself (its executable's name begins with the name
/// of a program the terminal's entry starts: konsole, gnome-terminal → gnome-terminal-server) rather than
/// something run inside it.
bool runsOwnProgram(const DesktopEntry& entry, std::string_view path) {
    std::string_view name = programName(path);
    for (const std::string& program : entry.programs) {
        std::string_view own = programName(program);
        if (!own.empty() && name.starts_with(own)) return true;
    }
    return false;
}

} // namespace

AppIdentity linuxIdentity(const LinuxProcessFacts& facts, const DesktopEntries& entries) {
    if (facts.kernelThread || facts.pid == 1 || facts.otherUser) return AppIdentity::system();
    const std::vector<std::string_view> parts = components(facts.cgroup);
    std::string_view unit;
    const Place place = placeOf(parts, unit);
    // Where systemd places processes, its cgroups tell daemons from the sessions; elsewhere the login uid does.
    if (place == Place::system || (place == Place::unknown && facts.outsideSessions)) return AppIdentity::system();

    for (const std::string& id : unitDesktopIds(unit)) {
        const DesktopEntry* entry = entries.byId(id);
        if (!entry) continue;
        // What runs inside a terminal is the user's own work, not the terminal.
        if (!entry->terminalEmulator || runsOwnProgram(*entry, facts.path))
            return {AppIdentity::Kind::app, entry->file};
        break;
    }
    if (place == Place::userService) return AppIdentity::system();
    if (const DesktopEntry* entry = entries.byProgram(facts.path)) return {AppIdentity::Kind::app, entry->file};
    if (isBracketed(facts.path)) return {AppIdentity::Kind::tool, facts.path};
    return {AppIdentity::Kind::tool, toolName(facts.path)};
}

std::vector<std::string> unitDesktopIds(std::string_view unit) {
    std::vector<std::string> ids;
    auto add = [&ids](std::string id) {
        id = unescapeUnit(id);
        if (id.ends_with(".desktop")) id.resize(id.size() - 8);
        if (!id.empty() && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(std::move(id));
    };
    bool scope = unit.ends_with(".scope");
    if (!scope && !unit.ends_with(".service")) return ids;
    std::string_view body = unit.substr(0, unit.size() - (scope ? 6 : 8));

    if (body.starts_with("app-")) {
        body.remove_prefix(4);
        if (!scope) body = body.substr(0, body.find('@'));
        auto t = split(body, '-');
        std::size_t n = t.size();
        // A scope ends in a random part and a service may not; either may begin with the launcher's name.
        if (scope) {
            if (n >= 3) add(joined(t, 1, n - 1));
            if (n >= 2) add(joined(t, 0, n - 1));
        }
        if (n >= (scope ? 3u : 2u)) add(joined(t, 1, n));
        add(joined(t, 0, n));
    } else if (body.starts_with("dbus-")) {
        body.remove_prefix(5);
        body = body.substr(0, body.find('@'));
        auto t = split(body, '-');
        if (t.size() >= 2) add(joined(t, 1, t.size()));
    } else if (body.starts_with("snap.")) {
        body.remove_prefix(5);
        auto dot = body.find('.');
        if (dot == std::string_view::npos || dot == 0) return ids;
        std::string snap(body.substr(0, dot));
        std::string_view app = body.substr(dot + 1);
        // The app name may hold "-", and a scope adds "-uuid": try the longest name first.
        for (std::size_t end = app.size(); end != std::string_view::npos && end > 0; end = app.rfind('-', end - 1)) {
            add(snap + "_" + std::string(app.substr(0, end)));
        }
        add(snap + "_" + snap);
    } else if (body.starts_with("gnome-launched-")) {
        body.remove_prefix(15);
        auto end = body.rfind(".desktop-");
        if (end != std::string_view::npos) add(std::string(body.substr(0, end)));
    }
    return ids;
}

std::string toolName(std::string_view path) {
    std::vector<std::string_view> parts = components(path);
    if (parts.empty()) return std::string(path);
    auto versionLike = [](std::string_view c) {
        if (c.empty() || c.front() < '0' || c.front() > '9') return false;
        return std::all_of(c.begin(), c.end(),
                           [](char ch) { return (ch >= '0' && ch <= '9') || ch == '.' || ch == '-'; });
    };
    static constexpr std::array<std::string_view, 5> kFolders{"bin", "versions", "libexec", "current", "latest"};
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        if (versionLike(*it)) continue;
        std::string lower = asciiLower(*it);
        if (std::find(kFolders.begin(), kFolders.end(), lower) != kFolders.end()) continue;
        return std::string(*it);
    }
    return std::string(parts.back());
}

std::string_view programName(std::string_view path) {
    if (isBracketed(path)) return path;
    std::string_view rest = path;
    while (!rest.empty() && rest.back() == '/')
        rest.remove_suffix(1);
    if (rest.empty()) return path;
    auto slash = rest.rfind('/');
    return slash == std::string_view::npos ? rest : rest.substr(slash + 1);
}

} // namespace tavrix::policy
