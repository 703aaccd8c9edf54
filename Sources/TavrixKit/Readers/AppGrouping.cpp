#include "TavrixKit/Readers/AppGrouping.hpp"

#include "TavrixKit/Readers/DesktopEntries.hpp"

#include <algorithm>
#include <array>
#include <clocale>
#include <cstdio>
#include <locale.h>
#include <unordered_map>
#include <utility>
#include <wctype.h>

namespace tavrix {

namespace {

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}
bool endsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

std::string asciiLower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

/// Calls f(component) for every non-empty "/"-separated component, in order.
template <class F> void forEachComponent(std::string_view path, F&& f) {
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view c = path.substr(0, slash);
        if (!c.empty()) f(c);
        path.remove_prefix(slash == std::string_view::npos ? path.size() : slash + 1);
    }
}

std::vector<std::string_view> components(std::string_view path) {
    std::vector<std::string_view> out;
    forEachComponent(path, [&](std::string_view c) { out.push_back(c); });
    return out;
}

bool isBracketed(std::string_view path) {
    return path.size() >= 2 && path.front() == '[' && path.back() == ']';
}

// UTF-8 scalars. Bytes that do not form a valid sequence are passed through one at a time.
struct Scalar {
    char32_t value;
    std::size_t length;
    bool valid;
};

Scalar decode(std::string_view s, std::size_t i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char b = byte(i);
    if (b < 0x80) return {b, 1, true};
    std::size_t n = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
    if (n == 0 || i + n > s.size()) return {b, 1, false};
    char32_t v = b & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
    for (std::size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return {b, 1, false};
        v = (v << 6) | (byte(i + k) & 0x3F);
    }
    if ((n == 3 && (v < 0x800 || (v >= 0xD800 && v <= 0xDFFF))) || (n == 4 && (v < 0x10000 || v > 0x10FFFF)))
        return {b, 1, false};
    return {v, n, true};
}

void encode(char32_t v, std::string& out) {
    if (v < 0x80) {
        out.push_back(static_cast<char>(v));
    } else if (v < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (v >> 6)));
        out.push_back(static_cast<char>(0x80 | (v & 0x3F)));
    } else if (v < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (v >> 12)));
        out.push_back(static_cast<char>(0x80 | ((v >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (v & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (v >> 18)));
        out.push_back(static_cast<char>(0x80 | ((v >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((v >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (v & 0x3F)));
    }
}

/// Unicode general category Cf (format), Unicode 15.
bool isFormatCharacter(char32_t c) {
    static constexpr std::array<std::pair<char32_t, char32_t>, 21> kRanges{{
        {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},
        {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},   {0x202A, 0x202E},
        {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
        {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
        {0xE0020, 0xE007F},
    }};
    for (auto [lo, hi] : kRanges)
        if (c >= lo && c <= hi) return true;
    return false;
}

locale_t utf8Locale() {
    static locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return locale;
}

std::optional<std::string> readDesktopName(const std::string& file) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return std::nullopt;
    std::string text;
    char buffer[8192];
    std::size_t n;
    while (text.size() < 256 * 1024 && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, n);
    std::fclose(f);
    auto keys = parseDesktopEntry(text);
    if (!keys || keys->name.empty()) return std::nullopt;
    return keys->name;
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

/// The deepest systemd unit (".scope" or ".service") of a cgroup path; empty when none.
std::string_view deepestUnit(std::string_view cgroup) {
    std::string_view unit;
    forEachComponent(cgroup, [&](std::string_view c) {
        if (endsWith(c, ".scope") || endsWith(c, ".service")) unit = c;
    });
    return unit;
}

bool isSystemService(std::string_view cgroup) {
    return cgroup == "/init.scope" || cgroup == "/system.slice" || startsWith(cgroup, "/system.slice/");
}

/// Whether a process in a terminal's unit is the terminal itself (its executable's name begins with the name
/// of a program the terminal's entry starts: konsole, gnome-terminal → gnome-terminal-server) rather than
/// something run inside it.
bool runsOwnProgram(const DesktopEntry& entry, std::string_view path) {
    std::string_view name = ProcessSample::processName(path);
    for (const std::string& program : entry.programs) {
        std::string_view own = ProcessSample::processName(program);
        if (!own.empty() && startsWith(name, own)) return true;
    }
    return false;
}

} // namespace

// MARK: - AppGroup

AppGroup::AppGroup(AppIdentity identity, std::string name, std::vector<ProcessSample> processes)
    : identity(std::move(identity)), name(std::move(name)) {
    setProcesses(std::move(processes));
}

void AppGroup::setProcesses(std::vector<ProcessSample> list) {
    processes = std::move(list);
    cpu = 0;
    memory = 0;
    for (const ProcessSample& p : processes) {
        cpu += p.cpu;
        memory += p.memory;
    }
}

std::uint64_t AppGroup::diskRead() const {
    std::uint64_t sum = 0;
    for (const ProcessSample& p : processes)
        sum += p.diskRead;
    return sum;
}

std::uint64_t AppGroup::diskWritten() const {
    std::uint64_t sum = 0;
    for (const ProcessSample& p : processes)
        sum += p.diskWritten;
    return sum;
}

std::int64_t AppGroup::hiddenCount() const {
    return std::count_if(processes.begin(), processes.end(), [](const ProcessSample& p) { return !p.hasUsage; });
}

// MARK: - The path rule

AppIdentity AppGrouping::identity(std::string_view path) {
    std::size_t end = path.find(".app/");
    if (end == std::string_view::npos && endsWith(path, ".app")) end = path.size() - 4;
    if (end != std::string_view::npos) {
        if (startsWith(path, "/System/") && !startsWith(path, "/System/Applications/") &&
            !startsWith(path, "/System/Volumes/Preboot/Cryptexes/App/System/Applications/") &&
            !startsWith(path, "/System/Library/CoreServices/"))
            return AppIdentity::system();
        std::string_view bundle = path.substr(0, end + 4);
        while (!bundle.empty() && bundle.front() == '/')
            bundle.remove_prefix(1);
        while (!bundle.empty() && bundle.back() == '/')
            bundle.remove_suffix(1);
        std::string id(1, '/');
        id.append(bundle);
        return {AppIdentity::Kind::app, std::move(id)};
    }
    if (startsWith(path, "/Library/Developer/")) return developerTools();
    static constexpr std::array<std::string_view, 6> kSystemFolders{"/System/", "/usr/",           "/bin/",
                                                                    "/sbin/",   "/Library/Apple/", "/private/var/"};
    for (auto folder : kSystemFolders)
        if (startsWith(path, folder)) return AppIdentity::system();
    return {AppIdentity::Kind::tool, toolName(path)};
}

std::string AppGrouping::toolName(std::string_view path) {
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

std::string AppGrouping::displayName(const AppIdentity& identity) {
    if (identity.kind != AppIdentity::Kind::app) return removingFormatCharacters(identity.id);
    if (endsWith(identity.id, ".desktop"))
        if (auto name = readDesktopName(identity.id)) return removingFormatCharacters(*name);
    std::vector<std::string_view> parts = components(identity.id);
    std::string_view last = parts.empty() ? std::string_view(identity.id) : parts.back();
    auto dot = last.rfind('.');
    if (dot != std::string_view::npos && dot > 0) last = last.substr(0, dot);
    return removingFormatCharacters(last);
}

std::vector<AppGroup> AppGrouping::group(const std::vector<ProcessSample>& processes, const NameFor& nameFor) {
    // 1. Buckets by identity, in the order in which identities first appear.
    struct Bucket {
        AppIdentity identity;
        std::vector<ProcessSample> processes;
        bool removed = false;
    };
    std::vector<Bucket> buckets;
    std::unordered_map<AppIdentity, std::size_t> index;
    for (const ProcessSample& p : processes) {
        auto [it, inserted] = index.try_emplace(p.app, buckets.size());
        if (inserted) buckets.push_back({p.app, {}, false});
        buckets[it->second].processes.push_back(p);
    }

    // 2. Apps by lower-cased name; the first app met keeps a shared name.
    std::unordered_map<std::string, std::size_t> appsByName;
    for (std::size_t i = 0; i < buckets.size(); ++i)
        if (buckets[i].identity.kind == AppIdentity::Kind::app)
            appsByName.try_emplace(lowercased(nameFor(buckets[i].identity)), i);

    // 3. A tool that runs from an app's Application Support folder joins that app.
    static constexpr std::string_view kSupport = "/Library/Application Support/";
    for (Bucket& tool : buckets) {
        if (tool.identity.kind != AppIdentity::Kind::tool || tool.processes.empty()) continue;
        for (const ProcessSample& p : tool.processes) {
            auto at = p.path.find(kSupport);
            if (at == std::string::npos) continue;
            std::string_view folder;
            forEachComponent(std::string_view(p.path).substr(at + kSupport.size()), [&](std::string_view c) {
                if (folder.empty()) folder = c;
            });
            if (folder.empty()) continue;
            auto app = appsByName.find(lowercased(folder));
            if (app != appsByName.end()) {
                auto& into = buckets[app->second].processes;
                into.insert(into.end(), std::make_move_iterator(tool.processes.begin()),
                            std::make_move_iterator(tool.processes.end()));
                tool.processes.clear();
                tool.removed = true;
            }
            break;
        }
    }

    // 4. Buckets that show the same name form one group.
    std::vector<AppGroup> groups;
    std::unordered_map<std::string, std::size_t> byKey;
    for (Bucket& b : buckets) {
        if (b.removed) continue;
        std::string name = nameFor(b.identity);
        std::string key = b.identity.kind == AppIdentity::Kind::app ? "app:" + name : b.identity.id;
        auto [it, inserted] = byKey.try_emplace(std::move(key), groups.size());
        if (inserted) {
            groups.emplace_back(std::move(b.identity), std::move(name), std::move(b.processes));
        } else {
            AppGroup& g = groups[it->second];
            std::vector<ProcessSample> merged = std::move(g.processes);
            merged.insert(merged.end(), std::make_move_iterator(b.processes.begin()),
                          std::make_move_iterator(b.processes.end()));
            g.setProcesses(std::move(merged));
        }
    }

    // 5. Busiest first; equal CPU keeps the order of forming.
    std::stable_sort(groups.begin(), groups.end(), [](const AppGroup& a, const AppGroup& b) { return a.cpu > b.cpu; });
    return groups;
}

// MARK: - The Linux rule

AppIdentity AppGrouping::identity(const LinuxProcessFacts& facts, const DesktopEntries& entries) {
    if (facts.kernelThread || facts.otherUser || isSystemService(facts.cgroup)) return AppIdentity::system();

    for (const std::string& id : appIds(deepestUnit(facts.cgroup))) {
        const DesktopEntry* entry = entries.byId(id);
        if (!entry) continue;
        // What runs inside a terminal is the user's own work, not the terminal.
        if (!entry->terminalEmulator || runsOwnProgram(*entry, facts.path))
            return {AppIdentity::Kind::app, entry->file};
        break;
    }
    if (const DesktopEntry* entry = entries.byProgram(facts.path)) return {AppIdentity::Kind::app, entry->file};
    if (isBracketed(facts.path)) return {AppIdentity::Kind::tool, facts.path};
    return {AppIdentity::Kind::tool, toolName(facts.path)};
}

std::vector<std::string> AppGrouping::appIds(std::string_view unit) {
    std::vector<std::string> ids;
    auto add = [&ids](std::string id) {
        id = unescapeUnit(id);
        if (endsWith(id, ".desktop")) id.resize(id.size() - 8);
        if (!id.empty() && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(std::move(id));
    };
    bool scope = endsWith(unit, ".scope");
    if (!scope && !endsWith(unit, ".service")) return ids;
    std::string_view body = unit.substr(0, unit.size() - (scope ? 6 : 8));

    if (startsWith(body, "app-")) {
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
    } else if (startsWith(body, "dbus-")) {
        body.remove_prefix(5);
        body = body.substr(0, body.find('@'));
        auto t = split(body, '-');
        if (t.size() >= 2) add(joined(t, 1, t.size()));
    } else if (startsWith(body, "snap.")) {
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
    } else if (startsWith(body, "gnome-launched-")) {
        body.remove_prefix(15);
        auto end = body.rfind(".desktop-");
        if (end != std::string_view::npos) add(std::string(body.substr(0, end)));
    }
    return ids;
}

std::string AppGrouping::removingFormatCharacters(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        Scalar s = decode(text, i);
        if (!(s.valid && isFormatCharacter(s.value))) out.append(text.substr(i, s.length));
        i += s.length;
    }
    return out;
}

std::string AppGrouping::lowercased(std::string_view text) {
    locale_t locale = utf8Locale();
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        Scalar s = decode(text, i);
        if (!s.valid) {
            out.append(text.substr(i, s.length));
        } else if (s.value < 0x80) {
            char c = static_cast<char>(s.value);
            out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
        } else if (locale) {
            encode(static_cast<char32_t>(towlower_l(static_cast<wint_t>(s.value), locale)), out);
        } else {
            out.append(text.substr(i, s.length));
        }
        i += s.length;
    }
    return out;
}

} // namespace tavrix
